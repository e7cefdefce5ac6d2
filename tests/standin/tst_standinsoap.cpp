// The stand-in's SOAP services, driven with requests written by hand in the
// client's wire format.

#include "rawhttp.h"
#include "soapenvelope.h"
#include "soapreply.h"
#include "standinfixture.h"
#include "standinprocess.h"

#include <QJsonArray>
#include <QtTest>

#include <future>

namespace {

const QString kNs = QString::fromLatin1(SoapEnvelope::serviceNamespace());

// Maps an operation name to the service path it is posted to. QMap::value returns an empty string
// for a name that is not in the table, so send(Call) would post such an operation to an empty
// path.
QString pathOf(const QString& op)
{
    // Several operations share one path, so the path alone does not pick the operation;
    // refusesBrokenRequests expects a known operation posted to another service's path to be
    // refused.
    static const QMap<QString, QString> paths{
        {"userLogin", "/services/loginservice"},
        {"registePermit", "/services/loginservice"},
        {"sendBindingEail", "/services/bindingservice"},
        {"getUserFull", "/services/userservice"},
        {"updateUserFull", "/services/userservice"},
        {"getAllNationByLang", "/services/locationservice"},
        {"getProvinceByNidAndLang", "/services/locationservice"},
        {"getCityByPidAndLang", "/services/locationservice"},
        {"getRegisteredProductsForJox", "/services/productService"},
        {"queryLatestDiagSofts", "/services/tavroJoxDiagSoftService"},
        {"queryHistoryDiagSofts", "/services/tavroJoxDiagSoftService"},
        {"queryLatestPublicSofts", "/services/tavroJoxPublicSoftService"},
        {"getMobileAppSoftMaxVersion", "/services/publicSoftService"}};
    return paths.value(op);
}

// One request of each operation as the client builds it: children, and the
// text its sign covers before the token (null for unsigned operations).
struct Call {
    // Holds only the operation's children; signing happens later in signedXml, so tests can
    // re-sign a copy with other values.
    SoapEnvelope envelope;
    // The signed values joined in element order with no separators; the token is appended at
    // signing time. A null string marks an operation sent without the auth block, and
    // addOperationRows(true) uses this to skip it.
    QString signText;
};

// Builds the request for op. An op not listed here yields an envelope with no children and a null
// sign text.
Call makeCall(const QString& op)
{
    SoapEnvelope e(op);
    // Stays null unless a branch assigns it, so userLogin and registePermit come back unsigned.
    QString s;
    // The login and binding requests carry the MD5 hex digest of the password, not the password
    // itself; loginWantsTheDigestNotThePassword shows that plain text is refused.
    const QString pwd = SoapEnvelope::md5("secret1");
    if (op == "userLogin") {
        e.text("loginKey", "alice").text("mobileAppVersion", "V1.0").text("password", pwd);
    } else if (op == "registePermit") {
        e.text("userName", "carol1").text("password", "secret9").text("email", "carol@x.example")
            .text("mobile", "").text("officePhone", "");
    } else if (op == "sendBindingEail") {
        e.text("cc", "5001").text("password", pwd).text("email", "alice2@x.example");
        s = "5001" + pwd + "alice2@x.example";
    } else if (op == "getUserFull") {
        e.text("cc", "5001");
        s = "5001";
    } else if (op == "updateUserFull") {
        // Written raw so that the DTO's xsi:type and element order go out exactly as given; the
        // ampersand is escaped as an entity in the XML.
        e.raw("<userFullDTO xsi:type=\"ns1:UserFullDTO\"><address>1 Main St</address><birthdays>634017906</birthdays>"
              "<city>Guangzhou</city><companyName>New &amp; Co</companyName><country>China</country>"
              "<mobile></mobile><officePhone>020-1</officePhone><province>Guangdong</province><sex>2</sex>"
              "<userId>42</userId><userTypeId>3</userTypeId><zipCode>510000</zipCode></userFullDTO>");
        // The DTO's element texts in order after unescaping: "New &amp; Co" counts as "New & Co"
        // and the empty mobile adds nothing, giving "1 Main St" + "634017906" + ... + "2" + "42" +
        // "3" + "510000".
        s = "1 Main St634017906GuangzhouNew & CoChina020-1Guangdong2423510000";
    } else if (op == "getAllNationByLang") {
        e.text("language", "en");
        // The location operations send no cc element, yet their sign covers the CC alone.
        s = "5001";
    } else if (op == "getProvinceByNidAndLang") {
        e.text("nid", "CN").text("language", "en");
        s = "5001";
    } else if (op == "getCityByPidAndLang") {
        e.text("pid", "GD").text("language", "en");
        s = "5001";
    } else if (op == "getRegisteredProductsForJox") {
        e.text("cc", "5001").text("productType", "Tavro Jox");
        s = "5001Tavro Jox";
    } else if (op == "queryLatestDiagSofts") {
        e.text("cc", "5001").text("serialNo", "SN-J1").number("lanId", 1001).number("defaultLanId", 1001);
        // The cc, the serial, lanId and defaultLanId, with the numbers in decimal: "5001" +
        // "SN-J1" + "1001" + "1001".
        s = "5001SN-J110011001";
    } else if (op == "queryHistoryDiagSofts") {
        // The history query has no cc element, so its sign text starts at the serial and includes
        // softId 1.
        e.text("serialNo", "SN-J1").number("softId", 1).number("lanId", 1001).number("defaultLanId", 1001);
        s = "SN-J1110011001";
    } else if (op == "queryLatestPublicSofts") {
        e.text("serialNo", "SN-J1").number("lanId", 1001).number("defaultLanId", 1001);
        s = "SN-J110011001";
    } else if (op == "getMobileAppSoftMaxVersion") {
        e.text("versionNo", "1.00.000").number("pdtType", 215).number("lanId", 1001);
        // Version, product type and language joined: "1.00.000" + "215" + "1001".
        s = "1.00.0002151001";
    }
    return Call{e, s};
}

// Maps an operation to the local name of its result element's xsi:type, and several operations
// share a type. operationAnswers scans this table linearly, so an op missing from it would be
// compared against "ns1:" alone.
const char* const kResultTypes[][2] = {
    {"userLogin", "LoginResult"}, {"registePermit", "RegisterResult"}, {"sendBindingEail", "WSResult"},
    {"getUserFull", "GetUserFullResult"}, {"updateUserFull", "WSResult"},
    {"getAllNationByLang", "GetNationListResult"}, {"getProvinceByNidAndLang", "GetProvinceListResult"},
    {"getCityByPidAndLang", "GetCityListResult"}, {"getRegisteredProductsForJox", "ProductDTOResult"},
    {"queryLatestDiagSofts", "TavroJoxSoftListResult"}, {"queryHistoryDiagSofts", "TavroJoxSoftListResult"},
    {"queryLatestPublicSofts", "TavroJoxSoftListResult"}, {"getMobileAppSoftMaxVersion", "SoftMaxVersionResult"}};

} // namespace

class TestStandinSoap : public QObject
{
    Q_OBJECT

private:
    // Started in initTestCase and reset in init; its port is read again for every request.
    StandinProcess m_standin;

