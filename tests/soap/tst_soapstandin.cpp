// TavroDiag's thirteen web-service operations against the platform stand-in
// on 127.0.0.1: each request built, signed and sent through its call stub as
// the program's callers do it, the reply compared with the stand-in's
// catalogue, and the stand-in's rejections and fault modes read back as the
// result codes the callers tell apart. The stand-in's request log shows what
// arrived: the header values and whether the request kept the wire form.

#include "soapcall.h"
#include "standinprocess.h"
#include "tavrosoap.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <climits>
#include <deque>

using namespace tavrows;

namespace {

// The stand-in's catalogue for these tests (standincatalogue.json). Texts with
// markup characters, line breaks and Chinese check the escaping and UTF-8 of
// both sides.
const char CataloguePath[] = TAVRO_SOURCE_DIR "/tests/soap/standincatalogue.json";

// A time-out no call of these tests comes near, however loaded the machine.
const int Unhurried = 600;

const QByteArray Cc = "300100";
const QByteArray Token = "t0k3n-garage";
const QByteArray Password = "garage-pw1";

// Returns the MD5 digest as 32 lowercase hex characters, which is the form in which both passwords
// and signs travel.
QByteArray md5Hex(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// A request's sign: the digest of its signed values followed by the token.
QByteArray signOf(const QByteArray &values, const QByteArray &token = Token)
{
    // The values are joined with the token directly, with no separator. For example, a profile
    // read's sign is the digest of Cc immediately followed by Token. The token argument lets the
    // sequence tests sign with a token freshly received from a login.
    return md5Hex(values + token);
}

// Copies a reply's text before the call context that owns it is released. A null pointer, meaning
// an absent element, becomes a null QByteArray. That compares equal to an empty one, so absence is
// checked with explicit pointer tests wherever it matters.
QByteArray text(const char *s)
{
    return s ? QByteArray(s) : QByteArray();
}

// The caller's text buffers of one request; they live until the call returns.
class Buffers
{
public:
    // Keeps a copy of the text and hands out a writable pointer into that copy, for the request's
    // char* members. Calling the non-const data() detaches the copy, so the pointer belongs to
    // this element alone. A std::deque never moves its elements on push_back, so pointers handed
    // out earlier stay valid as more texts are added.
    char *operator()(const QByteArray &text)
    {
        m_texts.push_back(text);
        return m_texts.back().data();
    }

private:
    // Owns every text handed out. The Buffers object must therefore outlive the request that
    // points into it, which is why each test declares it before the request and the call.
    std::deque<QByteArray> m_texts;
};

// A call's SOAP context, set up and released as the program's callers do:
// UTF-8 texts, the four time-outs, and a header record from the context's
// memory with cc and sign (null for the unsigned operations).
// Every call here goes through the program's one call set-up.
using CallContext = SoapCall;

// The sign text of a profile update: every member that is set, in element
// order, numbers as decimal text.
QByteArray profileSignText(const ns1__UserFullDTO &d)
{
    // Separate texts are joined with no marker, so an unset member and an empty string both add
    // nothing. For example, a record with only city "Guangzhou" and sex 1 gives "Guangzhou1".
    QByteArray s;
    // Text members: a null pointer means unset and is skipped.
    auto t = [&s](const char *v) {
        if (v)
            s += v;
    };
    // Generic, so that both int* members and the LONG64* birthdays can pass. Each value is widened
    // to qint64 so every width prints as plain decimal.
    auto n = [&s](const auto *v) {
        if (v)
            s += QByteArray::number(qint64(*v));
    };
    // The built-in comma operator evaluates its operands left to right. This fixes the order of
    // the appended pieces, and the sign depends on that order.
    t(d.address), n(d.birthdays), t(d.city), t(d.companyName), t(d.continent), t(d.country), t(d.email);
    t(d.familyPhone), t(d.firstName), t(d.lastName), t(d.latitude), t(d.longitude), t(d.markAddress);
    t(d.mobile), t(d.nickName), t(d.officePhone), t(d.province), n(d.sex), n(d.userId), t(d.userName);
    n(d.userTypeId), t(d.zipCode);
    return s;
}

// Turns an ISO-8601 UTC time into seconds since the epoch, the unit in which the profile reply's
// time members are compared.
qint64 utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toSecsSinceEpoch();
}

// Where the stand-in's log entry differs from the request the client sent:
// operation, header values (null: not sent, or nil), the HTTP head and the
// wire form the stand-in checks. Empty when they agree.
QString loggedMismatch(const QJsonObject &entry, const QString &host, const QString &op, const QByteArray &cc,
                       const QByteArray &sign)
{
    // Gathers every difference instead of stopping at the first, so a single failure message lists
    // them all.
    QStringList problems;
    if (entry.isEmpty())
        return QStringLiteral("nothing logged");
    if (entry.value("op").toString() != op)
        problems << "op " + entry.value("op").toString();
    // A null sent value means the request had no value, as for unsigned operations, or a nil one,
    // as for NilSign. The entry must then hold an explicit JSON null; a missing key reads as
    // undefined, which is not null, and is reported. Otherwise the logged text, as UTF-8, must
    // equal the sent bytes exactly.
    auto header = [&](const char *name, const QByteArray &sent) {
        const QJsonValue v = entry.value(QLatin1String(name));
        if (sent.isNull() ? !v.isNull() : v.toString().toUtf8() != sent)
            problems << QString("%1 logged as %2, sent %3")
                            .arg(name, v.isNull() ? QString("null") : v.toString(),
                                 sent.isNull() ? QString("null") : QString::fromUtf8(sent));
    };
    header("cc", cc);
    header("sign", sign);
    const QJsonObject http = entry.value("httpHeaders").toObject();
    if (http.value("host").toString() != host)
        problems << "Host " + http.value("host").toString();
    // The agent string must match the one the SOAP library sends by default.
    if (http.value("user-agent").toString() != "gSOAP/2.8")
        problems << "User-Agent " + http.value("user-agent").toString();
    // The length is compared in bytes of UTF-8, not in characters. The Chinese texts make these
    // differ: "广东" is 2 characters but 6 bytes. A missing header reads as 0 and fails unless the
    // body is empty.
    if (http.value("content-length").toString().toInt() != entry.value("body").toString().toUtf8().size())
        problems << "Content-Length " + http.value("content-length").toString() + " is not the body's length";
    for (const QJsonValue &issue : entry.value("wireIssues").toArray())
        problems << "wire: " + issue.toString();
    // No problems give an empty string, which the callers test for as agreement.
    return problems.join("; ");
}

// The operations as the table tests call them: a valid request of the test
// account, with the header formed as asked.
enum class HeaderForm { Signed, BadSign, UnknownCc, NilSign };

// What one stub call produced, kept after its context is gone. result starts at INT_MIN so that an
// unset outcome cannot pass for SOAP_OK (0) or for an HTTP status.
struct Outcome
{
    // Either the stub's return value, SOAP_OK or a library error code, or an HTTP status such as
    // 404 or 503, as the fault table expects.
    int result = INT_MIN;
    // Set only when the call succeeded and the reply carried a return record. Otherwise code and
    // message stay null.
    bool hasReturn = false;
    QByteArray code;
    QByteArray message;
    QByteArray cc;      // header as sent
    QByteArray sign;
};

// The request and response types are deduced from the stub's signature, so each generated stub can
// only be paired with its own types.
template <typename Request, typename Response>
Outcome callStub(int (*stub)(struct soap *, const char *, const char *, Request *, Response *), Request *request,
                 const QByteArray &endpoint, const QByteArray &cc, const QByteArray &sign, int timeout)
{
    // The context is declared before the response, so the response is destroyed first. The reply's
    // texts live in the context's memory, so code and message are copied out with text() before
    // return.
    CallContext call(timeout, cc, sign);
    Response response;
    Outcome out;
    out.cc = cc;
    out.sign = sign;
    // Passes null as the stub's middle text argument, as the tests' direct stub calls do.
    out.result = stub(call.context(), endpoint.constData(), nullptr, request, &response);
    // The reply is read only on success. After a fault or a transport error its contents are not
    // looked at.
    if (out.result == SOAP_OK && response.return_) {
        out.hasReturn = true;
        out.code = text(response.return_->code);
        out.message = text(response.return_->message);
    }
    return out;
}

// Builds the request of the named operation with the test account's values, signed according to
// form. buf and the number locals live until after callStub returns, which covers the whole
// exchange. An unknown name ends the run.
Outcome callOperation(const QByteArray &site, const QString &op, HeaderForm form, int timeout)
{
    Buffers buf;
    // UnknownCc changes the account number in the header, in the body's cc member and in the
    // signed values alike, so the unknown account is the only difference.
    const QByteArray cc = form == HeaderForm::UnknownCc ? QByteArray("999999") : Cc;
    // BadSign digests the right values with the wrong token. NilSign sends a null sign, which the
    // library writes as a nil element.
    auto sign = [form](const QByteArray &values) {
        if (form == HeaderForm::NilSign)
            return QByteArray();
        return signOf(values, form == HeaderForm::BadSign ? QByteArray("not-the-token") : Token);
    };
    // The requests store the addresses of these, so they must stay in scope until the call
    // returns.
    int lanId = 1001, pdtType = 215, sex = 1;

    // Login and sign-up carry no header values: empty cc and sign, which loggedMismatch expects to
    // see logged as null.
    if (op == "userLogin") {
        ns1__userLogin r;
        r.loginKey = buf("garage");
        r.mobileAppVersion = buf("V1.0");
        r.password = buf(md5Hex(Password));
        return callStub(soap_call___ns1__userLogin, &r, site + "/services/loginservice", {}, {}, timeout);
    }
    if (op == "registePermit") {
        ns1__registePermit r;
        r.userName = buf("newgarage");
        r.password = buf("new-pw-123");
        r.email = buf("new@example.test");
        // Empty but not null, so the phone members go out as empty elements rather than being left
        // out.
        r.mobile = buf("");
        r.officePhone = buf("");
        return callStub(soap_call___ns1__registePermit, &r, site + "/services/loginservice", {}, {}, timeout);
    }
    if (op == "sendBindingEail") {
        ns1__sendBindingEail r;
        r.cc = buf(cc);
        r.password = buf(md5Hex(Password));
        r.email = buf("garage@example.test");
        // The signed values follow the request's member order: cc, the password digest, then the
        // e-mail address.
        return callStub(soap_call___ns1__sendBindingEail, &r, site + "/services/bindingservice", cc,
                        sign(cc + md5Hex(Password) + "garage@example.test"), timeout);
    }
    if (op == "getUserFull") {
        ns1__getUserFull r;
        r.cc = buf(cc);
        // A profile read signs the account number alone.
        return callStub(soap_call___ns1__getUserFull, &r, site + "/services/userservice", cc, sign(cc), timeout);
    }
    if (op == "updateUserFull") {
        // Only city and sex are set, so the sign text is "Guangzhou1".
        ns1__UserFullDTO dto;
        dto.city = buf("Guangzhou");
        dto.sex = &sex;
        ns1__updateUserFull r;
        r.userFullDTO = &dto;
        return callStub(soap_call___ns1__updateUserFull, &r, site + "/services/userservice", cc,
                        sign(profileSignText(dto)), timeout);
    }
    if (op == "getAllNationByLang") {
        ns1__getAllNationByLang r;
        r.language = buf("en");
        // The location requests have no cc member, but they still carry it in the header and sign
        // it alone.
        return callStub(soap_call___ns1__getAllNationByLang, &r, site + "/services/locationservice", cc, sign(cc),
                        timeout);
    }
    if (op == "getProvinceByNidAndLang") {
        ns1__getProvinceByNidAndLang r;
        r.nid = buf("CN");
        r.language = buf("en");
        return callStub(soap_call___ns1__getProvinceByNidAndLang, &r, site + "/services/locationservice", cc,
                        sign(cc), timeout);
    }
    if (op == "getCityByPidAndLang") {
        ns1__getCityByPidAndLang r;
        r.pid = buf("GD");
        r.language = buf("en");
        return callStub(soap_call___ns1__getCityByPidAndLang, &r, site + "/services/locationservice", cc, sign(cc),
                        timeout);
    }
    if (op == "getRegisteredProductsForJox") {
        ns1__getRegisteredProductsForJox r;
        r.cc = buf(cc);
        r.productType = buf("Tavro Jox");
        // Signs the account number followed by the product type, as written, with no escaping.
        return callStub(soap_call___ns1__getRegisteredProductsForJox, &r, site + "/services/productService", cc,
                        sign(cc + "Tavro Jox"), timeout);
    }
    if (op == "queryLatestDiagSofts") {
        ns1__queryLatestDiagSofts r;
        r.cc = buf(cc);
        r.serialNo = buf("SN100");
        r.lanId = 1001;
        r.defaultLanId = 1001;
        // The numbers are signed as decimal text: "300100" + "SN100" + "1001" + "1001" gives
        // "300100SN10010011001".
        return callStub(soap_call___ns1__queryLatestDiagSofts, &r, site + "/services/tavroJoxDiagSoftService", cc,
                        sign(cc + "SN100" + "1001" + "1001"), timeout);
    }
    if (op == "queryHistoryDiagSofts") {
        ns1__queryHistoryDiagSofts r;
        r.serialNo = buf("SN100");
        r.softId = 1;
        r.lanId = 1001;
        r.defaultLanId = 1001;
        // The history request carries no cc in its body, and its sign starts with the serial
        // number: "SN100" "1" "1001" "1001".
        return callStub(soap_call___ns1__queryHistoryDiagSofts, &r, site + "/services/tavroJoxDiagSoftService", cc,
                        sign(QByteArray("SN100") + "1" + "1001" + "1001"), timeout);
    }
    if (op == "queryLatestPublicSofts") {
        ns1__queryLatestPublicSofts r;
        r.serialNo = buf("SN100");
        r.lanId = 1001;
        r.defaultLanId = 1001;
        // As for the history query, the sign leaves out the account number, which travels only in
        // the header.
        return callStub(soap_call___ns1__queryLatestPublicSofts, &r, site + "/services/tavroJoxPublicSoftService",
                        cc, sign(QByteArray("SN100") + "1001" + "1001"), timeout);
    }
    if (op == "getMobileAppSoftMaxVersion") {
        ns1__getMobileAppSoftMaxVersion r;
        r.versionNo = buf("1.00.000");
        r.pdtType = &pdtType;
        r.lanId = &lanId;
        // The pointer members are set from the locals above. The sign joins version, product type
        // and language: "1.00.000" "215" "1001".
        return callStub(soap_call___ns1__getMobileAppSoftMaxVersion, &r, site + "/services/publicSoftService", cc,
                        sign(QByteArray("1.00.000") + "215" + "1001"), timeout);
    }
    // qFatal aborts the process. The return statement after it only satisfies the function's
    // return type.
    qFatal("no such operation %s", qPrintable(op));
    return {};
}

// The eleven operations that carry cc and sign in a header; with userLogin and registePermit they
// make the thirteen. header_data builds four rows for each, 44 in all.
const QStringList SignedOperations = {
    "sendBindingEail", "getUserFull", "updateUserFull", "getAllNationByLang", "getProvinceByNidAndLang",
    "getCityByPidAndLang", "getRegisteredProductsForJox", "queryLatestDiagSofts", "queryHistoryDiagSofts",
    "queryLatestPublicSofts", "getMobileAppSoftMaxVersion"};

// A software record as the list pages read it.
struct Soft
{
    // The five members the list pages use. They are compared by operator== and printed by
    // QTest::toString when a comparison fails.
    int softId;
    QByteArray softName;
    int versionDetailId;
    QByteArray versionNo;
    int lanId;
    // QCOMPARE on QList<Soft> compares element by element with this operator, so all five members
    // must match.
    bool operator==(const Soft &o) const
    {
        return softId == o.softId && softName == o.softName && versionDetailId == o.versionDetailId
            && versionNo == o.versionNo && lanId == o.lanId;
    }
};

// Flattens a software-list reply into Soft values, in the reply's order. A null result or a null
// list gives an empty list, so the rows that expect nothing treat an absent list and an empty one
// alike.
QList<Soft> softs(const ns1__TavroJoxSoftListResult *result)
{
    QList<Soft> out;
    if (!result || !result->tavroJoxSoftList)
        return out;
    for (int i = 0; i < result->tavroJoxSoftList->__sizetavroJoxSoft; ++i) {
        const ns1__TavroJoxSoft *s = result->tavroJoxSoftList->tavroJoxSoft[i];
        out.append({s->softId, text(s->softName), s->versionDetailId, text(s->versionNo), s->lanId});
    }
    return out;
}

} // namespace