    // Posts xml as a SOAP request to path and returns whatever arrived within timeoutMs, including
    // partial replies and timeouts, which the drop and stall tests inspect.
    RawHttp::Reply send(const QString& path, const QByteArray& xml, int timeoutMs = 10000)
    {
        return RawHttp::exchange(m_standin.port(), RawHttp::soapPost(m_standin.port(), path, xml), timeoutMs);
    }
    // Copies the envelope so the Call itself stays unsigned, then signs with CC 5001 and
    // md5(signText + the 5001 account's fixture token), but only when the sign text is not null.
    // operationAnswers compares the logged body against a second call of this method, so toXml has
    // to produce the same bytes each time.
    static QByteArray signedXml(const Call& call)
    {
        SoapEnvelope e = call.envelope;
        if (!call.signText.isNull())
            e.sign("5001", SoapEnvelope::md5(call.signText + "tok-alice"));
        return e.toXml();
    }
    // Routes the call by its operation name through pathOf.
    RawHttp::Reply send(const Call& call)
    {
        return send(pathOf(call.envelope.operation()), signedXml(call));
    }
    // Returns the newest log entry, or an empty object when nothing was logged. A later value()
    // lookup then yields undefined and the comparison fails, rather than the test crashing.
    QJsonObject lastLogEntry()
    {
        const QJsonArray log = m_standin.requestLog();
        return log.isEmpty() ? QJsonObject() : log.last().toObject();
    }
    // Declares the op, field and value columns and adds one row per operation; the field names a
    // reply element whose text must equal value on the fixture data. With signedOnly set,
    // operations with a null sign text (userLogin and registePermit) are skipped, which leaves 11
    // of the 13 rows.
    static void addOperationRows(bool signedOnly)
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        const struct {
            const char* op;
            const char* field;
            const char* value;
        } rows[] = {
            {"userLogin", "token", "tok-alice"},
            {"registePermit", "cc", "100001"},
            {"sendBindingEail", "code", "0"},
            {"getUserFull", "companyName", "Alice & Co <Garage>"},
            {"updateUserFull", "code", "0"},
            {"getAllNationByLang", "nname", "China"},
            {"getProvinceByNidAndLang", "pname", "Guangdong"},
            {"getCityByPidAndLang", "cname", "Shenzhen"},
            {"getRegisteredProductsForJox", "serialNo", "SN-J1"},
            {"queryLatestDiagSofts", "versionNo", "V2.00"},
            {"queryHistoryDiagSofts", "versionNo", "V1.00"},
            {"queryLatestPublicSofts", "softPackageID", "ToolBox"},
            {"getMobileAppSoftMaxVersion", "versionNo", "2.0.0"},
        };
        for (const auto& r : rows) {
            if (signedOnly && makeCall(r.op).signText.isNull())
                continue;
            // Rows are named after their operations, so a failure reports which operation broke.
            QTest::newRow(r.op) << QString(r.op) << QString(r.field) << QString::fromUtf8(r.value);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_standin.start(StandinFixture::data()), qPrintable(m_standin.errorString()));
    }
    // Runs before each test, so each one starts from the fixture state with an empty log and no
    // fault switches, as the log-size and switch tests below expect.
    void init()
    {
        QVERIFY(m_standin.reset());
    }

    void operationAnswers_data() { addOperationRows(false); }
    // Sends each operation exactly as the client would, then checks the HTTP framing, the reply's
    // shape, the result code, one data field, and finally the log entry for the request.
    void operationAnswers()
    {
        QFETCH(QString, op);
        QFETCH(QString, field);
        QFETCH(QString, value);
        const Call call = makeCall(op);
        const RawHttp::Reply r = send(call);
        // The reply must be a complete HTTP 200.
        QCOMPARE(r.status, 200);
        QVERIFY(r.complete);
        QCOMPARE(r.header("content-type"), QByteArray("text/xml; charset=utf-8"));
        // The XML declaration is followed by a single newline and then directly by the envelope.
        QVERIFY(r.body.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope"));
        // The body ends with CRLF after the closing envelope tag.
        QVERIFY(r.body.endsWith("</SOAP-ENV:Envelope>\r\n"));
        // The first newline that is followed by a tag must be the one after the declaration.
        QVERIFY2(!r.body.contains("\n<") || r.body.indexOf("\n<") == r.body.indexOf("\n<SOAP-ENV:Envelope"),
                 "no white space between elements");

        // SoapReply parses the body once, and isXml confirms that it parsed.
        const SoapReply reply(r.body);
        QVERIFY(reply.isXml());
        // The response element sits in the service namespace and is named op + "Response", e.g.
        // userLoginResponse.
        QCOMPARE(reply.response().namespaceURI(), kNs);
        QCOMPARE(reply.response().localName(), op + "Response");
        QCOMPARE(SoapReply::xsiType(reply.response()), "ns1:" + op + "Response");
        QString resultType;
        // Looks up the result type for op; for example, getUserFull gives ns1:GetUserFullResult.
        for (const auto& t : kResultTypes)
            if (op == t[0])
                resultType = t[1];
        QCOMPARE(SoapReply::xsiType(reply.result()), "ns1:" + resultType);
        QCOMPARE(reply.code(), QString("0"));
        // The row's field must carry the fixture value; getUserFull's companyName shows that
        // escaped characters come back unescaped.
        QCOMPARE(reply.find(field), value);

        // The request was in the client's exact form: the log notes nothing.
        const QJsonObject entry = lastLogEntry();
        QCOMPARE(entry.value("op").toString(), op);
        QCOMPARE(entry.value("path").toString(), pathOf(op));
        QCOMPARE(entry.value("wireIssues").toArray(), QJsonArray());
        // The log keeps the body byte for byte as it was sent.
        QCOMPARE(entry.value("body").toString().toUtf8(), signedXml(call));
        if (!call.signText.isNull()) {
            // Signed calls are logged with the CC and sign read from the header block.
            QCOMPARE(entry.value("cc").toString(), QString("5001"));
            QCOMPARE(entry.value("sign").toString(), SoapEnvelope::md5(call.signText + "tok-alice"));
        } else {
            // QJsonValue::isNull is false for a missing key, so this expects the entry to hold an
            // explicit null cc for unsigned calls.
            QVERIFY(entry.value("cc").isNull());
        }
    }

    // A bad sign, an unknown CC, a header without the block: the platform
    // answers an empty body (the client reads "no element"), except the
    // profile update, which answers with a fault of its own code.
    void rejectsBadAuthentication_data() { addOperationRows(true); }
    // Tries each signed operation four ways from the same children. The sign texts are correct, so
    // in each variant only the token, the CC, the letter case or the presence of the sign is
    // wrong.
    void rejectsBadAuthentication()
    {
        QFETCH(QString, op);
        const Call call = makeCall(op);
        for (int variant = 0; variant < 4; ++variant) {
            // A fresh copy for each variant keeps one variant's header from leaking into the next.
            SoapEnvelope e = call.envelope;
            // Variants 0 to 2 each change exactly one thing against a valid sign.
            if (variant == 0)
                e.sign("5001", SoapEnvelope::md5(call.signText + "tok-bob"));      // another account's token
            else if (variant == 1)
                e.sign("5999", SoapEnvelope::md5(call.signText + "tok-alice"));    // unknown cc
            else if (variant == 2)
                e.sign("5001", SoapEnvelope::md5(call.signText + "tok-alice").toUpper()); // not lower-case
            // variant 3: empty header
            const RawHttp::Reply r = send(pathOf(op), e.toXml());
            const SoapReply reply(r.body);
            // Even a rejection must be parseable XML; the variant number is printed on failure.
            QVERIFY2(reply.isXml(), qPrintable(QString("variant %1").arg(variant)));
            // This is the only operation whose rejection is a fault, so its HTTP status differs as
            // well.
            if (op == "updateUserFull") {
                QCOMPARE(r.status, 500);
                QVERIFY(reply.isFault());
                QCOMPARE(reply.faultCode(), QString("ns1:InvalidToken"));
            } else {
                QCOMPARE(r.status, 200);
                QVERIFY2(reply.bodyIsEmpty(), qPrintable(QString("variant %1: %2").arg(variant).arg(QString(r.body))));
            }
            // Every variant is logged with an outcome that begins with auth-rejected, whatever
            // form the reply took.
            QVERIFY(lastLogEntry().value("outcome").toString().startsWith("auth-rejected"));
        }
    }

    // Sign texts for queryLatestDiagSofts. Only cc, serial, lanId and defaultLanId joined in
    // element order with nothing between them is accepted.
    void signatureCoversEveryValue_data()
    {
        QTest::addColumn<QString>("signText");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("exact") << "5001SN-J110011001" << true;
        QTest::newRow("values reordered") << "SN-J1500110011001" << false;
        QTest::newRow("default language left out") << "5001SN-J11001" << false;
        QTest::newRow("separators") << "5001|SN-J1|1001|1001|" << false;
    }
    // Replaces only the sign text, so signedXml still appends the right token. Acceptance shows as
    // a non-empty body, because a rejection is answered with an empty one.
    void signatureCoversEveryValue()
    {
        QFETCH(QString, signText);
        QFETCH(bool, accepted);
        Call call = makeCall("queryLatestDiagSofts");
        call.signText = signText;
        const SoapReply reply(send(call).body);
        QCOMPARE(!reply.bodyIsEmpty(), accepted);
    }

    // Two header forms for getUserFull that must not authenticate: a nil sign element, and a
    // correct CC and sign inside a block of another namespace.
    void rejectsNilSignAndForeignHeaderBlock()
    {
        Call call = makeCall("getUserFull");
        SoapEnvelope nil = call.envelope;
        nil.nilSign("5001");
        QVERIFY(SoapReply(send(pathOf("getUserFull"), nil.toXml()).body).bodyIsEmpty());

        SoapEnvelope foreign = call.envelope;
        // md5("5001" + token) is the valid sign for getUserFull, so only the block's namespace is
        // wrong.
        foreign.sign("5001", SoapEnvelope::md5("5001tok-alice"), "http://elsewhere.example");
        QVERIFY(SoapReply(send(pathOf("getUserFull"), foreign.toXml()).body).bodyIsEmpty());
        // Only the second request's log entry is checked here; its outcome names the foreign
        // block.
        QVERIFY(lastLogEntry().value("outcome").toString().contains("foreign"));
    }

    // Each row gives a path, a body, the HTTP status and the expected fault code. An empty fault
    // code means that only the status and the logged path are checked.
    void refusesBrokenRequests_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("faultCode");
        // An unsigned userLogin request, reused by several rows.
        const QByteArray login = makeCall("userLogin").envelope.toXml();
        QTest::newRow("foreign request namespace")
            << "/services/loginservice" << SoapEnvelope("userLogin", "http://foreign.example/").toXml() << 500
            << "SOAP-ENV:Client";
        QTest::newRow("operation of another service") << "/services/productService" << login << 500 << "SOAP-ENV:Client";
        QTest::newRow("unknown operation")
            << "/services/loginservice" << SoapEnvelope("userLogout").toXml() << 500 << "SOAP-ENV:Client";
        QTest::newRow("not XML") << "/services/loginservice" << QByteArray("hello") << 500 << "SOAP-ENV:Client";
        // Only half the bytes are sent, so the XML ends partway through the document.
        QTest::newRow("cut short") << "/services/loginservice" << login.left(login.size() / 2) << 500
                                   << "SOAP-ENV:Client";
        QByteArray soap12 = login;
        soap12.replace("http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/2003/05/soap-envelope");
        QTest::newRow("SOAP 1.2 envelope") << "/services/loginservice" << soap12 << 500 << "SOAP-ENV:VersionMismatch";
        // lanId is written as the text "7a" where an integer is expected.
        QTest::newRow("int that is no number")
            << "/services/tavroJoxPublicSoftService"
            << SoapEnvelope("queryLatestPublicSofts").text("serialNo", "SN-J1").text("lanId", "7a").toXml() << 500
            << "SOAP-ENV:Client";
        // A cc given as an href to id _9, which no element in the body carries.
        QTest::newRow("reference to no element")
            << "/services/userservice" << SoapEnvelope("getUserFull").raw("<cc href=\"#_9\"/>").toXml() << 500
            << "SOAP-ENV:Client";
        // A path with no service behind it gets a plain 404 and no SOAP fault.
        QTest::newRow("path not served") << "/services/noSuchService" << login << 404 << "";
    }
    void refusesBrokenRequests()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, faultCode);
        const RawHttp::Reply r = send(path, body);
        QCOMPARE(r.status, status);
        if (!faultCode.isEmpty()) {
            const SoapReply reply(r.body);
            QVERIFY(reply.isFault());
            QCOMPARE(reply.faultCode(), faultCode);
        }
        // Even refused requests are logged with the path they were posted to.
        QCOMPARE(lastLogEntry().value("path").toString(), path);
    }

    // Login key, plain password and expected result code. The password is hashed before sending,
    // and the key may be either the user name or the account's e-mail address.
    void loginResultCodes_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::newRow("success") << "alice" << "secret1" << "0";
        QTest::newRow("by e-mail") << "alice@x.example" << "secret1" << "0";
        QTest::newRow("wrong password") << "alice" << "secret2" << "383";
        QTest::newRow("no such user") << "nobody" << "secret1" << "384";
        QTest::newRow("reserved account") << "sys" << "secret3" << "398";
        QTest::newRow("empty user") << "" << "secret1" << "401";
    }
    void loginResultCodes()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, code);
        SoapEnvelope e("userLogin");
        // Built by hand because makeCall's login has a fixed user and password.
        e.text("loginKey", user).text("mobileAppVersion", "V1.0").text("password", SoapEnvelope::md5(password));
        // Login is unsigned, so the bare envelope is posted without going through signedXml.
        const SoapReply reply(send("/services/loginservice", e.toXml()).body);
        QCOMPARE(reply.code(), code);
        if (code == "0") {
            QCOMPARE(reply.find("cc"), QString("5001"));
            QCOMPARE(reply.find("serverSystemTime"), QString("1700000000123"));
            QCOMPARE(reply.find("userName"), QString("alice"));
        } else {
            // No failure code may come with a token.
            QVERIFY(reply.find("token").isNull());
        }
    }

    void loginWantsTheDigestNotThePassword()
    {
        SoapEnvelope e("userLogin");
        e.text("loginKey", "alice").text("mobileAppVersion", "V1.0").text("password", "secret1");
        QCOMPARE(SoapReply(send("/services/loginservice", e.toXml()).body).code(), QString("383"));
        QVERIFY(lastLogEntry().value("wireIssues").toArray().first().toString().contains("MD5"));
    }

    // The fields follow the column's order, and each row breaks one sign-up rule. The
    // e-mail-in-use row gives an existing address in different letter case, so the check is
    // expected to ignore case.
    void signUpResultCodes_data()
    {
        QTest::addColumn<QStringList>("fields"); // userName, password, email, mobile, officePhone
        QTest::addColumn<QString>("code");
        QTest::newRow("user name with special characters") << QStringList{"bad*name", "secret9", "c@x.example", "", ""} << "393";
        QTest::newRow("user name too short") << QStringList{"abc", "secret9", "c@x.example", "", ""} << "393";
        QTest::newRow("user name exists") << QStringList{"alice", "secret9", "c@x.example", "", ""} << "396";
        QTest::newRow("password too short") << QStringList{"carol1", "12345", "c@x.example", "", ""} << "392";
        QTest::newRow("no e-mail") << QStringList{"carol1", "secret9", "", "", ""} << "397";
        QTest::newRow("e-mail format") << QStringList{"carol1", "secret9", "carol.example", "", ""} << "395";
        QTest::newRow("e-mail in use") << QStringList{"carol1", "secret9", "BOB@x.example", "", ""} << "382";
        QTest::newRow("mobile format") << QStringList{"carol1", "secret9", "c@x.example", "12ab", ""} << "394";
        QTest::newRow("office phone format") << QStringList{"carol1", "secret9", "c@x.example", "", "x1"} << "390";
        QTest::newRow("success") << QStringList{"carol1", "secret9", "c@x.example", "13800000000", "0755-1"} << "0";
    }
    void signUpResultCodes()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, code);
        SoapEnvelope e("registePermit");
        const char* names[] = {"userName", "password", "email", "mobile", "officePhone"};
        // Writes all five elements, empty ones included, in the order the client sends them.
        for (int i = 0; i < 5; ++i)
            e.text(names[i], fields[i]);
        const SoapReply reply(send("/services/loginservice", e.toXml()).body);
        QCOMPARE(reply.code(), code);
        // Only a successful sign-up returns a non-empty cc.
        QCOMPARE(reply.find("cc").isEmpty(), code != "0");
    }

    // A sign-up through makeCall's registePermit creates an account whose login, token and profile
    // work at once, and which is gone after a reset.
    void signedUpAccountLogsInAndLastsUntilReset()
    {
        const SoapReply made(send(makeCall("registePermit")).body);
        QCOMPARE(made.code(), QString("0"));
        const QString cc = made.find("cc");

        SoapEnvelope login("userLogin");
        login.text("loginKey", "carol1").text("mobileAppVersion", "V1.0").text("password", SoapEnvelope::md5("secret9"));
        const SoapReply in(send("/services/loginservice", login.toXml()).body);
        QCOMPARE(in.code(), QString("0"));
        QCOMPARE(in.find("cc"), cc);
        // The new account's token is read from the login reply; it signs the profile query below.
        const QString token = in.find("token");
        QVERIFY(!token.isEmpty());

        // The new account's token signs its profile query.
        SoapEnvelope profile("getUserFull");
        // Signs getUserFull with the new account's CC and token; the sign text is the CC alone.
        profile.text("cc", cc).sign(cc, SoapEnvelope::md5(cc + token));
        const SoapReply p(send("/services/userservice", profile.toXml()).body);
        QCOMPARE(p.code(), QString("0"));
        QCOMPARE(p.find("userName"), QString("carol1"));
        QCOMPARE(p.find("email"), QString("carol@x.example"));

        // Reset drops the sign-up, so the same login now answers 384, the no-such-user code.
        QVERIFY(m_standin.reset());
        QCOMPARE(SoapReply(send("/services/loginservice", login.toXml()).body).code(), QString("384"));
    }

    // Reads the fixture profile and checks its time formats, escaping and element order.
    void profileIsWrittenInElementOrderWithTimes()
    {
        const RawHttp::Reply r = send(makeCall("getUserFull"));
        const SoapReply reply(r.body);
        // Times are written in ISO 8601 UTC with a Z suffix.
        QCOMPARE(reply.find("birthday"), QString("1990-02-03T04:05:06Z"));
        QCOMPARE(reply.find("lastLoginTime"), QString("2023-11-14T22:13:20Z"));
        QCOMPARE(reply.find("email"), QString("alice@x.example"));
        // The raw body shows &, < and > escaped as entities, while find returns the unescaped
        // text.
        QVERIFY(r.body.contains("<companyName>Alice &amp; Co &lt;Garage&gt;</companyName>"));
        QStringList order;
        // Collects the names of the result's child elements in document order.
        for (QDomElement e = reply.result().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            order << e.localName();
        // code and message come first, then the profile fields in alphabetical order. Fields not
        // listed are not written for this account.
        QCOMPARE(order, (QStringList{"code", "message", "address", "birthday", "city", "companyName", "email",
                                     "lastLoginTime", "sex", "userId", "userName", "userTypeId", "zipCode"}));
    }

    // Sends updateUserFull and reads the profile back with getUserFull within the same test,
    // because init's reset would discard the change.
    void profileUpdateIsKept()
    {
        QCOMPARE(SoapReply(send(makeCall("updateUserFull")).body).code(), QString("0"));
        const SoapReply reply(send(makeCall("getUserFull")).body);
        QCOMPARE(reply.find("city"), QString("Guangzhou"));
        // The &amp; sent in the update is stored as a plain ampersand.
        QCOMPARE(reply.find("companyName"), QString("New & Co"));
        QCOMPARE(reply.find("mobile"), QString(""));
        QCOMPARE(reply.find("birthday"), QString("1990-02-03T04:05:06Z")); // 634017906 s, sent back as birthdays
    }

    // Password, new address and expected code for sendBindingEail. An address owned by another
    // account and an empty address each have a code of their own.
    void bindingChecksPasswordAndAddress_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("code");
        QTest::newRow("bound") << "secret1" << "alice2@x.example" << "0";
        QTest::newRow("wrong password") << "secret2" << "alice2@x.example" << "383";
        QTest::newRow("address of another account") << "secret1" << "bob@x.example" << "388";
        QTest::newRow("no address") << "secret1" << "" << "397";
    }
    void bindingChecksPasswordAndAddress()
    {
        QFETCH(QString, password);
        QFETCH(QString, email);
        QFETCH(QString, code);
        // The element carries the digest of the row's password, so a wrong password gives a wrong
        // digest.
        const QString digest = SoapEnvelope::md5(password);
        SoapEnvelope e("sendBindingEail");
        e.text("cc", "5001").text("password", digest).text("email", email);
        // The sign text is the cc, the digest and the address followed by the token, so the sign
        // changes with each row's values.
        e.sign("5001", SoapEnvelope::md5("5001" + digest + email + "tok-alice"));
        QCOMPARE(SoapReply(send("/services/bindingservice", e.toXml()).body).code(), code);
    }

    // Checks which devices and software each account sees, including a serial change that is
    // reported only once.
    void devicesAndSoftwareFollowTheAccount()
    {
        // Only the account's devices of the asked product type, in data order.
        const SoapReply jox(send(makeCall("getRegisteredProductsForJox")).body);
        QStringList serials;
        for (const QDomElement& e : jox.all("serialNo"))
            serials << e.text();
        // Only the two devices of the requested type, in the order the fixture lists them.
        QCOMPARE(serials, (QStringList{"SN-J1", "SN-J2"}));
        QCOMPARE(SoapReply::xsiType(jox.all("productDTOs").first()), QString("ns1:ProductDTO"));

        // Gamma is limited to SN-J2, Beta to TavroIV devices.
        auto names = [this](const QString& serial, const QString& token, const QString& cc) {
            // Builds a signed queryLatestDiagSofts for any account. The sign text is the cc, the
            // serial, "10011001" for the two language ids, and then the token.
            SoapEnvelope e("queryLatestDiagSofts");
            e.text("cc", cc).text("serialNo", serial).number("lanId", 1001).number("defaultLanId", 1001);
            e.sign(cc, SoapEnvelope::md5(cc + serial + "10011001" + token));
            const SoapReply r(send("/services/tavroJoxDiagSoftService", e.toXml()).body);
            QStringList out;
            for (const QDomElement& s : r.all("softName"))
                out << s.text();
            // Joins the software names with commas on success, or returns "code N message", so a
            // result code and its text can be compared as one string.
            return r.code() == "0" ? out.join(",") : "code " + r.code() + " " + r.message();
        };
        QCOMPARE(names("SN-J1", "tok-alice", "5001"), QString("Alpha"));
        QCOMPARE(names("SN-J2", "tok-alice", "5001"), QString("Alpha,Gamma"));
        // SN-B1 belongs to account 5002 (see the next line), so a query made with 5001's
        // credentials answers 402.
        QCOMPARE(names("SN-B1", "tok-alice", "5001"), QString("code 402 serial number is not registered to the account"));
        QCOMPARE(names("SN-B1", "tok-bob", "5002"), QString("Alpha"));
        // A device whose connector data changed: 664 once, with the new number.
        QCOMPARE(names("SN-R1", "tok-alice", "5001"), QString("code 664 SN-R1B"));
        // The new serial now answers with its own list of software.
        QCOMPARE(names("SN-R1B", "tok-alice", "5001"), QString("Alpha,Beta"));
        // Asked again, the old serial is no longer registered. The 664 is given only once, so the
        // order of these three calls matters.
        QCOMPARE(names("SN-R1", "tok-alice", "5001"), QString("code 402 serial number is not registered to the account"));
    }

    // Checks the software list holder, and one record field by field.
    void softwareRecordsAreComplete()
    {
        const RawHttp::Reply r = send(makeCall("queryLatestDiagSofts"));
        const SoapReply reply(r.body);
        // Exactly one list holder for the single result.
        const QList<QDomElement> holder = reply.all("tavroJoxSoftList");
        QCOMPARE(holder.size(), 1);
        // The holder carries no xsi:type, while each record inside it is typed.
        QVERIFY(SoapReply::xsiType(holder.first()).isEmpty());
        const QDomElement rec = holder.first().firstChildElement("tavroJoxSoft");
        QCOMPARE(SoapReply::xsiType(rec), QString("ns1:TavroJoxSoft"));
        QStringList order;
        for (QDomElement e = rec.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            order << e.localName() + "=" + e.text();
        // The record's fields are expected in alphabetical order with these fixture values.
        QCOMPARE(order, (QStringList{"diagVehicleType=1", "fileSize=2048", "lanId=1001", "softApplicableArea=3",
                                     "softExplain=newest", "softId=1", "softName=Alpha", "softPackageID=ALPHA",
                                     "versionDetailId=11", "versionNo=V2.00"}));
    }

    // lanId, defaultLanId, and the records expected as "name version detailId". A language with no
    // records of its own gets those of the default language.
    void languageFallsBackToTheDefault_data()
    {
        QTest::addColumn<int>("lanId");
        QTest::addColumn<int>("defaultLanId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English") << 1001 << 1001 << "Tool V1.0 101";
        QTest::newRow("Chinese") << 1002 << 1002 << "Tool V1.0 102,Docs V3 111";
        QTest::newRow("German falls back to English") << 1 << 1001 << "Tool V1.0 101";
        QTest::newRow("Russian falls back to Chinese") << 3 << 1002 << "Tool V1.0 102,Docs V3 111";
    }
    void languageFallsBackToTheDefault()
    {
        QFETCH(int, lanId);
        QFETCH(int, defaultLanId);
        QFETCH(QString, expected);
        SoapEnvelope e("queryLatestPublicSofts");
        e.text("serialNo", "SN-J1").number("lanId", lanId).number("defaultLanId", defaultLanId);
        // The sign text is the serial, lanId and defaultLanId, then the token; for the German row
        // that is "SN-J1" + "1" + "1001" + token.
        e.sign("5001", SoapEnvelope::md5(QString("SN-J1%1%2tok-alice").arg(lanId).arg(defaultLanId)));
        const SoapReply reply(send("/services/tavroJoxPublicSoftService", e.toXml()).body);
        QStringList got;
        // Reduces each record to "name version detailId" and joins the records with commas.
        for (const QDomElement& rec : reply.all("tavroJoxSoft"))
            got << SoapReply::childText(rec, "softName") + " " + SoapReply::childText(rec, "versionNo") + " "
                    + SoapReply::childText(rec, "versionDetailId");
        QCOMPARE(got.join(","), expected);
    }

    // softId and expected code for queryHistoryDiagSofts: 0 when older versions exist, 607 when
    // there is only one version, and 404 for software that is unknown or not meant for the device.
    void historyResultCodes_data()
    {
        QTest::addColumn<int>("softId");
        QTest::addColumn<QString>("code");
        QTest::newRow("older versions") << 1 << "0";
        QTest::newRow("only one version") << 3 << "607";
        QTest::newRow("not for this device") << 2 << "404";
        QTest::newRow("unknown software") << 77 << "404";
    }
    void historyResultCodes()
    {
        QFETCH(int, softId);
        QFETCH(QString, code);
        // softId 3 is queried for SN-J2; the other ids use SN-J1.
        const QString serial = softId == 3 ? "SN-J2" : "SN-J1";
        SoapEnvelope e("queryHistoryDiagSofts");
        e.text("serialNo", serial).number("softId", softId).number("lanId", 1001).number("defaultLanId", 1001);
        // The sign text is the serial, the softId, "1001" twice, then the token, e.g. "SN-J1" +
        // "1" + "10011001" + token.
        e.sign("5001", SoapEnvelope::md5(serial + QString::number(softId) + "10011001tok-alice"));
        QCOMPARE(SoapReply(send("/services/tavroJoxDiagSoftService", e.toXml()).body).code(), code);
    }

    // Operation, parent key, language and expected list. An empty expectation means no records,
    // and the "pl" row expects an unknown language to be answered in English.
    void locationListsFollowTheKeys_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nations") << "getAllNationByLang" << "" << "en" << "CN China,DE Germany";
        QTest::newRow("nations in Chinese") << "getAllNationByLang" << "" << "zh-cn" << "CN 中国";
        QTest::newRow("unknown language is English") << "getAllNationByLang" << "" << "pl" << "CN China,DE Germany";
        QTest::newRow("provinces") << "getProvinceByNidAndLang" << "CN" << "en" << "GD Guangdong,BJ Beijing";
        QTest::newRow("country without provinces") << "getProvinceByNidAndLang" << "DE" << "en" << "";
        QTest::newRow("cities") << "getCityByPidAndLang" << "GD" << "en" << "SZ Shenzhen,GZ Guangzhou";
        QTest::newRow("unknown province") << "getCityByPidAndLang" << "XX" << "en" << "";
    }
    void locationListsFollowTheKeys()
    {
        QFETCH(QString, op);
        QFETCH(QString, key);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        SoapEnvelope e(op);
        // Nations take no key; provinces take a nation id and cities take a province id.
        if (op == "getProvinceByNidAndLang")
            e.text("nid", key);
        else if (op == "getCityByPidAndLang")
            e.text("pid", key);
        // Every location operation is signed over the CC alone.
        e.text("language", language).sign("5001", SoapEnvelope::md5("5001tok-alice"));
        const SoapReply reply(send("/services/locationservice", e.toXml()).body);
        QCOMPARE(reply.code(), QString("0"));
        QStringList got;
        // The list element's name depends on the operation.
        const QString list = op == "getAllNationByLang" ? "nationList" : op == "getProvinceByNidAndLang" ? "provinceList" : "cityList";
        // Joins each record's child texts with spaces, e.g. "CN China", and joins the records with
        // commas.
        for (const QDomElement& rec : reply.all(list)) {
            QStringList texts;
            for (QDomElement c = rec.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
                texts << c.text();
            got << texts.join(" ");
        }
        QCOMPARE(got.join(","), expected);
    }

    // --- fault switches ---

    void faultCodeAppliesCountTimes()
    {
        // A code switch for one call (count 1) with the message SN-NEW, so the next
        // queryLatestDiagSofts answers 664 with that message.
        QVERIFY(m_standin.setFault("queryLatestDiagSofts", "code", "664", 1, "SN-NEW"));
        SoapReply first(send(makeCall("queryLatestDiagSofts")).body);
        QCOMPARE(first.code(), QString("664"));
        QCOMPARE(first.message(), QString("SN-NEW"));
        // The forced code keeps the operation's normal result type.
        QCOMPARE(SoapReply::xsiType(first.result()), QString("ns1:TavroJoxSoftListResult"));
        QCOMPARE(SoapReply(send(makeCall("queryLatestDiagSofts")).body).code(), QString("0"));
        // After its one use, the switch is removed from the list.
        QCOMPARE(m_standin.faults(), QJsonArray());
    }

    // Sets switches on "*", on "soap" and on one operation. userLogin gets its own switch, and
    // getUserFull gets the "soap" switch rather than the "*" one.
    void faultSwitchesPickTheMostSpecific()
    {
        QVERIFY(m_standin.setFault("*", "code", "500"));
        QVERIFY(m_standin.setFault("soap", "code", "501"));
        QVERIFY(m_standin.setFault("userLogin", "code", "399"));
        QCOMPARE(SoapReply(send(makeCall("userLogin")).body).code(), QString("399"));
        QCOMPARE(SoapReply(send(makeCall("getUserFull")).body).code(), QString("501"));
        // Switches set without a count are still listed after use.
        QCOMPARE(m_standin.faults().size(), 3);
        // An unknown mode is refused, and errorString explains why.
        QVERIFY(!m_standin.setFault("userLogin", "explode"));
        QVERIFY(m_standin.errorString().contains("unknown mode"));
        // Reset clears every switch, so login answers 0 again.
        QVERIFY(m_standin.reset());
        QCOMPARE(SoapReply(send(makeCall("userLogin")).body).code(), QString("0"));
    }

    // Mode, value, HTTP status and a check string. "fault X" expects a SOAP fault with code X, "ns
    // U" expects a normal reply in namespace U, and an empty check tests only the status.
    void faultModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("check");
        // An empty value for the fault mode is expected to give SOAP-ENV:Server.
        QTest::newRow("SOAP fault, server") << "fault" << "" << 500 << "fault SOAP-ENV:Server";
        QTest::newRow("SOAP fault, client") << "fault" << "SOAP-ENV:Client" << 500 << "fault SOAP-ENV:Client";
        QTest::newRow("SOAP fault, other code") << "fault" << "ns1:Unauthorized" << 500 << "fault ns1:Unauthorized";
        QTest::newRow("HTTP 404") << "status" << "404" << 404 << "";
        QTest::newRow("HTTP 503") << "status" << "503" << 503 << "";
        QTest::newRow("foreign namespace") << "foreign" << "" << 200 << "ns http://foreign.example/";
        QTest::newRow("given foreign namespace") << "foreign" << "urn:other" << 200 << "ns urn:other";
    }
    void faultModes()
    {
        QFETCH(QString, mode);
        QFETCH(QString, value);
        QFETCH(int, status);
        QFETCH(QString, check);
        QVERIFY(m_standin.setFault("getUserFull", mode, value));
        const RawHttp::Reply r = send(makeCall("getUserFull"));
        QCOMPARE(r.status, status);
        const SoapReply reply(r.body);
        // mid(6) strips "fault " to leave the expected code; mid(3) below strips "ns " in the same
        // way.
        if (check.startsWith("fault ")) {
            QVERIFY(reply.isFault());
            QCOMPARE(reply.faultCode(), check.mid(6));
        } else if (check.startsWith("ns ")) {
            QCOMPARE(reply.response().namespaceURI(), check.mid(3));
            QCOMPARE(reply.response().localName(), QString("getUserFullResponse"));
            QCOMPARE(reply.code(), QString("0"));
        }
        const QJsonObject entry = lastLogEntry();
        // The log entry records the mode of the switch that shaped the reply.
        QCOMPARE(entry.value("fault").toObject().value("mode").toString(), mode);
        QCOMPARE(entry.value("op").toString(), QString("getUserFull"));
    }

    // The drop mode accepts the connection and closes it without sending a byte, so the caller
    // sees a connection, no timeout and no data.
    void dropClosesWithoutReply()
    {
        QVERIFY(m_standin.setFault("userLogin", "drop"));
        const RawHttp::Reply r = send(makeCall("userLogin"));
        QVERIFY(r.connected);
        QVERIFY(!r.timedOut);
        QCOMPARE(r.raw, QByteArray());
    }

    void dropAfterSomeBytesCutsTheReply()
    {
        // With a value, drop sends 60 bytes of the body and then closes the connection.
        QVERIFY(m_standin.setFault("userLogin", "drop", "60"));
        const RawHttp::Reply r = send(makeCall("userLogin"));
        QCOMPARE(r.status, 200);
        QVERIFY(!r.complete);
        QVERIFY(!r.timedOut);
        QCOMPARE(r.body.size(), 60);
        // Content-Length still gives the full size, which is why the reply counts as incomplete.
        QVERIFY(r.header("content-length").toInt() > 60);
    }

    // A 1500 ms stall outlasts a 700 ms caller. A second caller that waits long enough sees the
    // connection closed with no reply.
    void stallOutlastsTheCaller()
    {
        QVERIFY(m_standin.setFault("userLogin", "stall", "1500"));
        const RawHttp::Reply r = send("/services/loginservice", makeCall("userLogin").envelope.toXml(), 700);
        // Nothing arrived before the caller gave up.
        QVERIFY(r.timedOut);
        QCOMPARE(r.raw, QByteArray());
        // After its time the stall closes the connection without a reply.
        const RawHttp::Reply late = send("/services/loginservice", makeCall("userLogin").envelope.toXml(), 10000);
        QVERIFY(!late.timedOut);
        QCOMPARE(late.raw, QByteArray());
        // The switch has no count, so the second request stalls as well; the 1400 ms bound leaves
        // room for timing slack below the 1500 ms stall.
        QVERIFY(late.elapsedMs >= 1400);
    }

    void resetEndsAStall()
    {
        // A stall of an hour: only the reset can end it before the caller
        // gives up.
        QVERIFY(m_standin.setFault("userLogin", "stall", "3600000"));
        const quint16 port = m_standin.port();
        // The request bytes are built on the test thread before the worker starts.
        const QByteArray request = RawHttp::soapPost(port, "/services/loginservice", makeCall("userLogin").envelope.toXml());
        // The lambda captures port and request by value and never touches m_standin, so the worker
        // and the test thread share no state.
        std::future<RawHttp::Reply> pending =
            std::async(std::launch::async, [port, request] { return RawHttp::exchange(port, request, 120000); });
        // The stand-in logs the call as its stall begins.
        QTRY_COMPARE_WITH_TIMEOUT(m_standin.requestLog().size(), 1, 60000);
        // Reset must end the stall, so the worker returns before its own timeout.
        QVERIFY(m_standin.reset());
        const RawHttp::Reply r = pending.get();
        QVERIFY(!r.timedOut);
        // Reset also removed the switch, so a new login is answered normally.
        QCOMPARE(SoapReply(send(makeCall("userLogin")).body).code(), QString("0"));
    }

    // Eight connections are stalled for an hour; a getUserFull sent after them must still be
    // answered within send's default 10 s.
    void stallsDoNotHoldUpOtherCalls()
    {
        // Stalls of an hour: a call held up behind them could only time out.
        QVERIFY(m_standin.setFault("userLogin", "stall", "3600000"));
        const quint16 port = m_standin.port();
        const QByteArray request = RawHttp::soapPost(port, "/services/loginservice", makeCall("userLogin").envelope.toXml());
        std::vector<std::future<RawHttp::Reply>> stalled;
        // std::launch::async puts each exchange on its own thread, so all eight are in flight at
        // once.
        for (int i = 0; i < 8; ++i)
            stalled.push_back(std::async(std::launch::async, [port, request] { return RawHttp::exchange(port, request, 120000); }));
        // All eight are in their stalls: each is logged as its stall begins.
        QTRY_COMPARE_WITH_TIMEOUT(m_standin.requestLog().size(), 8, 60000);
        const RawHttp::Reply r = send(makeCall("getUserFull"));
        QVERIFY(!r.timedOut);
        QCOMPARE(SoapReply(r.body).code(), QString("0"));
        // Reset releases all eight stalls.
        QVERIFY(m_standin.reset());
        // Every future is joined with get before the test ends, and none of them may have hit its
        // 120 s timeout.
        for (auto& f : stalled)
            QVERIFY(!f.get().timedOut);
    }

    // --- the library's form (RXWidgets' user-centre client) ---

private:
    // The library's request: prefix tavro, no xsi:type, its header block
    // always present with the auth prefix declared on it.
    static QByteArray libraryXml(const QString& op, const QByteArray& children, const QString& cc = QString(),
                                 const QString& sign = QString())
    {
        // The header block gets a cc and a sign only when cc is non-null. The default null cc
        // leaves an empty auth:authenticate element, which is the library's form for login.
        QByteArray block;
        if (!cc.isNull())
            block += "<cc id=\"_1\">" + cc.toUtf8() + "</cc><sign id=\"_2\">" + sign.toUtf8() + "</sign>";
        // Element values are spliced in as given, without escaping; the envelope ends with CRLF,
        // like the client's form.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope"
               " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
               " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
               " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
               " xmlns:tavro=\"" + kNs.toUtf8() + "\"><SOAP-ENV:Header><auth:authenticate xmlns:auth=\""
               + kNs.toUtf8() + "\">" + block + "</auth:authenticate></SOAP-ENV:Header><SOAP-ENV:Body><tavro:"
               + op.toUtf8() + '>' + children + "</tavro:" + op.toUtf8() + "></SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n";
    }
    // getRegisteredProductsForJox in the library's form, signed over "5001", the product type and
    // the token; the default type is in lower case.
    RawHttp::Reply libraryProducts(const QString& token, const QString& type = "tavro jox")
    {
        return send("/services/productService",
                    libraryXml("getRegisteredProductsForJox",
                               "<cc>5001</cc><productType>" + type.toUtf8() + "</productType>", "5001",
                               SoapEnvelope::md5("5001" + type + token)));
    }