// Lets QTest::addColumn and QFETCH carry these types in data tables.
Q_DECLARE_METATYPE(HeaderForm)
Q_DECLARE_METATYPE(QList<Soft>)

namespace QTest {
// Used by QCOMPARE to print a Soft that differs, for example "{1 Alpha 10 V2.00 1001}". QTest
// frees the returned qstrdup copy.
template <>
char *toString(const Soft &s)
{
    return qstrdup(QString("{%1 %2 %3 %4 %5}")
                       .arg(s.softId)
                       .arg(QString::fromUtf8(s.softName))
                       .arg(s.versionDetailId)
                       .arg(QString::fromUtf8(s.versionNo))
                       .arg(s.lanId)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

class TestSoapStandin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void login_data();
    void login();
    void signUp_data();
    void signUp();
    // Runs the three calls in order, because each one depends on what the previous one returned.
    void signUpLoginAndBind();
    void profileReadAndUpdate();
    void locations_data();
    void locations();
    void registeredProducts_data();
    void registeredProducts();
    void latestDiagSofts_data();
    void latestDiagSofts();
    // Loops twice, reusing the serial number that the first reply hands back.
    void changedSerialNumber();
    void historyDiagSofts_data();
    void historyDiagSofts();
    void latestPublicSofts();
    void mobileAppVersion_data();
    void mobileAppVersion();
    void sharedStorage();
    // Checks the body's id numbering when the header also carries ids.
    void sharedStorageBesideHeaderIds();
    void header_data();
    void header();
    void faultModes_data();
    void faultModes();
    void demoCatalogue();

private:
    QByteArray endpoint(const char *path) const { return m_standin.baseUrl().toUtf8() + path; }
    QString checkLogged(const QJsonObject &entry, const QString &op, const QByteArray &cc,
                        const QByteArray &sign) const
    {
        return loggedMismatch(entry, "127.0.0.1:" + QString::number(m_standin.port()), op, cc, sign);
    }
    QJsonObject lastLogged() const
    {
        const QJsonArray log = m_standin.requestLog();
        return log.isEmpty() ? QJsonObject() : log.last().toObject();
    }

    // Started once in initTestCase and reset in init. Tests other than demoCatalogue talk only to
    // this process.
    StandinProcess m_standin;
};

void TestSoapStandin::initTestCase()
{
    QVERIFY2(m_standin.start(QString::fromUtf8(CataloguePath)), qPrintable(m_standin.errorString()));
}

void TestSoapStandin::init()
{
    // Runs before every test function and every data row. Without it, for example, the "new
    // account" row of signUp would leave newgarage registered, and the "e-mail in use" row would
    // no longer get 382 for its own reason.
    QVERIFY(m_standin.reset());
}

void TestSoapStandin::login_data()
{
    QTest::addColumn<QByteArray>("loginKey");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("code");

    // The second row shows that loginKey accepts either the user name or the e-mail address. A
    // code of "0" is success; the other codes are the ones the catalogue returns for each case.
    QTest::newRow("user name") << QByteArray("garage") << Password << QByteArray("0");
    QTest::newRow("e-mail address") << QByteArray("garage@example.test") << Password << QByteArray("0");
    QTest::newRow("wrong password") << QByteArray("garage") << QByteArray("garage-pw2") << QByteArray("383");
    QTest::newRow("no such user") << QByteArray("nobody") << Password << QByteArray("384");
    QTest::newRow("reserved account") << QByteArray("system") << QByteArray("system-pw") << QByteArray("398");
    QTest::newRow("empty name") << QByteArray("") << Password << QByteArray("401");
}

// Calls the stub directly, as the login dialog does: an unsigned context with a 60-second
// time-out.
void TestSoapStandin::login()
{
    QFETCH(QByteArray, loginKey);
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, code);

    Buffers buf;
    ns1__userLogin request;
    request.loginKey = buf(loginKey);
    request.mobileAppVersion = buf("V1.0");
    // The password goes out only as its MD5 hex digest.
    request.password = buf(md5Hex(password));
    const QByteArray site = endpoint("/services/loginservice");
    CallContext call(60);
    ns1__userLoginResponse response;
    // A rejected login still returns 0 from the stub: the rejection is carried in the body's code,
    // not as a SOAP error.
    QCOMPARE(soap_call___ns1__userLogin(call.context(), site.constData(), nullptr, &request, &response), 0);
    QVERIFY(response.return_);
    QCOMPARE(text(response.return_->code), code);
    if (code == "0") {
        QCOMPARE(text(response.return_->cc), Cc);
        QCOMPARE(text(response.return_->token), Token);
        QCOMPARE(text(response.return_->userName), QByteArray("garage"));
        // serverSystemTime is optional, so it is tested before being read. The expected value
        // exceeds 2^32, which checks that the full 64-bit count survives.
        QVERIFY(response.return_->serverSystemTime);
        QCOMPARE(qint64(*response.return_->serverSystemTime), Q_INT64_C(5000000000123));
    } else {
        // A rejected login carries no token.
        QVERIFY(!response.return_->token);
    }
    // Empty cc and sign: the log must show both as null.
    const QString mismatch = checkLogged(lastLogged(), "userLogin", {}, {});
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestSoapStandin::signUp_data()
{
    QTest::addColumn<QByteArray>("userName");
    QTest::addColumn<QByteArray>("email");
    QTest::addColumn<QByteArray>("code");

    QTest::newRow("new account") << QByteArray("newgarage") << QByteArray("new@example.test") << QByteArray("0");
    QTest::newRow("user name taken") << QByteArray("garage") << QByteArray("new@example.test") << QByteArray("396");
    QTest::newRow("e-mail in use") << QByteArray("newgarage") << QByteArray("garage@example.test")
                                   << QByteArray("382");
    QTest::newRow("e-mail format") << QByteArray("newgarage") << QByteArray("no-address") << QByteArray("395");
    QTest::newRow("no e-mail") << QByteArray("newgarage") << QByteArray("") << QByteArray("397");
}

// Each row registers with a fresh copy of the catalogue. Only the user name and the e-mail address
// vary.
void TestSoapStandin::signUp()
{
    QFETCH(QByteArray, userName);
    QFETCH(QByteArray, email);
    QFETCH(QByteArray, code);

    // The dialog's buffers are never null: empty phone fields go as empty elements.
    Buffers buf;
    ns1__registePermit request;
    request.userName = buf(userName);
    request.password = buf("new-pw-123");
    request.email = buf(email);
    request.mobile = buf("");
    request.officePhone = buf("");
    const QByteArray site = endpoint("/services/loginservice");
    CallContext call(20);
    ns1__registePermitResponse response;
    QCOMPARE(soap_call___ns1__registePermit(call.context(), site.constData(), nullptr, &request, &response), 0);
    QVERIFY(response.return_);
    QCOMPARE(text(response.return_->code), code);
    // An account number comes back exactly when the code is "0".
    QCOMPARE(!text(response.return_->cc).isEmpty(), code == "0");
    const QJsonObject entry = lastLogged();
    const QString mismatch = checkLogged(entry, "registePermit", {}, {});
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // The empty phone members must arrive as adjacent empty elements, not be left out.
    QVERIFY(entry.value("body").toString().contains("<mobile></mobile><officePhone></officePhone>"));
}

// The sign-up dialog's sequence: sign-up, login for the token, then the
// e-mail binding signed with the new account's values.
void TestSoapStandin::signUpLoginAndBind()
{
    const QByteArray password = "new-pw-123";
    // Each step sits in its own block, so its buffers and context are gone before the next step
    // starts. Only cc and token are carried forward.
    QByteArray cc;
    {
        Buffers buf;
        ns1__registePermit request;
        request.userName = buf("newgarage");
        request.password = buf(password);
        request.email = buf("new@example.test");
        request.mobile = buf("13900000000");
        request.officePhone = buf("");
        const QByteArray site = endpoint("/services/loginservice");
        CallContext call(20);
        ns1__registePermitResponse response;
        QCOMPARE(soap_call___ns1__registePermit(call.context(), site.constData(), nullptr, &request, &response), 0);
        QVERIFY(response.return_);
        QCOMPARE(text(response.return_->code), QByteArray("0"));
        cc = text(response.return_->cc);
        QVERIFY(!cc.isEmpty());
    }
    QByteArray token;
    {
        Buffers buf;
        ns1__userLogin request;
        request.loginKey = buf("newgarage");
        request.mobileAppVersion = buf("V1.0");
        request.password = buf(md5Hex(password));
        const QByteArray site = endpoint("/services/loginservice");
        CallContext call(60);
        ns1__userLoginResponse response;
        QCOMPARE(soap_call___ns1__userLogin(call.context(), site.constData(), nullptr, &request, &response), 0);
        QVERIFY(response.return_);
        QCOMPARE(text(response.return_->code), QByteArray("0"));
        // Logging in to the new account must return the same account number that sign-up gave.
        QCOMPARE(text(response.return_->cc), cc);
        token = text(response.return_->token);
        QVERIFY(!token.isEmpty());
    }
    {
        const QByteArray email = "bound@example.test";
        // Signed with the token from this login, not the file's Token, since the new account has
        // its own token.
        const QByteArray sign = signOf(cc + md5Hex(password) + email, token);
        Buffers buf;
        ns1__sendBindingEail request;
        request.cc = buf(cc);
        request.password = buf(md5Hex(password));
        request.email = buf(email);
        const QByteArray site = endpoint("/services/bindingservice");
        CallContext call(10, cc, sign);
        ns1__sendBindingEailResponse response;
        QCOMPARE(soap_call___ns1__sendBindingEail(call.context(), site.constData(), nullptr, &request, &response), 0);
        QVERIFY(response.return_);
        QCOMPARE(text(response.return_->code), QByteArray("0"));
        const QString mismatch = checkLogged(lastLogged(), "sendBindingEail", cc, sign);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
    {
        const QByteArray sign = signOf(cc, token);
        Buffers buf;
        ns1__getUserFull request;
        request.cc = buf(cc);
        const QByteArray site = endpoint("/services/userservice");
        CallContext call(10, cc, sign);
        ns1__getUserFullResponse response;
        // Reading the profile with the same cc and token shows the new e-mail address and the
        // mobile number given at sign-up.
        QCOMPARE(soap_call___ns1__getUserFull(call.context(), site.constData(), nullptr, &request, &response), 0);
        QVERIFY(response.return_);
        QCOMPARE(text(response.return_->code), QByteArray("0"));
        QCOMPARE(text(response.return_->userName), QByteArray("newgarage"));
        QCOMPARE(text(response.return_->email), QByteArray("bound@example.test"));
        QCOMPARE(text(response.return_->mobile), QByteArray("13900000000"));
    }
}

// The customer page's exchange: the profile read, whose storage the update
// record points into while the read's context lives, seven page fields
// replaced, the whole record written back and read again.
void TestSoapStandin::profileReadAndUpdate()
{
    const QByteArray readSign = signOf(Cc);
    Buffers buf;
    ns1__getUserFull readRequest;
    readRequest.cc = buf(Cc);
    const QByteArray userService = endpoint("/services/userservice");
    // Kept alive until the end of the function, because the update record below points into the
    // reply's storage, which this context owns.
    CallContext dialogContext(10, Cc, readSign);
    ns1__getUserFullResponse profile;
    QCOMPARE(soap_call___ns1__getUserFull(dialogContext.context(), userService.constData(), nullptr, &readRequest, &profile),
             0);
    QString mismatch = checkLogged(lastLogged(), "getUserFull", Cc, readSign);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    // The reply is checked in full before any of its pointers are reused.
    const ns1__GetUserFullResult *r = profile.return_;
    QVERIFY(r);
    QCOMPARE(text(r->code), QByteArray("0"));
    // The ampersand and the line break must survive both directions of escaping.
    QCOMPARE(text(r->address), QByteArray("Unit 4 & 5\nHarbour Road"));
    QCOMPARE(text(r->areaId), QByteArray("440305"));
    // The time members are optional pointers. They must be present before they are read.
    QVERIFY(r->birthday && r->lastLoginTime);
    QCOMPARE(qint64(*r->birthday), utc("1985-06-15T00:00:00Z"));
    QCOMPARE(qint64(*r->lastLoginTime), utc("2024-09-20T08:30:00Z"));
    // Members the catalogue leaves out arrive as null pointers, not as zero values.
    QVERIFY(!r->updatePwdTime);
    QCOMPARE(text(r->companyName), QByteArray("Garage <One>"));
    QCOMPARE(text(r->province), QByteArray("广东"));
    QCOMPARE(text(r->email), QByteArray("garage@example.test"));
    QCOMPARE(text(r->userName), QByteArray("garage"));
    QVERIFY(r->isBindEmail && r->sex && r->userId && r->userTypeId);
    QCOMPARE(*r->isBindEmail, 0);
    QCOMPARE(*r->sex, 1);
    QCOMPARE(*r->userId, 12);
    QCOMPARE(*r->userTypeId, 2);
    QVERIFY(!r->districtId && !r->isBindMobile && !r->isSecurity);

    // The kept record points at the received values; birthday goes back as
    // the seconds count of "birthdays".
    ns1__UserFullDTO dto;
    // The birthday is copied into a local, so the record points at storage the test owns.
    LONG64 birthdays = *r->birthday;
    dto.address = r->address;
    dto.birthdays = &birthdays;
    dto.continent = r->continent;
    dto.email = r->email;
    dto.familyPhone = r->familyPhone;
    dto.firstName = r->firstName;
    dto.lastName = r->lastName;
    dto.latitude = r->latitude;
    dto.longitude = r->longitude;
    dto.markAddress = r->markAddress;
    dto.nickName = r->nickName;
    dto.sex = r->sex;
    dto.userId = r->userId;
    dto.userName = r->userName;
    dto.userTypeId = r->userTypeId;
    // The seven edited fields come from buf. All other members still point into the read's reply.
    dto.city = buf("Guangzhou");
    dto.companyName = buf("Garage & Partners");
    dto.country = buf("中国");
    dto.mobile = buf("13700000000");
    dto.officePhone = buf("020-1");
    dto.province = buf("广东");
    dto.zipCode = buf("510000");
    ns1__updateUserFull update;
    update.userFullDTO = &dto;
    // Computed once the record is complete. Changing any member after this would make the sign no
    // longer match the sent values.
    const QByteArray updateSign = signOf(profileSignText(dto));
    // Address precedes birthdays and birthdays precedes city, so the birthday's seconds must
    // appear directly before "Guangzhou". This shows the number is signed as decimal text with no
    // separator.
    QVERIFY(profileSignText(dto).contains(QByteArray::number(qint64(birthdays)) + "Guangzhou"));
    {
        CallContext call(10, Cc, updateSign);
        ns1__updateUserFullResponse response;
        QCOMPARE(soap_call___ns1__updateUserFull(call.context(), userService.constData(), nullptr, &update, &response), 0);
        QVERIFY(response.return_);
        QCOMPARE(text(response.return_->code), QByteArray("0"));
        mismatch = checkLogged(lastLogged(), "updateUserFull", Cc, updateSign);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
    {
        // Re-reads with the original request and sign, since a read signs only the account number.
        CallContext call(10, Cc, readSign);
        ns1__getUserFullResponse response;
        QCOMPARE(soap_call___ns1__getUserFull(call.context(), userService.constData(), nullptr, &readRequest, &response),
                 0);
        const ns1__GetUserFullResult *again = response.return_;
        QVERIFY(again);
        QCOMPARE(text(again->city), QByteArray("Guangzhou"));
        QCOMPARE(text(again->companyName), QByteArray("Garage & Partners"));
        QCOMPARE(text(again->country), QByteArray("中国"));
        QCOMPARE(text(again->zipCode), QByteArray("510000"));
        QCOMPARE(text(again->address), QByteArray("Unit 4 & 5\nHarbour Road"));
        QVERIFY(again->birthday);
        // The birthday, sent back as seconds, is unchanged.
        QCOMPARE(qint64(*again->birthday), utc("1985-06-15T00:00:00Z"));
    }
}

// The three lists follow one chain: the first nation's code keys the provinces, and the first
// province's code keys the cities.
void TestSoapStandin::locations_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QByteArrayList>("nations");
    QTest::addColumn<QByteArrayList>("provinces");
    QTest::addColumn<QByteArrayList>("cities");

    // Nations; provinces of the first; cities of the first province.
    QTest::newRow("en") << QByteArray("en") << QByteArrayList{"CN China", "DE Germany"}
                        << QByteArrayList{"GD Guangdong", "BJ Beijing"}
                        << QByteArrayList{"SZ Shenzhen", "GZ Guangzhou"};
    // In Chinese the catalogue lists one entry at each level, checking UTF-8 in replies.
    QTest::newRow("zh-cn") << QByteArray("zh-cn") << QByteArrayList{"CN 中国"} << QByteArrayList{"GD 广东"}
                           << QByteArrayList{"SZ 深圳"};
}

// The customer page's chain: the code of the picked entry is the key of the
// next request.
void TestSoapStandin::locations()
{
    QFETCH(QByteArray, language);
    QFETCH(QByteArrayList, nations);
    QFETCH(QByteArrayList, provinces);
    QFETCH(QByteArrayList, cities);

    const QByteArray site = endpoint("/services/locationservice");
    // All three location requests sign only the account number, so one sign serves them all.
    const QByteArray sign = signOf(Cc);
    QByteArrayList got;
    {
        Buffers buf;
        ns1__getAllNationByLang request;
        request.language = buf(language);
        CallContext call(10, Cc, sign);
        ns1__getAllNationByLangResponse response;
        QCOMPARE(soap_call___ns1__getAllNationByLang(call.context(), site.constData(), nullptr, &request, &response), 0);
        QVERIFY(response.return_);
        QCOMPARE(text(response.return_->code), QByteArray("0"));
        // Each entry is joined as "code name" to match the table's lists.
        for (int i = 0; i < response.return_->__sizenationList; ++i)
            got << text(response.return_->nationList[i]->ncode) + ' ' + text(response.return_->nationList[i]->nname);
        QCOMPARE(got, nations);
        const QString mismatch = checkLogged(lastLogged(), "getAllNationByLang", Cc, sign);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
    got.clear();
    {
        Buffers buf;
        ns1__getProvinceByNidAndLang request;
        // The code before the space of the first expected nation, for example "CN", keys the
        // province request.
        request.nid = buf(nations.first().split(' ').first());
        request.language = buf(language);
        CallContext call(10, Cc, sign);
        ns1__getProvinceByNidAndLangResponse response;
        QCOMPARE(soap_call___ns1__getProvinceByNidAndLang(call.context(), site.constData(), nullptr, &request, &response),
                 0);
        QVERIFY(response.return_);
        QCOMPARE(text(response.return_->code), QByteArray("0"));
        for (int i = 0; i < response.return_->__sizeprovinceList; ++i)
            got << text(response.return_->provinceList[i]->pcode) + ' '
                    + text(response.return_->provinceList[i]->pname);
        QCOMPARE(got, provinces);
        const QString mismatch = checkLogged(lastLogged(), "getProvinceByNidAndLang", Cc, sign);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
    got.clear();
    {
        Buffers buf;
        ns1__getCityByPidAndLang request;
        // In the same way, "GD" keys the city request.
        request.pid = buf(provinces.first().split(' ').first());
        request.language = buf(language);
        CallContext call(10, Cc, sign);
        ns1__getCityByPidAndLangResponse response;
        QCOMPARE(soap_call___ns1__getCityByPidAndLang(call.context(), site.constData(), nullptr, &request, &response), 0);
        QVERIFY(response.return_);
        QCOMPARE(text(response.return_->code), QByteArray("0"));
        for (int i = 0; i < response.return_->__sizecityList; ++i)
            got << text(response.return_->cityList[i]->ccode) + ' ' + text(response.return_->cityList[i]->cname);
        QCOMPARE(got, cities);
        const QString mismatch = checkLogged(lastLogged(), "getCityByPidAndLang", Cc, sign);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
}

void TestSoapStandin::registeredProducts_data()
{
    QTest::addColumn<QByteArray>("productType");
    QTest::addColumn<QByteArrayList>("serialNos");

    QTest::newRow("two devices") << QByteArray("Tavro Jox") << QByteArrayList{"SN100", "SN101"};
    QTest::newRow("one device") << QByteArray("Tavro Mirun") << QByteArrayList{"SN200"};
    QTest::newRow("markup in the type") << QByteArray("Jox & Co") << QByteArrayList{"SN400"};
    // A type without devices gives code "0" and an empty list.
    QTest::newRow("none") << QByteArray("MekorIII") << QByteArrayList{};
}

void TestSoapStandin::registeredProducts()
{
    QFETCH(QByteArray, productType);
    QFETCH(QByteArrayList, serialNos);

    const QByteArray sign = signOf(Cc + productType);
    Buffers buf;
    ns1__getRegisteredProductsForJox request;
    request.cc = buf(Cc);
    request.productType = buf(productType);
    const QByteArray site = endpoint("/services/productService");
    CallContext call(10, Cc, sign);
    ns1__getRegisteredProductsForJoxResponse response;
    QCOMPARE(soap_call___ns1__getRegisteredProductsForJox(call.context(), site.constData(), nullptr, &request, &response),
             0);
    QVERIFY(response.return_);
    QCOMPARE(text(response.return_->code), QByteArray("0"));
    QByteArrayList got;
    // The reply's count member bounds the array. A count of 0 gives an empty list.
    for (int i = 0; i < response.return_->__sizeproductDTOs; ++i)
        got << text(response.return_->productDTOs[i]->serialNo);
    QCOMPARE(got, serialNos);
    // Only the two-device row checks the first record's detail fields; that row guarantees index 0
    // exists.
    if (productType == "Tavro Jox") {
        const ns1__ProductDTO *first = response.return_->productDTOs[0];
        QVERIFY(first->pdtState);
        QCOMPARE(*first->pdtState, 1);
        QCOMPARE(text(first->productConfigName), QByteArray("Standard"));
        QCOMPARE(text(first->venderName), QByteArray("Dealer & Sons"));
    }
    const QString mismatch = checkLogged(lastLogged(), "getRegisteredProductsForJox", Cc, sign);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestSoapStandin::latestDiagSofts_data()
{
    QTest::addColumn<int>("lanId");
    QTest::addColumn<QList<Soft>>("expected");

    // For English, the catalogue lists two titles.
    const QList<Soft> english = {{1, "Alpha", 10, "V2.00", 1001}, {2, "Beta", 20, "V3.0", 1001}};
    QTest::newRow("English") << 1001 << english;
    QTest::newRow("Chinese") << 1002 << QList<Soft>{{1, "阿尔法", 13, "V2.00", 1002}};
    // An unlisted language falls back to the default language, 1001, and gets the English list.
    QTest::newRow("other language falls back") << 1005 << english;
}

void TestSoapStandin::latestDiagSofts()
{
    QFETCH(int, lanId);
    QFETCH(QList<Soft>, expected);

    // The Chinese row uses 1002 as its default as well; the others use 1001. For example, lanId
    // 1005 gives the sign text "300100SN10010051001".
    const int defaultLanId = lanId == 1002 ? 1002 : 1001;
    const QByteArray sign
        = signOf(Cc + "SN100" + QByteArray::number(lanId) + QByteArray::number(defaultLanId));
    Buffers buf;
    ns1__queryLatestDiagSofts request;
    request.cc = buf(Cc);
    request.serialNo = buf("SN100");
    request.lanId = lanId;
    request.defaultLanId = defaultLanId;
    const QByteArray site = endpoint("/services/tavroJoxDiagSoftService");
    CallContext call(60, Cc, sign);
    ns1__queryLatestDiagSoftsResponse response;
    QCOMPARE(soap_call___ns1__queryLatestDiagSofts(call.context(), site.constData(), nullptr, &request, &response), 0);
    QVERIFY(response.return_);
    QCOMPARE(text(response.return_->code), QByteArray("0"));
    QCOMPARE(softs(response.return_), expected);
    if (lanId == 1001) {
        // Only the English row checks the detail texts of the first title, including an ampersand
        // and a line break.
        const ns1__TavroJoxSoft *alpha = response.return_->tavroJoxSoftList->tavroJoxSoft[0];
        QCOMPARE(text(alpha->softExplain), QByteArray("new & better\nfaster"));
        QCOMPARE(text(alpha->softPackageID), QByteArray("ALPHA"));
        QCOMPARE(text(alpha->diagVehicleType), QByteArray("1"));
        QCOMPARE(text(alpha->softApplicableArea), QByteArray("2"));
    }
    const QString mismatch = checkLogged(lastLogged(), "queryLatestDiagSofts", Cc, sign);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// Code 664: the platform changed the device's connector data, and the message
// carries the serial number the page uses from then on.
void TestSoapStandin::changedSerialNumber()
{
    const QByteArray site = endpoint("/services/tavroJoxDiagSoftService");
    QByteArray serialNo = "SN300";
    // The rounds run in order: the first must give 664, the second, with the new serial number,
    // must give "0".
    for (const QByteArray &code : {QByteArray("664"), QByteArray("0")}) {
        // Recomputed in each round, because the serial number is part of the signed values.
        const QByteArray sign = signOf(Cc + serialNo + "1001" + "1001");
        Buffers buf;
        ns1__queryLatestDiagSofts request;
        request.cc = buf(Cc);
        request.serialNo = buf(serialNo);
        request.lanId = 1001;
        request.defaultLanId = 1001;
        CallContext call(60, Cc, sign);
        ns1__queryLatestDiagSoftsResponse response;
        QCOMPARE(soap_call___ns1__queryLatestDiagSofts(call.context(), site.constData(), nullptr, &request, &response), 0);
        QVERIFY(response.return_);
        QCOMPARE(text(response.return_->code), code);
        if (code == "664") {
            serialNo = text(response.return_->message);
            QCOMPARE(serialNo, QByteArray("SN300B"));
        } else {
            QCOMPARE(softs(response.return_).size(), 2);
        }
    }
}

void TestSoapStandin::historyDiagSofts_data()
{
    QTest::addColumn<int>("softId");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QList<Soft>>("expected");

    // Two earlier versions of the first title, in the order the catalogue lists them.
    QTest::newRow("earlier versions") << 1 << QByteArray("0")
                                      << QList<Soft>{{1, "Alpha", 11, "V1.50", 1001}, {1, "Alpha", 12, "V1.00", 1001}};
    // These are body codes with a successful call, not HTTP statuses, and the list is empty.
    QTest::newRow("only one version") << 2 << QByteArray("607") << QList<Soft>{};
    QTest::newRow("unknown software") << 99 << QByteArray("404") << QList<Soft>{};
}

void TestSoapStandin::historyDiagSofts()
{
    QFETCH(int, softId);
    QFETCH(QByteArray, code);
    QFETCH(QList<Soft>, expected);

    // The history sign has no account number: the serial number, the soft id and the two language
    // ids.
    const QByteArray sign = signOf("SN100" + QByteArray::number(softId) + "1001" + "1001");
    Buffers buf;
    ns1__queryHistoryDiagSofts request;
    request.serialNo = buf("SN100");
    request.softId = softId;
    request.lanId = 1001;
    request.defaultLanId = 1001;
    const QByteArray site = endpoint("/services/tavroJoxDiagSoftService");
    CallContext call(10, Cc, sign);
    ns1__queryHistoryDiagSoftsResponse response;
    QCOMPARE(soap_call___ns1__queryHistoryDiagSofts(call.context(), site.constData(), nullptr, &request, &response), 0);
    QVERIFY(response.return_);
    QCOMPARE(text(response.return_->code), code);
    QCOMPARE(softs(response.return_), expected);
    const QString mismatch = checkLogged(lastLogged(), "queryHistoryDiagSofts", Cc, sign);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// The account number travels in the header only.
void TestSoapStandin::latestPublicSofts()
{
    const QByteArray sign = signOf(QByteArray("SN100") + "1001" + "1001");
    Buffers buf;
    ns1__queryLatestPublicSofts request;
    request.serialNo = buf("SN100");
    request.lanId = 1001;
    request.defaultLanId = 1001;
    const QByteArray site = endpoint("/services/tavroJoxPublicSoftService");
    CallContext call(60, Cc, sign);
    ns1__queryLatestPublicSoftsResponse response;
    QCOMPARE(soap_call___ns1__queryLatestPublicSofts(call.context(), site.constData(), nullptr, &request, &response), 0);
    QVERIFY(response.return_);
    QCOMPARE(text(response.return_->code), QByteArray("0"));
    QCOMPARE(softs(response.return_),
             (QList<Soft>{{50, "Diagnostic program", 500, "V3.12", 1001}, {51, "Update tool", 510, "V2.0", 1001}}));
    QCOMPARE(text(response.return_->tavroJoxSoftList->tavroJoxSoft[1]->softPackageID),
             QByteArray("TavroUpdateTool"));
    const QJsonObject entry = lastLogged();
    const QString mismatch = checkLogged(entry, "queryLatestPublicSofts", Cc, sign);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // The body must carry no cc element.
    QVERIFY(!entry.value("body").toString().contains("<cc>"));
}

void TestSoapStandin::mobileAppVersion_data()
{
    QTest::addColumn<int>("pdtType");
    QTest::addColumn<bool>("found");

    QTest::newRow("the phone application") << 215 << true;
    QTest::newRow("no application of that type") << 300 << false;
}

void TestSoapStandin::mobileAppVersion()
{
    QFETCH(int, pdtType);
    QFETCH(bool, found);

    // The request holds its address, so it must stay in scope for the call.
    int lanId = 1001;
    const QByteArray sign = signOf("1.00.000" + QByteArray::number(pdtType) + "1001");
    Buffers buf;
    ns1__getMobileAppSoftMaxVersion request;
    request.versionNo = buf("1.00.000");
    request.pdtType = &pdtType;
    request.lanId = &lanId;
    const QByteArray site = endpoint("/services/publicSoftService");
    CallContext call(60, Cc, sign);
    ns1__getMobileAppSoftMaxVersionResponse response;
    QCOMPARE(soap_call___ns1__getMobileAppSoftMaxVersion(call.context(), site.constData(), nullptr, &request, &response),
             0);
    QVERIFY(response.return_);
    QCOMPARE(text(response.return_->code), QByteArray("0"));
    const ns1__SoftMaxVersion *version = response.return_->SoftMaxVersion;
    // A missing application is reported by a null record under code "0", not by an error code.
    QCOMPARE(version != nullptr, found);
    if (found) {
        // forceUpgrade is a plain int. The version detail id is optional and is tested before
        // being read.
        QCOMPARE(version->forceUpgrade, 1);
        QCOMPARE(text(version->softDescription), QByteArray("phone app"));
        QVERIFY(version->versionDetailId);
        QCOMPARE(*version->versionDetailId, 9001);
        QCOMPARE(text(version->versionNo), QByteArray("2.3.0"));
    }
    const QString mismatch = checkLogged(lastLogged(), "getMobileAppSoftMaxVersion", Cc, sign);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// Members that share one buffer go out once with an id and then as href
// references; the stand-in reads each reference as the value it names.
void TestSoapStandin::sharedStorage()
{
    // A single writable buffer is shared by three members, so the library serializes it once and
    // refers to it elsewhere.
    char phone[] = "13700000000";
    ns1__UserFullDTO dto;
    dto.mobile = phone;
    dto.officePhone = phone;
    dto.city = phone;
    ns1__updateUserFull update;
    update.userFullDTO = &dto;
    const QByteArray sign = signOf(profileSignText(dto));
    // The three copies appear in element order: city, mobile, officePhone.
    QCOMPARE(profileSignText(dto), QByteArray("137000000001370000000013700000000"));
    const QByteArray site = endpoint("/services/userservice");
    {
        CallContext call(10, Cc, sign);
        ns1__updateUserFullResponse response;
        QCOMPARE(soap_call___ns1__updateUserFull(call.context(), site.constData(), nullptr, &update, &response), 0);
        QVERIFY(response.return_);
        QCOMPARE(text(response.return_->code), QByteArray("0"));
    }
    const QJsonObject entry = lastLogged();
    const QString mismatch = checkLogged(entry, "updateUserFull", Cc, sign);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // The first use, city, carries the id; mobile refers to it by href. On failure the whole body
    // is printed.
    QVERIFY2(entry.value("body").toString().contains("<city id=\"_3\">13700000000</city><mobile href=\"#_3\"/>"),
             qPrintable(entry.value("body").toString()));

    const QByteArray readSign = signOf(Cc);
    Buffers buf;
    ns1__getUserFull read;
    read.cc = buf(Cc);
    // Reading the profile back shows all three members stored with the shared value.
    CallContext call(10, Cc, readSign);
    ns1__getUserFullResponse response;
    QCOMPARE(soap_call___ns1__getUserFull(call.context(), site.constData(), nullptr, &read, &response), 0);
    QVERIFY(response.return_);
    QCOMPARE(text(response.return_->city), QByteArray(phone));
    QCOMPARE(text(response.return_->mobile), QByteArray(phone));
    QCOMPARE(text(response.return_->officePhone), QByteArray(phone));
}

// The body's ids are numbered apart from the header's: a text shared by the
// first two members of a signed request carries the id "_2", as the header's
// sign does, and its reference still names the body's text.
void TestSoapStandin::sharedStorageBesideHeaderIds()
{
    // The shared buffer holds the account number, so cc and productType carry the same text.
    char shared[] = "300100";
    ns1__getRegisteredProductsForJox request;
    request.cc = shared;
    request.productType = shared;
    // The sign covers both members: the account number twice.
    const QByteArray sign = signOf(Cc + Cc);
    const QByteArray site = endpoint("/services/productService");
    CallContext call(10, Cc, sign);
    ns1__getRegisteredProductsForJoxResponse response;
    QCOMPARE(soap_call___ns1__getRegisteredProductsForJox(call.context(), site.constData(), nullptr, &request, &response),
             0);
    QVERIFY(response.return_);
    QCOMPARE(text(response.return_->code), QByteArray("0"));
    // No product has that type, so the list is empty.
    QCOMPARE(response.return_->__sizeproductDTOs, 0);
    const QJsonObject entry = lastLogged();
    const QString mismatch = checkLogged(entry, "getRegisteredProductsForJox", Cc, sign);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // The body's shared text is numbered "_2".
    QVERIFY2(entry.value("body").toString().contains("<cc id=\"_2\">300100</cc><productType href=\"#_2\"/>"),
             qPrintable(entry.value("body").toString()));
}

void TestSoapStandin::header_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<HeaderForm>("form");
    QTest::addColumn<int>("result");

    // A rejected token: an empty body (6), for the profile update a fault
    // that is neither client nor server (12).
    for (const QString &op : SignedOperations) {
        // The expected result for each of the three rejected header forms.
        const int rejected = op == "updateUserFull" ? SOAP_FAULT : SOAP_NO_TAG;
        QTest::addRow("%s signed", qPrintable(op)) << op << HeaderForm::Signed << 0;
        QTest::addRow("%s bad sign", qPrintable(op)) << op << HeaderForm::BadSign << rejected;
        QTest::addRow("%s unknown cc", qPrintable(op)) << op << HeaderForm::UnknownCc << rejected;
        QTest::addRow("%s nil sign", qPrintable(op)) << op << HeaderForm::NilSign << rejected;
    }
}

void TestSoapStandin::header()
{
    QFETCH(QString, op);
    QFETCH(HeaderForm, form);
    QFETCH(int, result);

    // Built through callOperation, so every operation's request is formed the way the program
    // forms it, with a 10-second time-out.
    const Outcome out = callOperation(m_standin.baseUrl().toUtf8(), op, form, 10);
    QCOMPARE(out.result, result);
    if (result == 0) {
        QVERIFY(out.hasReturn);
        QCOMPARE(out.code, QByteArray("0"));
    }
    const QJsonObject entry = lastLogged();
    const QString mismatch = checkLogged(entry, op, out.cc, out.sign);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(entry.value("outcome").toString().startsWith("auth-rejected"), result != 0);
    if (form == HeaderForm::NilSign)
        QVERIFY(entry.value("body").toString().contains("<sign id=\"_2\" xsi:nil=\"true\"/>"));
}

void TestSoapStandin::faultModes_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("code");
    // Only the stall is to end by the client's time-out; nothing else may
    // come near its own.
    QTest::addColumn<int>("timeout");

    // In code mode the call succeeds and only the body's code changes.
    QTest::newRow("result code") << "queryLatestDiagSofts" << "code" << "606" << 0 << QByteArray("606") << Unhurried;
    QTest::newRow("login result code") << "userLogin" << "code" << "501" << 0 << QByteArray("501") << Unhurried;
    QTest::newRow("server fault") << "getUserFull" << "fault" << "" << int(SOAP_SVR_FAULT) << QByteArray() << Unhurried;
    QTest::newRow("client fault") << "registePermit" << "fault" << "SOAP-ENV:Client" << int(SOAP_CLI_FAULT)
                                  << QByteArray() << Unhurried;
    QTest::newRow("must-understand fault") << "getCityByPidAndLang" << "fault" << "SOAP-ENV:MustUnderstand"
                                           << int(SOAP_MUSTUNDERSTAND) << QByteArray() << Unhurried;
    QTest::newRow("version-mismatch fault") << "getProvinceByNidAndLang" << "fault" << "SOAP-ENV:VersionMismatch"
                                            << int(SOAP_VERSIONMISMATCH) << QByteArray() << Unhurried;
    QTest::newRow("other fault") << "updateUserFull" << "fault" << "ns1:InvalidToken" << int(SOAP_FAULT)
                                 << QByteArray() << Unhurried;
    // For an HTTP error status, the call's result is the status itself.
    QTest::newRow("status 404") << "getAllNationByLang" << "status" << "404" << 404 << QByteArray() << Unhurried;
    QTest::newRow("status 503") << "queryLatestPublicSofts" << "status" << "503" << 503 << QByteArray() << Unhurried;
    // A status of 500 with no SOAP body gives a tag mismatch, not the status.
    QTest::newRow("status 500, no SOAP") << "getMobileAppSoftMaxVersion" << "status" << "500"
                                         << int(SOAP_TAG_MISMATCH) << QByteArray() << Unhurried;
    // Silent for an hour: only the client's one-second time-out ends the call
    // before the test's own time-out does.
    QTest::newRow("stall") << "queryHistoryDiagSofts" << "stall" << "3600000" << int(SOAP_EOF) << QByteArray() << 1;
    // The value sets when the connection drops: at once here, or partway through the reply in the
    // next row. Both rows end in SOAP_EOF.
    QTest::newRow("dropped at once") << "sendBindingEail" << "drop" << "0" << int(SOAP_EOF) << QByteArray() << Unhurried;
    QTest::newRow("dropped in the reply") << "getRegisteredProductsForJox" << "drop" << "300" << int(SOAP_EOF)
                                          << QByteArray() << Unhurried;
    // A reply in a foreign namespace fails with a tag mismatch.
    QTest::newRow("foreign namespace") << "queryLatestDiagSofts" << "foreign" << "" << int(SOAP_TAG_MISMATCH)
                                       << QByteArray() << Unhurried;
}

// Each fault applies to one request; the next one is served as usual.
void TestSoapStandin::faultModes()
{
    QFETCH(QString, op);
    QFETCH(QString, mode);
    QFETCH(QString, value);
    QFETCH(int, result);
    QFETCH(QByteArray, code);
    QFETCH(int, timeout);

    // Armed for this operation alone before the call. The second call below checks that it was
    // used up.
    QVERIFY(m_standin.setFault(op, mode, value, 1));
    const QByteArray site = m_standin.baseUrl().toUtf8();
    // The stall row's one-second time-out ends the call; every other row is unhurried.
    const Outcome out = callOperation(site, op, HeaderForm::Signed, timeout);
    QCOMPARE(out.result, result);
    // When the call failed, code stays null, matching the table's empty QByteArray.
    QCOMPARE(out.code, code);

    const QJsonObject entry = lastLogged();
    const QString mismatch = checkLogged(entry, op, out.cc, out.sign);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(entry.value("fault").toObject().value("mode").toString(), mode);

    // The same request, sent again, must be served normally.
    const Outcome next = callOperation(site, op, HeaderForm::Signed, Unhurried);
    QCOMPARE(next.result, 0);
    QCOMPARE(next.code, QByteArray("0"));
}

// The sample catalogue of the demo serves the client as well.
void TestSoapStandin::demoCatalogue()
{
    StandinProcess demo;
    QVERIFY2(demo.start(StandinProcess::demoDataPath()), qPrintable(demo.errorString()));
    const QByteArray base = demo.baseUrl().toUtf8();
    QByteArray cc, token;
    {
        Buffers buf;
        ns1__userLogin request;
        request.loginKey = buf("demo");
        request.mobileAppVersion = buf("V1.0");
        request.password = buf(md5Hex("demo1234"));
        const QByteArray site = base + "/services/loginservice";
        CallContext call(60);
        ns1__userLoginResponse response;
        QCOMPARE(soap_call___ns1__userLogin(call.context(), site.constData(), nullptr, &request, &response), 0);
        QVERIFY(response.return_);
        QCOMPARE(text(response.return_->code), QByteArray("0"));
        cc = text(response.return_->cc);
        token = text(response.return_->token);
    }
    // Signed with the token that the demo login returned.
    const QByteArray sign = signOf(cc + "Tavro Jox", token);
    Buffers buf;
    ns1__getRegisteredProductsForJox request;
    request.cc = buf(cc);
    request.productType = buf("Tavro Jox");
    const QByteArray site = base + "/services/productService";
    CallContext call(10, cc, sign);
    ns1__getRegisteredProductsForJoxResponse response;
    QCOMPARE(soap_call___ns1__getRegisteredProductsForJox(call.context(), site.constData(), nullptr, &request, &response),
             0);
    QVERIFY(response.return_);
    QCOMPARE(text(response.return_->code), QByteArray("0"));
    // The demo account owns two devices of that type.
    QCOMPARE(response.return_->__sizeproductDTOs, 2);
}

// Builds main with a non-GUI application object. The included moc file supplies the Q_OBJECT code
// for the class defined in this file.
QTEST_GUILESS_MAIN(TestSoapStandin)
#include "tst_soapstandin.moc"