private slots:
    // The same operation on the same path, sent in the library's form and in the client's form,
    // gets a reply in each one's style, and the log names which client sent it.
    void libraryFormIsToldApartOnTheSharedPaths()
    {
        const RawHttp::Reply r = libraryProducts("tok-alice");
        QCOMPARE(r.status, 200);
        // The reply declares the tavro prefix on the envelope and uses neither an auth prefix nor
        // ns1.
        QVERIFY(r.body.contains(" xmlns:tavro=\"" + kNs.toUtf8() + "\">"));
        QVERIFY(!r.body.contains("xmlns:auth") && !r.body.contains("ns1:"));
        const SoapReply reply(r.body);
        QCOMPARE(reply.response().namespaceURI(), kNs);
        QCOMPARE(reply.response().prefix(), QString("tavro"));
        QCOMPARE(SoapReply::xsiType(reply.result()), QString("tavro:ProductDTOResult"));
        // The library's result carries an empty data element between code and message.
        QVERIFY(r.body.contains("<code>0</code><data></data><message>success</message>"));
        // Matched regardless of case: both "Tavro Jox" devices.
        QCOMPARE(r.body.count("<productDTOs xsi:type=\"tavro:ProductDTO\">"), 2);
        QJsonObject entry = lastLogEntry();
        QCOMPARE(entry.value("client").toString(), QString("library"));
        QCOMPARE(entry.value("wireIssues").toArray(), QJsonArray());

        // TavroDiag's form of the same operation keeps its own reply and its
        // exact product type.
        SoapEnvelope e("getRegisteredProductsForJox");
        // The client's form with the same lower-case type matches no device, because its
        // comparison is exact.
        e.text("cc", "5001").text("productType", "tavro jox");
        e.sign("5001", SoapEnvelope::md5("5001tavro joxtok-alice"));
        const RawHttp::Reply own = send("/services/productService", e.toXml());
        QVERIFY(own.body.contains("<ns1:getRegisteredProductsForJoxResponse"));
        // No products and no data element: the client's reply style.
        QVERIFY(!own.body.contains("<data>") && !own.body.contains("<productDTOs"));
        QCOMPARE(lastLogEntry().value("client").toString(), QString("tavrodiag"));

        // The library's login: the empty header block is its form, no fault.
        send("/services/loginservice",
             libraryXml("userLogin", "<loginKey>alice</loginKey><mobileAppVersion>V1.0</mobileAppVersion><password>"
                                         + SoapEnvelope::md5("secret1").toUtf8() + "</password>"));
        // The login carries no cc in its block, yet it is logged as the library's form with code 0
        // and no wire issues.
        entry = lastLogEntry();
        QCOMPARE(entry.value("client").toString(), QString("library"));
        QCOMPARE(entry.value("code").toString(), QString("0"));
        QCOMPARE(entry.value("wireIssues").toArray(), QJsonArray());

        // An xsi:type on the library's message-service request is its fault.
        QByteArray typed = libraryXml("queryNewMessageCount", "<cc>5001</cc>", "5001", SoapEnvelope::md5("5001tok-alice"));
        // Adds an xsi:type to the operation element, which the library's own form does not carry.
        typed.replace("<tavro:queryNewMessageCount>", "<tavro:queryNewMessageCount xsi:type=\"tavro:queryNewMessageCount\">");
        send("/services/messageService", typed);
        // Exactly one wire issue is logged for it.
        QCOMPARE(lastLogEntry().value("wireIssues").toArray().size(), 1);
    }

    // Loads a copy of the fixture in which the first account has 7 new messages and its first
    // device has a dealer record, then queries the message service in the library's form.
    void messageServiceAnswers()
    {
        QJsonObject data = StandinFixture::data();
        QJsonArray accounts = data.value("accounts").toArray();
        QJsonObject alice = accounts.at(0).toObject();
        alice.insert("newMessageCount", 7);
        QJsonArray devices = alice.value("devices").toArray();
        QJsonObject first = devices.at(0).toObject();
        first.insert("vender", QJsonObject{{"venderId", 12}, {"venderName", "Dealer & Co"}, {"city", "Shenzhen"},
                                           {"createDate", "2020-03-01T00:00:00Z"}});
        // QJsonObject and QJsonArray are values, so each edited level is written back into its
        // parent, up to the data object.
        devices.replace(0, first);
        alice.insert("devices", devices);
        accounts.replace(0, alice);
        data.insert("accounts", accounts);
        QVERIFY(m_standin.loadData(data));

        RawHttp::Reply r = send("/services/messageService",
                                libraryXml("queryNewMessageCount", "<cc>5001</cc>", "5001", SoapEnvelope::md5("5001tok-alice")));
        // The count comes back in a typed NewMessageCountResult, with the empty data element of
        // the library's style.
        QVERIFY(r.body.contains("<return xsi:type=\"tavro:NewMessageCountResult\"><code>0</code><data></data>"
                                "<message>success</message><newMessageCount>7</newMessageCount></return>"));
        QCOMPARE(lastLogEntry().value("wireIssues").toArray(), QJsonArray());
        // Asking about CC 5002 with 5001's header block answers 402.
        r = send("/services/messageService",
                 libraryXml("queryNewMessageCount", "<cc>5002</cc>", "5001", SoapEnvelope::md5("5001tok-alice")));
        QVERIFY(r.body.contains("<code>402</code>"));

        // getVender is signed over the serial alone.
        r = send("/services/messageService",
                 libraryXml("getVender", "<serialNo>SN-J1</serialNo>", "5001", SoapEnvelope::md5("SN-J1tok-alice")));
        // The dealer's fields come back in alphabetical order, with the ampersand escaped.
        QVERIFY(r.body.contains("<VenderDTO xsi:type=\"tavro:VenderDTO\"><city>Shenzhen</city><createDate>"
                                "2020-03-01T00:00:00Z</createDate><venderId>12</venderId><venderName>Dealer &amp; Co"
                                "</venderName></VenderDTO>"));
        r = send("/services/messageService",
                 libraryXml("getVender", "<serialNo>SN-J2</serialNo>", "5001", SoapEnvelope::md5("SN-J2tok-alice")));
        // A device without a dealer answers 0 and no VenderDTO.
        QVERIFY(r.body.contains("<code>0</code>") && !r.body.contains("<VenderDTO"));
        r = send("/services/messageService",
                 libraryXml("getVender", "<serialNo>SN-B1</serialNo>", "5001", SoapEnvelope::md5("SN-B1tok-alice")));
        // A serial that belongs to another account answers 402.
        QVERIFY(r.body.contains("<code>402</code>"));
        QVERIFY(m_standin.reset());
    }

    // Expiring a login affects only the library's form. The expiry lasts until the account logs in
    // again, which issues a new token.
    void expiredLoginLastsUntilTheNextLoginWithItsNewToken()
    {
        QVERIFY(m_standin.expireLogin("alice"));
        // The expiry is signalled in a SOAP header result with code -1, not in the body.
        const QByteArray expiredHeader = "<SOAP-ENV:Header><tavro:authenticateResult><code>-1</code>"
                                         "<message>login expired</message></tavro:authenticateResult></SOAP-ENV:Header>";
        RawHttp::Reply r = libraryProducts("tok-alice");
        QVERIFY(r.body.contains(expiredHeader));
        QCOMPARE(lastLogEntry().value("outcome").toString(), QString("expired"));
        // TavroDiag's form does not know the switch.
        QCOMPARE(SoapReply(send(makeCall("getUserFull")).body).code(), QString("0"));

        // Logging in ends the expiry and returns a token that differs from the fixture's.
        const RawHttp::Reply login = send(makeCall("userLogin"));
        const QString token = SoapReply(login.body).find("token");
        QVERIFY(!token.isEmpty() && token != "tok-alice");
        r = libraryProducts(token);
        // With the new token, the library's reply carries no header at all.
        QVERIFY(!r.body.contains("SOAP-ENV:Header"));
        QCOMPARE(SoapReply(r.body).code(), QString("0"));
        // The old token is refused now: the library's form as an expired login.
        r = libraryProducts("tok-alice");
        // The old token gets the same expired header but is logged as an auth rejection.
        QVERIFY(r.body.contains(expiredHeader));
        QVERIFY(lastLogEntry().value("outcome").toString().startsWith("auth-rejected"));
        // A login that ends no expiry keeps the token.
        QCOMPARE(SoapReply(send(makeCall("userLogin")).body).find("token"), token);
        // Reset restores the fixture token.
        QVERIFY(m_standin.reset());
        QCOMPARE(SoapReply(send(makeCall("userLogin")).body).find("token"), QString("tok-alice"));
        // Expiring an unknown user fails.
        QVERIFY(!m_standin.expireLogin("nobody"));
    }

    // --- request log ---

    void logNotesWireDeviations()
    {
        // Starts from the client's exact request bytes, then removes the SOAPAction header and
        // changes the Content-Type; these are two deviations the log must list.
        QByteArray request = RawHttp::soapPost(m_standin.port(), "/services/loginservice", makeCall("userLogin").envelope.toXml());
        request.replace("SOAPAction: \"\"\r\n", "");
        // Replaces text/xml with the SOAP 1.2 media type while the body stays SOAP 1.1.
        request.replace("Content-Type: text/xml; charset=utf-8", "Content-Type: application/soap+xml");
        RawHttp::exchange(m_standin.port(), request);
        QStringList issues;
        for (const QJsonValue& v : lastLogEntry().value("wireIssues").toArray())
            issues << v.toString();
        // Exactly two issues, one naming each header.
        QCOMPARE(issues.size(), 2);
        QVERIFY(issues.join("|").contains("SOAPAction"));
        QVERIFY(issues.join("|").contains("Content-Type"));

        SoapEnvelope noHeader = makeCall("userLogin").envelope;
        // Drops the SOAP header element; the log records this as the only issue.
        noHeader.noHeader();
        send("/services/loginservice", noHeader.toXml());
        QCOMPARE(lastLogEntry().value("wireIssues").toArray(), QJsonArray{"no SOAP-ENV:Header"});
    }

    // Three requests, one of them a GET to an unserved path, are logged in order with op,
    // lower-cased HTTP header names and status.
    void logKeepsEveryRequestInOrder()
    {
        send(makeCall("userLogin"));
        send(makeCall("getUserFull"));
        RawHttp::exchange(m_standin.port(), RawHttp::get(m_standin.port(), "/nothing/here"));
        const QJsonArray log = m_standin.requestLog();
        QCOMPARE(log.size(), 3);
        QCOMPARE(log[0].toObject().value("op").toString(), QString("userLogin"));
        // Header names are keyed in lower case; the client sends an empty quoted SOAPAction.
        QCOMPARE(log[1].toObject().value("httpHeaders").toObject().value("soapaction").toString(), QString("\"\""));
        QCOMPARE(log[2].toObject().value("status").toInt(), 404);
        // requestLog called with the second entry's seq returns a single entry.
        const int seq = log[1].toObject().value("seq").toInt();
        QCOMPARE(m_standin.requestLog(seq).size(), 1);
        // clearLog empties the log, but seq keeps counting, so the next entry's seq is above the
        // old one.
        QVERIFY(m_standin.clearLog());
        QCOMPARE(m_standin.requestLog().size(), 0);
        send(makeCall("userLogin"));
        QVERIFY(m_standin.requestLog().first().toObject().value("seq").toInt() > seq);
    }

    // Loading data with another namespace makes the old namespace foreign, and data that lacks
    // required account fields is refused.
    void dataCanBeReplaced()
    {
        QJsonObject data = StandinFixture::data();
        data.insert("namespace", "urn:tavro-test");
        QVERIFY(m_standin.loadData(data));
        // The old namespace is now foreign.
        QCOMPARE(send(makeCall("userLogin")).status, 500);
        SoapEnvelope e("userLogin", "urn:tavro-test");
        // This login leaves out mobileAppVersion and still succeeds.
        e.text("loginKey", "alice").text("password", SoapEnvelope::md5("secret1"));
        const SoapReply reply(send("/services/loginservice", e.toXml()).body);
        QCOMPARE(reply.response().namespaceURI(), QString("urn:tavro-test"));
        QCOMPARE(reply.code(), QString("0"));
        // An account with only a user name is refused, and errorString says what it needs.
        QVERIFY(!m_standin.loadData(QJsonObject{{"accounts", QJsonArray{QJsonObject{{"userName", "x"}}}}}));
        QVERIFY(m_standin.errorString().contains("needs"));
        // Loads the fixture data back.
        QVERIFY(m_standin.loadData(StandinFixture::data()));
    }
};

// Runs the tests under a QCoreApplication with no GUI; the moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestStandinSoap)
#include "tst_standinsoap.moc"
