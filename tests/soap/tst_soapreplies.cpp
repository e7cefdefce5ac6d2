// Reading the replies of TavroDiag's thirteen operations: every response
// kind from recorded replies, the polymorphic result, and the reading rules
// for children, texts, numbers, times, lists and the reply header.

#include "soapreplyserver.h"
#include "soaptestcontext.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

using namespace tavrows;

namespace {

// Credentials given to the contexts of every call except login and registration, whose tests build
// contexts without them.
const char *const CC = "100234";
const char *const SIGN = "0cc175b9c0f1b6a831c399e269772661";

// Maps a null text to "<null>", so that QCOMPARE tells a field the reader left null from one read
// as an empty text.
QByteArray text(const char *s)
{
    return s ? QByteArray(s) : QByteArray("<null>");
}

// A userLogin reply whose response element holds the given return element as it stands.
QByteArray loginReply(const QByteArray &returnElement)
{
    return replyEnvelope(responseElement("userLogin", returnElement));
}

// Every element name in the content gets the prefix (the content's texts
// hold no "<": they are escaped).
QByteArray prefixed(QByteArray content, const QByteArray &prefix)
{
    // Closing tags are first swapped for a byte the texts never hold, so the next replace does not
    // turn "</" into "<p:/". Example with prefix p: "<a>x</a><b/>" becomes "<a>x\x01a><b/>", then
    // "<p:a>x\x01a><p:b/>", then "<p:a>x</p:a><p:b/>".
    content.replace("</", "\x01");
    content.replace("<", "<" + prefix + ":");
    content.replace("\x01", "</" + prefix + ":");
    return content;
}

// A whole login record: serverSystemTime needs more than 32 bits and userName is not ASCII.
const char *const LoginFields = "<code>0</code><message>success</message><cc>100234</cc>"
                                "<serverSystemTime>1700000000123</serverSystemTime><token>tok</token>"
                                "<userName>张三</userName>";

// Three software records, each with fewer optional children than the one before: the second has no
// lanId or fileSize, the third no versionDetailId either.
const char *const SoftwareList = "<code>0</code><message>ok</message><tavroJoxSoftList>"
                                 "<tavroJoxSoft><softName>BENZ</softName><softId>17</softId><lanId>1002</lanId>"
                                 "<fileSize>1048576</fileSize><versionDetailId>4711</versionDetailId>"
                                 "<versionNo>V10.20</versionNo></tavroJoxSoft>"
                                 "<tavroJoxSoft><softName>BMW</softName><softId>18</softId>"
                                 "<versionDetailId>4712</versionDetailId><versionNo>V9.01</versionNo></tavroJoxSoft>"
                                 "<tavroJoxSoft><softName>AUDI</softName><softId>19</softId>"
                                 "<versionNo>V1.00</versionNo></tavroJoxSoft>"
                                 "</tavroJoxSoftList>";

// The service namespace, as TavroDiag's namespace table binds it to ns1.
QByteArray serviceNamespace()
{
    // The table ends at the row with a null id; a table without ns1 gives an empty array.
    for (const struct Namespace *entry = tavrodiag_namespaces; entry->id; ++entry) {
        if (!std::strcmp(entry->id, "ns1"))
            return entry->ns;
    }
    return QByteArray();
}

// The response of an operation in a web service's own style: the response
// element under the prefix "ns" of the service namespace, declarations on it.
QByteArray serviceResponse(const QByteArray &operation, const QByteArray &declarations, const QByteArray &content)
{
    // declarations follow the xmlns:ns attribute after one blank; when they are empty the start
    // tag just ends with a blank before ">", which XML allows.
    return "<ns:" + operation + "Response xmlns:ns=\"" + serviceNamespace() + "\" "
           + declarations + ">" + content + "</ns:" + operation + "Response>";
}

QByteArray productsReply(const QByteArray &resultContent)
{
    // The return element names its type, ProductDTOResult, and holds the given content as it
    // stands.
    return replyEnvelope(responseElement(
        "getRegisteredProductsForJox", "<return xsi:type=\"ns1:ProductDTOResult\">" + resultContent + "</return>"));
}

} // namespace

class TestSoapReplies : public QObject
{
    Q_OBJECT
private slots:
    // Sets the time zone once, before any test reads a time.
    void initTestCase();

    // Every response kind, from recorded replies.
    void login();
    void signUpAndBinding();
    void profile();
    void products();
    void softwareLists();
    void mobileVersion();
    void locationLists();

    void polymorphicResult_data();
    void polymorphicResult();

    void children();
    void prefixedLogin_data();
    void prefixedLogin();
    void prefixedSoftwareList_data();
    void prefixedSoftwareList();
    void prefixedProducts();
    void prefixedResultOfForeignType();
    void texts();
    void numbers_data();
    void numbers();
    void longs_data();
    void longs();
    void requiredInts_data();
    void requiredInts();
    void times_data();
    void times();
    void lists_data();
    void lists();
    void softwareHolder_data();
    void softwareHolder();
    void returnForms_data();
    void returnForms();
    void reference();
    void replyHeaders_data();
    void replyHeaders();
    void soap12Envelope();
    void callsInParallel();

private:
    // One server for the whole test object; playReply takes it with each reply played.
    SoapReplyServer m_server;
};

void TestSoapReplies::initTestCase()
{
    // A zone east of UTC, so that a time read as local differs from UTC.
    qputenv("TZ", "CST-8");
    // In a POSIX TZ the offset counts hours west, so "-8" is eight hours east; tzset makes the C
    // library read TZ again before any time is converted.
    tzset();
}

void TestSoapReplies::login()
{
    SoapTestContext context;
    ns1__userLoginResponse response;
    // playReply gives the call's result, so 0 is SOAP_OK; the reply played is a recorded one.
    QCOMPARE(playReply(m_server, context, recordedReply("userLogin.xml"), soap_call___ns1__userLogin, response), 0);
    QVERIFY(response.return_);
    QCOMPARE(text(response.return_->code), QByteArray("0"));
    QCOMPARE(text(response.return_->message), QByteArray("success"));
    QCOMPARE(text(response.return_->cc), QByteArray("100234"));
    QCOMPARE(text(response.return_->token), QByteArray("9f86d081884c7d659a2feaa0c55ad015"));
    QCOMPARE(text(response.return_->userName), QByteArray("张三"));
    QVERIFY(response.return_->serverSystemTime);
    QCOMPARE(*response.return_->serverSystemTime, Q_INT64_C(1700000000123)); // beyond 32 bits
    // The result was built in the context that read it, which its soap member points back to.
    QCOMPARE(response.return_->soap, context.soap());
}

void TestSoapReplies::signUpAndBinding()
{
    {
        // Registration runs on a context without credentials, like login.
        SoapTestContext context(20);
        ns1__registePermitResponse response;
        QCOMPARE(playReply(m_server, context, recordedReply("registePermit.xml"), soap_call___ns1__registePermit,
                           response),
                 0);
        QVERIFY(response.return_);
        QCOMPARE(text(response.return_->code), QByteArray("0"));
        QCOMPARE(text(response.return_->cc), QByteArray("100777"));
        // initPassword is read as a plain text like any other field.
        QCOMPARE(text(response.return_->initPassword), QByteArray("unused"));
    }
    {
        SoapTestContext context(10, CC, SIGN);
        ns1__sendBindingEailResponse response;
        QCOMPARE(playReply(m_server, context, recordedReply("sendBindingEail.xml"), soap_call___ns1__sendBindingEail,
                           response),
                 0);
        QVERIFY(response.return_);
        // The binding's result is declared as the base record; the base is what this recorded
        // reply builds.
        QCOMPARE(response.return_->soap_type(), long(SOAP_TYPE_tavrows_ns1__WSResult));
        QCOMPARE(text(response.return_->code), QByteArray("0"));
        QCOMPARE(text(response.return_->message), QByteArray("mail sent"));
    }
}

void TestSoapReplies::profile()
{
    {
        SoapTestContext context(10, CC, SIGN);
        ns1__getUserFullResponse response;
        QCOMPARE(playReply(m_server, context, recordedReply("getUserFull.xml"), soap_call___ns1__getUserFull, response),
                 0);
        const ns1__GetUserFullResult *r = response.return_;
        QVERIFY(r);
        QCOMPARE(text(r->code), QByteArray("0"));
        // An empty element gives an empty text, not null.
        QCOMPARE(text(r->message), QByteArray(""));
        QCOMPARE(text(r->address), QByteArray("1 Road"));
        QCOMPARE(text(r->city), QByteArray("深圳"));
        QCOMPARE(text(r->country), QByteArray("中国"));
        QCOMPARE(text(r->province), QByteArray("广东"));
        QCOMPARE(text(r->zipCode), QByteArray("518000"));
        QCOMPARE(text(r->userName), QByteArray("zhangsan"));
        QVERIFY(r->birthday && r->lastLoginTime && r->updatePwdTime);
        QCOMPARE(qint64(*r->birthday), Q_INT64_C(631152000));      // 1990-01-01T00:00:00Z
        QCOMPARE(qint64(*r->lastLoginTime), Q_INT64_C(1700000000)); // 2023-11-14T22:13:20Z
        QCOMPARE(qint64(*r->updatePwdTime), Q_INT64_C(1582977600));
        // These optional ints are pointers, all present in this reply.
        QVERIFY(r->sex && r->userId && r->userTypeId && r->isBindEmail);
        QCOMPARE(*r->sex, 1);
        QCOMPARE(*r->userId, 12);
        QCOMPARE(*r->userTypeId, 2);
        QCOMPARE(*r->isBindEmail, 1);
        // No child is left unknown, so nothing is kept as literal XML.
        QVERIFY(!r->__item);
    }
    {
        SoapTestContext context(10, CC, SIGN);
        ns1__updateUserFullResponse response;
        QCOMPARE(playReply(m_server, context, recordedReply("updateUserFull.xml"), soap_call___ns1__updateUserFull,
                           response),
                 0);
        QVERIFY(response.return_);
        QCOMPARE(text(response.return_->code), QByteArray("0"));
        QCOMPARE(text(response.return_->message), QByteArray("saved"));
    }
}

void TestSoapReplies::products()
{
    SoapTestContext context(10, CC, SIGN);
    ns1__getRegisteredProductsForJoxResponse response;
    QCOMPARE(playReply(m_server, context, recordedReply("getRegisteredProductsForJox.xml"),
                       soap_call___ns1__getRegisteredProductsForJox, response),
             0);
    const ns1__ProductDTOResult *r = response.return_;
    QVERIFY(r);
    QCOMPARE(text(r->code), QByteArray("0"));
    // Three records, in the reply's order.
    QCOMPARE(r->__sizeproductDTOs, 3);
    QCOMPARE(text(r->productDTOs[0]->serialNo), QByteArray("986512340001"));
    QCOMPARE(text(r->productDTOs[0]->productConfigName), QByteArray("Standard"));
    QCOMPARE(*r->productDTOs[0]->pdtState, 1);
    // Children in another order read the same.
    QCOMPARE(text(r->productDTOs[1]->serialNo), QByteArray("986512340002"));
    QCOMPARE(text(r->productDTOs[1]->venderName), QByteArray("Tavro"));
    QCOMPARE(*r->productDTOs[1]->pdtState, 2);
    QCOMPARE(text(r->productDTOs[2]->serialNo), QByteArray("986512340003"));
    // Children the third record lacks stay null.
    QVERIFY(!r->productDTOs[2]->pdtState);
    QVERIFY(!r->productDTOs[2]->venderName);
}

void TestSoapReplies::softwareLists()
{
    {
        SoapTestContext context(60, CC, SIGN);
        ns1__queryLatestDiagSoftsResponse response;
        QCOMPARE(playReply(m_server, context, recordedReply("queryLatestDiagSofts.xml"),
                           soap_call___ns1__queryLatestDiagSofts, response),
                 0);
        QVERIFY(response.return_ && response.return_->tavroJoxSoftList);
        QCOMPARE(text(response.return_->code), QByteArray("0"));
        const _ns1__TavroJoxSoftListResult_tavroJoxSoftList *list = response.return_->tavroJoxSoftList;
        // The recorded reply holds two records.
        QCOMPARE(list->__sizetavroJoxSoft, 2);
        const ns1__TavroJoxSoft *s = list->tavroJoxSoft[0];
        QCOMPARE(text(s->diagVehicleType), QByteArray("Car"));
        // fileSize and purchased are pointers, dereferenced; lanId, softId and versionDetailId are
        // plain ints compared directly.
        QCOMPARE(*s->fileSize, 1048576);
        QCOMPARE(text(s->freeUseEndTime), QByteArray("2030-01-01"));
        QCOMPARE(s->lanId, 1002);
        QCOMPARE(*s->purchased, 1);
        QCOMPARE(text(s->serverCurrentTime), QByteArray("2024-01-01 10:00:00"));
        QCOMPARE(text(s->softApplicableArea), QByteArray("China"));
        QCOMPARE(text(s->softExplain), QByteArray("Fixes & more"));
        QCOMPARE(s->softId, 17);
        QCOMPARE(text(s->softName), QByteArray("BENZ"));
        QCOMPARE(text(s->softPackageID), QByteArray("DIAG_BENZ"));
        QCOMPARE(text(s->softUpdateTime), QByteArray("2024-01-01"));
        QCOMPARE(s->versionDetailId, 4711);
        QCOMPARE(text(s->versionNo), QByteArray("V10.20"));
        const ns1__TavroJoxSoft *t = list->tavroJoxSoft[1];
        QCOMPARE(text(t->softName), QByteArray("BMW"));
        QCOMPARE(t->softId, 18);
        QCOMPARE(t->versionDetailId, 4712);
        // The second record lacks these optional children, so they stay null.
        QVERIFY(!t->softExplain && !t->fileSize);
    }
    {
        SoapTestContext context(10, CC, SIGN);
        ns1__queryHistoryDiagSoftsResponse response;
        QCOMPARE(playReply(m_server, context, recordedReply("queryHistoryDiagSofts.xml"),
                           soap_call___ns1__queryHistoryDiagSofts, response),
                 0);
        QVERIFY(response.return_ && response.return_->tavroJoxSoftList);
        QCOMPARE(response.return_->tavroJoxSoftList->__sizetavroJoxSoft, 2);
        QCOMPARE(text(response.return_->tavroJoxSoftList->tavroJoxSoft[1]->versionNo), QByteArray("V10.00"));
        QCOMPARE(response.return_->tavroJoxSoftList->tavroJoxSoft[1]->versionDetailId, 4690);
    }
    {
        SoapTestContext context(60, CC, SIGN);
        ns1__queryLatestPublicSoftsResponse response;
        QCOMPARE(playReply(m_server, context, recordedReply("queryLatestPublicSofts.xml"),
                           soap_call___ns1__queryLatestPublicSofts, response),
                 0);
        QVERIFY(response.return_ && response.return_->tavroJoxSoftList);
        QCOMPARE(response.return_->tavroJoxSoftList->__sizetavroJoxSoft, 2);
        QCOMPARE(text(response.return_->tavroJoxSoftList->tavroJoxSoft[0]->softPackageID),
                 QByteArray("PUB_Tool_Setup"));
        QCOMPARE(text(response.return_->tavroJoxSoftList->tavroJoxSoft[1]->softExplain),
                 QByteArray("Device firmware"));
    }
}

void TestSoapReplies::mobileVersion()
{
    SoapTestContext context(60, CC, SIGN);
    ns1__getMobileAppSoftMaxVersionResponse response;
    QCOMPARE(playReply(m_server, context, recordedReply("getMobileAppSoftMaxVersion.xml"),
                       soap_call___ns1__getMobileAppSoftMaxVersion, response),
             0);
    QVERIFY(response.return_ && response.return_->SoftMaxVersion);
    const ns1__SoftMaxVersion *v = response.return_->SoftMaxVersion;
    // forceUpgrade is a plain int and versionDetailId a pointer.
    QCOMPARE(v->forceUpgrade, 1);
    QCOMPARE(text(v->softDescription), QByteArray("New app"));
    QCOMPARE(*v->versionDetailId, 88);
    QCOMPARE(text(v->versionNo), QByteArray("1.02.003"));
}

void TestSoapReplies::locationLists()
{
    {
        SoapTestContext context(10, CC, SIGN);
        ns1__getAllNationByLangResponse response;
        QCOMPARE(playReply(m_server, context, recordedReply("getAllNationByLang.xml"),
                           soap_call___ns1__getAllNationByLang, response),
                 0);
        QVERIFY(response.return_);
        // Nation, province and city lists are repeated directly in the result, each counted by its
        // __size member.
        QCOMPARE(response.return_->__sizenationList, 3);
        QCOMPARE(text(response.return_->nationList[0]->nname), QByteArray("中国"));
        QCOMPARE(text(response.return_->nationList[2]->ncode), QByteArray("1"));
    }
    {
        SoapTestContext context(10, CC, SIGN);
        ns1__getProvinceByNidAndLangResponse response;
        QCOMPARE(playReply(m_server, context, recordedReply("getProvinceByNidAndLang.xml"),
                           soap_call___ns1__getProvinceByNidAndLang, response),
                 0);
        QVERIFY(response.return_);
        QCOMPARE(response.return_->__sizeprovinceList, 2);
        QCOMPARE(text(response.return_->provinceList[1]->pcode), QByteArray("11"));
        QCOMPARE(text(response.return_->provinceList[1]->pname), QByteArray("北京"));
    }
    {
        SoapTestContext context(10, CC, SIGN);
        ns1__getCityByPidAndLangResponse response;
        QCOMPARE(playReply(m_server, context, recordedReply("getCityByPidAndLang.xml"),
                           soap_call___ns1__getCityByPidAndLang, response),
                 0);
        QVERIFY(response.return_);
        QCOMPARE(response.return_->__sizecityList, 2);
        QCOMPARE(text(response.return_->cityList[0]->ccode), QByteArray("4403"));
        QCOMPARE(text(response.return_->cityList[0]->cname), QByteArray("深圳"));
    }
}

void TestSoapReplies::polymorphicResult_data()
{
    // Columns: the return element and the soap_type of the record that must be built from it.
    QTest::addColumn<QByteArray>("returnElement");
    QTest::addColumn<long>("type");

    const QByteArray fields = "<code>0</code><message>m</message><cc>100234</cc><token>tok</token>";
    QTest::newRow("LoginResult") << "<return xsi:type=\"ns1:LoginResult\">" + fields + "</return>"
                                 << long(SOAP_TYPE_tavrows_ns1__LoginResult);
    // The same namespace under another prefix: the type is matched by its namespace, not its
    // prefix.
    QTest::newRow("prefix of its own")
        << "<return xmlns:p=\"http://www.tavrodiag.example\" xsi:type=\"p:LoginResult\">" + fields + "</return>"
        << long(SOAP_TYPE_tavrows_ns1__LoginResult);
    QTest::newRow("GetNationListResult")
        << QByteArray("<return xsi:type=\"ns1:GetNationListResult\"><code>0</code><nationList><ncode>86</ncode>"
                      "</nationList></return>")
        << long(SOAP_TYPE_tavrows_ns1__GetNationListResult);
    // The base record is built when no type is named, when the named type is unknown, when it is
    // not one of the result records, or when it has the right local name in another namespace.
    QTest::newRow("no type") << "<return>" + fields + "</return>" << long(SOAP_TYPE_tavrows_ns1__WSResult);
    QTest::newRow("unknown type") << "<return xsi:type=\"ns1:NoSuchResult\">" + fields + "</return>"
                                  << long(SOAP_TYPE_tavrows_ns1__WSResult);
    QTest::newRow("not a result") << "<return xsi:type=\"ns1:ProductDTO\">" + fields + "</return>"
                                  << long(SOAP_TYPE_tavrows_ns1__WSResult);
    QTest::newRow("foreign namespace")
        << "<return xmlns:f=\"urn:foreign\" xsi:type=\"f:LoginResult\">" + fields + "</return>"
        << long(SOAP_TYPE_tavrows_ns1__WSResult);
}

// The result of the binding and the profile update is declared as the base;
// its xsi:type picks the record that is built.
void TestSoapReplies::polymorphicResult()
{
    QFETCH(QByteArray, returnElement);
    QFETCH(long, type);

    SoapTestContext context(10, CC, SIGN);
    ns1__updateUserFullResponse response;
    QCOMPARE(playReply(m_server, context, replyEnvelope(responseElement("updateUserFull", returnElement)),
                       soap_call___ns1__updateUserFull, response),
             0);
    QVERIFY(response.return_);
    QCOMPARE(response.return_->soap_type(), type);
    QCOMPARE(text(response.return_->code), QByteArray("0"));
    // Each derived record is checked through dynamic_cast, which only succeeds when the built
    // object really is of that class.
    if (type == SOAP_TYPE_tavrows_ns1__LoginResult) {
        auto *login = dynamic_cast<ns1__LoginResult *>(response.return_);
        QVERIFY(login);
        QCOMPARE(text(login->cc), QByteArray("100234"));
        QCOMPARE(text(login->token), QByteArray("tok"));
    } else if (type == SOAP_TYPE_tavrows_ns1__GetNationListResult) {
        auto *nations = dynamic_cast<ns1__GetNationListResult *>(response.return_);
        QVERIFY(nations);
        QCOMPARE(nations->__sizenationList, 1);
    } else {
        // The base keeps what it does not know as literal XML.
        QCOMPARE(text(response.return_->message), QByteArray("m"));
        // Of the two children the base does not know, only the first, cc, is kept; token is
        // skipped.
        QCOMPARE(text(response.return_->__item), QByteArray("<cc>100234</cc>"));
    }
}

// Children in any order and in any namespace; the first stray child (or a
// repeated one) is kept as literal XML, later ones are skipped.
void TestSoapReplies::children()
{
    // Trace: the first token is read; extra is the first stray, kept whole with its attribute and
    // child; cc fills its field though it sits in a namespace of its own; the second token repeats
    // a field and more is a later stray, so both are skipped; code is read though it comes last;
    // userName never comes and stays null.
    SoapTestContext context;
    ns1__userLoginResponse response;
    const QByteArray reply = loginReply(
        "<return><token>first</token><extra a=\"1\"><in>x</in></extra><cc xmlns=\"urn:anything\">100234</cc>"
        "<token>second</token><more/><code>0</code></return>");
    QCOMPARE(playReply(m_server, context, reply, soap_call___ns1__userLogin, response), 0);
    QVERIFY(response.return_);
    QCOMPARE(text(response.return_->code), QByteArray("0"));
    QCOMPARE(text(response.return_->cc), QByteArray("100234"));
    QCOMPARE(text(response.return_->token), QByteArray("first"));
    QCOMPARE(text(response.return_->__item), QByteArray("<extra a=\"1\"><in>x</in></extra>"));
    QVERIFY(!response.return_->userName);
}

// A child named without a prefix in the message takes an element of that
// local name whatever prefix or namespace it carries; strays keep theirs.
void TestSoapReplies::prefixedLogin_data()
{
    // Columns: the whole reply, the call's result, and the text expected in __item ("<null>" when
    // nothing is kept).
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("item");

    const QByteArray fields(LoginFields);
    // A model namespace of its own, other than the service namespace.
    const QByteArray ax21 = "xmlns:ax21=\"http://model.tavrodiag.example/xsd\"";
    QTest::newRow("ns1 prefix")
        << replyEnvelope(responseElement("userLogin", prefixed("<return>" + fields + "</return>", "ns1"))) << 0
        << QByteArray("<null>");
    // The ax21 prefix is declared on the response element and names the result's type as well as
    // every field.
    QTest::newRow("ax21 prefix, namespace of its own")
        << replyEnvelope(serviceResponse("userLogin", ax21,
                                         "<ns:return xsi:type=\"ax21:LoginResult\">" + prefixed(fields, "ax21")
                                             + "</ns:return>"))
        << 0 << QByteArray("<null>");
    // The same, with ax21 declared on the return element itself.
    QTest::newRow("ax21 declared on the record")
        << replyEnvelope(serviceResponse("userLogin", QByteArray(),
                                         "<ns:return " + ax21 + " xsi:type=\"ax21:LoginResult\">"
                                             + prefixed(fields, "ax21") + "</ns:return>"))
        << 0 << QByteArray("<null>");
    // Every field under its own prefix or none, two of them in a namespace unrelated to the
    // service.
    QTest::newRow("prefix per child")
        << replyEnvelope(serviceResponse(
               "userLogin", ax21 + " xmlns:q=\"urn:q\"",
               "<ns:return><ax21:code>0</ax21:code><message>success</message><q:cc>100234</q:cc>"
               "<ns:serverSystemTime>1700000000123</ns:serverSystemTime><ax21:token>tok</ax21:token>"
               "<q:userName>张三</q:userName></ns:return>"))
        << 0 << QByteArray("<null>");
    // Children in a default namespace, declared on the return element here and inherited from the
    // response element in the next row.
    QTest::newRow("default namespace on the children")
        << replyEnvelope(responseElement("userLogin", "<return xmlns=\"http://model.tavrodiag.example/xsd\">" + fields
                                                          + "</return>"))
        << 0 << QByteArray("<null>");
    QTest::newRow("default namespace from the response element")
        << replyEnvelope("<userLoginResponse xmlns=\"" + serviceNamespace() + "\"><return>"
                         + fields + "</return></userLoginResponse>")
        << 0 << QByteArray("<null>");
    // Trace: newField is the first stray and is kept whole with its prefix and attribute; other is
    // a later stray and is skipped; the repeated code is skipped too, so code stays 0.
    QTest::newRow("prefixed strays kept and skipped")
        << replyEnvelope(serviceResponse("userLogin", ax21,
                                         "<ns:return>" + prefixed(fields, "ax21")
                                             + "<ax21:newField a=\"1\">x</ax21:newField><ax21:other>y</ax21:other>"
                                               "<ax21:code>1</ax21:code></ns:return>"))
        << 0 << QByteArray("<ax21:newField a=\"1\">x</ax21:newField>");
    // A header element without mustUnderstand does not stop the call.
    QTest::newRow("with a reply header")
        << replyEnvelope(responseElement("userLogin", prefixed("<return>" + fields + "</return>", "ns1")),
                         "<soap:Header><a:x xmlns:a=\"urn:a\"><a:code>-1</a:code></a:x></soap:Header>")
        << 0 << QByteArray("<null>");
    // The same element marked mustUnderstand fails the call, and the fields are not checked.
    QTest::newRow("must-understand reply header")
        << replyEnvelope(responseElement("userLogin", prefixed("<return>" + fields + "</return>", "ns1")),
                         "<soap:Header><a:x xmlns:a=\"urn:a\" soap:mustUnderstand=\"1\">1</a:x></soap:Header>")
        << int(SOAP_MUSTUNDERSTAND) << QByteArray();
    // Matching by local name holds for the children only: a response element in another namespace
    // fails the call, whether prefixed or under a default namespace.
    QTest::newRow("response in a foreign namespace")
        << replyEnvelope("<m:userLoginResponse xmlns:m=\"http://elsewhere.example\">"
                         + prefixed("<return>" + fields + "</return>", "m") + "</m:userLoginResponse>")
        << int(SOAP_TAG_MISMATCH) << QByteArray();
    QTest::newRow("response in a foreign default namespace")
        << replyEnvelope("<userLoginResponse xmlns=\"http://elsewhere.example\"><return>" + fields
                         + "</return></userLoginResponse>")
        << int(SOAP_TAG_MISMATCH) << QByteArray();
    // prefixed turns soap:extra into ns1:soap:extra; the replace restores soap:extra, a stray
    // under the envelope's prefix, which fails the call instead of being kept.
    QTest::newRow("prefixed stray in the envelope namespace")
        << replyEnvelope(responseElement("userLogin", prefixed("<return>" + fields + "<soap:extra/></return>", "ns1")
                                                          .replace("ns1:soap:", "soap:")))
        << int(SOAP_TAG_MISMATCH) << QByteArray();
}

void TestSoapReplies::prefixedLogin()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, result);
    QFETCH(QByteArray, item);

    SoapTestContext context;
    ns1__userLoginResponse response;
    QCOMPARE(playReply(m_server, context, reply, soap_call___ns1__userLogin, response), result);
    // Rows that expect a failure stop here, before the fields are checked.
    if (result)
        return;
    const ns1__LoginResult *r = response.return_;
    QVERIFY(r);
    QCOMPARE(text(r->code), QByteArray("0"));
    QCOMPARE(text(r->message), QByteArray("success"));
    QCOMPARE(text(r->cc), QByteArray("100234"));
    QCOMPARE(text(r->token), QByteArray("tok"));
    QCOMPARE(text(r->userName), QByteArray("张三"));
    QVERIFY(r->serverSystemTime);
    QCOMPARE(*r->serverSystemTime, Q_INT64_C(1700000000123));
    // text turns a null __item into "<null>", the value of the rows without a stray.
    QCOMPARE(text(r->__item), item);
}

void TestSoapReplies::prefixedSoftwareList_data()
{
    QTest::addColumn<QByteArray>("reply");

    const QByteArray list(SoftwareList);
    const QByteArray ax21 = "xmlns:ax21=\"http://model.tavrodiag.example/xsd\"";
    // The same list under the ns1 prefix, under ax21 with a named type, in a default namespace,
    // and with records and fields under different prefixes.
    QTest::newRow("ns1 prefix") << replyEnvelope(
        responseElement("queryLatestDiagSofts", prefixed("<return>" + list + "</return>", "ns1")));
    QTest::newRow("ax21 prefix") << replyEnvelope(serviceResponse(
        "queryLatestDiagSofts", ax21,
        "<ns:return xsi:type=\"ax21:TavroJoxSoftListResult\">" + prefixed(list, "ax21") + "</ns:return>"));
    QTest::newRow("default namespace") << replyEnvelope(responseElement(
        "queryLatestDiagSofts", "<return xmlns=\"http://model.tavrodiag.example/xsd\">" + list + "</return>"));
    // Records go under ns, the service namespace declared by serviceResponse, while their fields
    // stay under ax21.
    QByteArray mixed = prefixed(list, "ax21");
    mixed.replace("<ax21:tavroJoxSoft>", "<ns:tavroJoxSoft>").replace("</ax21:tavroJoxSoft>", "</ns:tavroJoxSoft>");
    QTest::newRow("records and fields under different prefixes")
        << replyEnvelope(serviceResponse("queryLatestDiagSofts", ax21, "<ns:return>" + mixed + "</ns:return>"));
}

void TestSoapReplies::prefixedSoftwareList()
{
    QFETCH(QByteArray, reply);

    SoapTestContext context(60, CC, SIGN);
    ns1__queryLatestDiagSoftsResponse response;
    QCOMPARE(playReply(m_server, context, reply, soap_call___ns1__queryLatestDiagSofts, response), 0);
    QVERIFY(response.return_ && response.return_->tavroJoxSoftList);
    QCOMPARE(text(response.return_->code), QByteArray("0"));
    QCOMPARE(text(response.return_->message), QByteArray("ok"));
    const _ns1__TavroJoxSoftListResult_tavroJoxSoftList *list = response.return_->tavroJoxSoftList;
    // All three records are read whatever the prefixes.
    QCOMPARE(list->__sizetavroJoxSoft, 3);
    QCOMPARE(text(list->tavroJoxSoft[0]->softName), QByteArray("BENZ"));
    QCOMPARE(list->tavroJoxSoft[0]->softId, 17);
    QCOMPARE(list->tavroJoxSoft[0]->lanId, 1002);
    QVERIFY(list->tavroJoxSoft[0]->fileSize);
    QCOMPARE(*list->tavroJoxSoft[0]->fileSize, 1048576);
    QCOMPARE(list->tavroJoxSoft[0]->versionDetailId, 4711);
    QCOMPARE(text(list->tavroJoxSoft[0]->versionNo), QByteArray("V10.20"));
    QCOMPARE(text(list->tavroJoxSoft[1]->softName), QByteArray("BMW"));
    QCOMPARE(list->tavroJoxSoft[1]->versionDetailId, 4712);
    QCOMPARE(text(list->tavroJoxSoft[2]->softName), QByteArray("AUDI"));
    QCOMPARE(list->tavroJoxSoft[2]->softId, 19);
    QCOMPARE(text(list->tavroJoxSoft[2]->versionNo), QByteArray("V1.00"));
    // The last record holds no stray, so nothing is kept.
    QVERIFY(!list->tavroJoxSoft[2]->__item);
}

// A list repeated straight in the result record.
void TestSoapReplies::prefixedProducts()
{
    SoapTestContext context(10, CC, SIGN);
    ns1__getRegisteredProductsForJoxResponse response;
    // The two productDTOs entries are split by message; both land in the one array, in their
    // order.
    const QByteArray content = "<code>0</code><productDTOs><serialNo>A</serialNo><pdtState>1</pdtState></productDTOs>"
                               "<message>m</message><productDTOs><serialNo>B</serialNo></productDTOs>";
    const QByteArray reply = replyEnvelope(serviceResponse(
        "getRegisteredProductsForJox", "xmlns:ax21=\"http://model.tavrodiag.example/xsd\"",
        "<ns:return xsi:type=\"ax21:ProductDTOResult\">" + prefixed(content, "ax21") + "</ns:return>"));
    QCOMPARE(playReply(m_server, context, reply, soap_call___ns1__getRegisteredProductsForJox, response), 0);
    QVERIFY(response.return_);
    QCOMPARE(text(response.return_->code), QByteArray("0"));
    QCOMPARE(text(response.return_->message), QByteArray("m"));
    QCOMPARE(response.return_->__sizeproductDTOs, 2);
    QCOMPARE(text(response.return_->productDTOs[0]->serialNo), QByteArray("A"));
    QVERIFY(response.return_->productDTOs[0]->pdtState);
    QCOMPARE(*response.return_->productDTOs[0]->pdtState, 1);
    QCOMPARE(text(response.return_->productDTOs[1]->serialNo), QByteArray("B"));
}

// Element names go by local name, the type named by xsi:type still by its
// namespace: a result type of another namespace builds the base record,
// which reads its own fields and keeps the first other one whole.
void TestSoapReplies::prefixedResultOfForeignType()
{
    SoapTestContext context(10, CC, SIGN);
    ns1__updateUserFullResponse response;
    const QByteArray reply = replyEnvelope(serviceResponse(
        "updateUserFull", "xmlns:f=\"urn:foreign\"",
        "<ns:return xsi:type=\"f:LoginResult\">"
            + prefixed("<code>0</code><message>m</message><cc>100234</cc><token>tok</token>", "f") + "</ns:return>"));
    QCOMPARE(playReply(m_server, context, reply, soap_call___ns1__updateUserFull, response), 0);
    QVERIFY(response.return_);
    // f:LoginResult is not matched, so the base record is built.
    QCOMPARE(response.return_->soap_type(), long(SOAP_TYPE_tavrows_ns1__WSResult));
    QCOMPARE(text(response.return_->code), QByteArray("0"));
    QCOMPARE(text(response.return_->message), QByteArray("m"));
    // cc is the first child the base does not know and is kept with its f prefix; token, the
    // second, is skipped.
    QCOMPARE(text(response.return_->__item), QByteArray("<f:cc>100234</f:cc>"));
}

void TestSoapReplies::texts()
{
    SoapTestContext context;
    ns1__userLoginResponse response;
    // An empty code and a self-closing message must read as empty texts and a nil cc as null;
    // token mixes entity and character references, a CDATA section and blanks.
    const QByteArray reply = loginReply(
        "<return><code></code><message/><cc xsi:nil=\"true\"/>"
        "<token>&lt;a&gt; &amp; &quot;b&quot; &apos;c&apos; &#x4E2D;&#25991; <![CDATA[<raw>&amp;]]>\t end </token>"
        "<userName>用户名</userName></return>");
    QCOMPARE(playReply(m_server, context, reply, soap_call___ns1__userLogin, response), 0);
    QVERIFY(response.return_);
    QVERIFY(response.return_->code);
    QCOMPARE(text(response.return_->code), QByteArray(""));
    QVERIFY(response.return_->message);
    QCOMPARE(text(response.return_->message), QByteArray(""));
    QVERIFY(!response.return_->cc);
    // References are resolved, hex and decimal character references to UTF-8, CDATA kept as
    // written including its &amp;, and the tab and the blanks at both ends kept.
    QCOMPARE(text(response.return_->token), QByteArray("<a> & \"b\" 'c' 中文 <raw>&amp;\t end "));
    QCOMPARE(text(response.return_->userName), QByteArray("用户名"));
}

void TestSoapReplies::numbers_data()
{
    // Rows that fail leave value empty, as it is never checked.
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("value"); // "null", or the number

    // An optional int (the device's state).
    QTest::newRow("int") << QByteArray("<pdtState>42</pdtState>") << 0 << "42";
    QTest::newRow("int with blanks") << QByteArray("<pdtState> 7 </pdtState>") << 0 << "7";
    // The lowest int is accepted; one past the highest, in the row "int too large", is not.
    QTest::newRow("int negative") << QByteArray("<pdtState>-2147483648</pdtState>") << 0 << "-2147483648";
    QTest::newRow("int nil") << QByteArray("<pdtState xsi:nil=\"true\"/>") << 0 << "null";
    // An xsd:short is accepted where an int is declared, unlike an xsd:string two rows on.
    QTest::newRow("int short type") << QByteArray("<pdtState xsi:type=\"xsd:short\">3</pdtState>") << 0 << "3";
    // Unlike the long read in longs, trailing text fails an int.
    QTest::newRow("int trailing text") << QByteArray("<pdtState>7a</pdtState>") << SOAP_TYPE << "";
    QTest::newRow("int not a number") << QByteArray("<pdtState>abc</pdtState>") << SOAP_TYPE << "";
    QTest::newRow("int too large") << QByteArray("<pdtState>2147483648</pdtState>") << SOAP_TYPE << "";
    QTest::newRow("int empty") << QByteArray("<pdtState></pdtState>") << SOAP_TYPE << "";
    QTest::newRow("int string type") << QByteArray("<pdtState xsi:type=\"xsd:string\">3</pdtState>") << SOAP_TYPE
                                     << "";
}

void TestSoapReplies::numbers()
{
    QFETCH(QByteArray, element);
    QFETCH(int, result);
    QFETCH(QString, value);

    SoapTestContext context(10, CC, SIGN);
    ns1__getRegisteredProductsForJoxResponse response;
    // The tested element sits with a serialNo in one product record.
    const QByteArray reply = productsReply("<code>0</code><productDTOs>" + element
                                           + "<serialNo>SN1</serialNo></productDTOs>");
    QCOMPARE(playReply(m_server, context, reply, soap_call___ns1__getRegisteredProductsForJox, response), result);
    if (result)
        return;
    QVERIFY(response.return_ && response.return_->__sizeproductDTOs == 1);
    const int *state = response.return_->productDTOs[0]->pdtState;
    QCOMPARE(state ? QString::number(*state) : QString("null"), value);
}

void TestSoapReplies::longs_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<int>("result");
    QTest::addColumn<qint64>("value");

    QTest::newRow("beyond 32 bits") << QByteArray("<serverSystemTime>-9000000000</serverSystemTime>") << 0
                                    << Q_INT64_C(-9000000000);
    // The long reader takes the leading digits after blanks: " 12abc" reads as 12, where an int
    // with trailing text fails.
    QTest::newRow("trailing text") << QByteArray("<serverSystemTime> 12abc</serverSystemTime>") << 0
                                   << Q_INT64_C(12);
    QTest::newRow("int type") << QByteArray("<serverSystemTime xsi:type=\"xsd:int\">5</serverSystemTime>") << 0
                              << Q_INT64_C(5);
    // With no digits, with no text or typed as a string, the long fails the call.
    QTest::newRow("no digits") << QByteArray("<serverSystemTime>abc</serverSystemTime>") << SOAP_TYPE
                               << Q_INT64_C(0);
    QTest::newRow("empty") << QByteArray("<serverSystemTime/>") << SOAP_TYPE << Q_INT64_C(0);
    QTest::newRow("string type") << QByteArray("<serverSystemTime xsi:type=\"xsd:string\">5</serverSystemTime>")
                                 << SOAP_TYPE << Q_INT64_C(0);
}

void TestSoapReplies::longs()
{
    QFETCH(QByteArray, element);
    QFETCH(int, result);
    QFETCH(qint64, value);

    SoapTestContext context;
    ns1__userLoginResponse response;
    QCOMPARE(playReply(m_server, context, loginReply("<return><code>0</code>" + element + "</return>"),
                       soap_call___ns1__userLogin, response),
             result);
    if (result)
        return;
    QVERIFY(response.return_ && response.return_->serverSystemTime);
    QCOMPARE(qint64(*response.return_->serverSystemTime), value);
}

void TestSoapReplies::requiredInts_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("value");

    // lanId is a plain int: a missing one stays 0 with success, while an empty or nil one cannot
    // be held and fails the call.
    QTest::newRow("present") << QByteArray("<lanId>1002</lanId>") << 0 << 1002;
    QTest::newRow("missing") << QByteArray() << 0 << 0;
    QTest::newRow("empty") << QByteArray("<lanId></lanId>") << SOAP_TYPE << 0;
    QTest::newRow("nil") << QByteArray("<lanId xsi:nil=\"true\"/>") << SOAP_TYPE << 0;
}

void TestSoapReplies::requiredInts()
{
    QFETCH(QByteArray, element);
    QFETCH(int, result);
    QFETCH(int, value);

    SoapTestContext context(60, CC, SIGN);
    ns1__queryLatestDiagSoftsResponse response;
    const QByteArray reply = replyEnvelope(responseElement(
        "queryLatestDiagSofts", "<return><code>0</code><tavroJoxSoftList><tavroJoxSoft><softId>17</softId>" + element
                                    + "</tavroJoxSoft></tavroJoxSoftList></return>"));
    QCOMPARE(playReply(m_server, context, reply, soap_call___ns1__queryLatestDiagSofts, response), result);
    if (result)
        return;
    QVERIFY(response.return_ && response.return_->tavroJoxSoftList);
    QCOMPARE(response.return_->tavroJoxSoftList->__sizetavroJoxSoft, 1);
    QCOMPARE(response.return_->tavroJoxSoftList->tavroJoxSoft[0]->lanId, value);
    QCOMPARE(response.return_->tavroJoxSoftList->tavroJoxSoft[0]->softId, 17);
}

void TestSoapReplies::times_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("result");
    QTest::addColumn<qint64>("seconds");

    // Every row that succeeds names the same instant, 1700000000 seconds. "+08:00": 06:13:20 less
    // eight hours is 22:13:20 of the day before; "-0200": 20:13:20 plus two hours is 22:13:20; the
    // fraction is dropped.
    QTest::newRow("UTC") << QByteArray("2023-11-14T22:13:20Z") << 0 << Q_INT64_C(1700000000);
    QTest::newRow("offset") << QByteArray("2023-11-15T06:13:20+08:00") << 0 << Q_INT64_C(1700000000);
    QTest::newRow("offset without colon") << QByteArray("2023-11-14T20:13:20-0200") << 0 << Q_INT64_C(1700000000);
    QTest::newRow("fraction") << QByteArray("2023-11-14T22:13:20.123Z") << 0 << Q_INT64_C(1700000000);
    // Without a zone the time is local (the test runs eight hours east).
    QTest::newRow("local") << QByteArray("2023-11-15T06:13:20") << 0 << Q_INT64_C(1700000000);
    QTest::newRow("not a time") << QByteArray("yesterday") << SOAP_TYPE << Q_INT64_C(0);
    QTest::newRow("empty") << QByteArray() << SOAP_TYPE << Q_INT64_C(0);
}

void TestSoapReplies::times()
{
    QFETCH(QByteArray, value);
    QFETCH(int, result);
    QFETCH(qint64, seconds);

    SoapTestContext context(10, CC, SIGN);
    ns1__getUserFullResponse response;
    const QByteArray reply = replyEnvelope(
        responseElement("getUserFull", "<return><code>0</code><birthday>" + value + "</birthday></return>"));
    QCOMPARE(playReply(m_server, context, reply, soap_call___ns1__getUserFull, response), result);
    if (result)
        return;
    QVERIFY(response.return_ && response.return_->birthday);
    QCOMPARE(qint64(*response.return_->birthday), seconds);
}

void TestSoapReplies::lists_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArrayList>("serials");

    const QByteArray a = "<productDTOs><serialNo>A</serialNo></productDTOs>";
    const QByteArray b = "<productDTOs><serialNo>B</serialNo></productDTOs>";
    const QByteArray c = "<productDTOs><serialNo>C</serialNo></productDTOs>";
    // A nil entry is dropped, unlike an empty entry, which is kept as a record whose serialNo is
    // null and reads as "<null>".
    const QByteArray nil = "<productDTOs xsi:nil=\"true\"/>";
    QTest::newRow("none") << QByteArray("<code>0</code>") << QByteArrayList();
    QTest::newRow("one") << "<code>0</code>" + a << QByteArrayList{"A"};
    // Entries split by other children still gather into one array, in their order.
    QTest::newRow("split by other children") << a + "<code>0</code>" + b + "<message>m</message>" + c
                                              << QByteArrayList{"A", "B", "C"};
    // Nil entries are dropped: callers meet only real records.
    QTest::newRow("nil in between") << "<code>0</code>" + a + nil + c << QByteArrayList{"A", "C"};
    QTest::newRow("only nil") << "<code>0</code>" + nil + nil << QByteArrayList();
    QTest::newRow("empty entry") << QByteArray("<code>0</code><productDTOs/>") << QByteArrayList{"<null>"};
}

void TestSoapReplies::lists()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArrayList, serials);

    SoapTestContext context(10, CC, SIGN);
    ns1__getRegisteredProductsForJoxResponse response;
    QCOMPARE(playReply(m_server, context, productsReply(content), soap_call___ns1__getRegisteredProductsForJox,
                       response),
             0);
    QVERIFY(response.return_);
    QCOMPARE(text(response.return_->code), QByteArray("0"));
    QCOMPARE(response.return_->__sizeproductDTOs, serials.size());
    // The array pointer is null exactly when no entry is kept, as in the rows none and only nil.
    QCOMPARE(response.return_->productDTOs == nullptr, serials.isEmpty());
    for (int i = 0; i < serials.size(); ++i) {
        QVERIFY(response.return_->productDTOs[i]);
        QCOMPARE(text(response.return_->productDTOs[i]->serialNo), serials.at(i));
    }
}

void TestSoapReplies::softwareHolder_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("hasHolder");
    QTest::addColumn<QByteArrayList>("names");

    // soft1 names itself twice: the first softName is read, so its name reads as One.
    const QByteArray soft1 = "<tavroJoxSoft><softName>One</softName><softName>Again</softName></tavroJoxSoft>";
    const QByteArray soft2 = "<tavroJoxSoft><softName>Two</softName></tavroJoxSoft>";
    QTest::newRow("no holder") << QByteArray() << false << QByteArrayList();
    // An empty holder, or one of strays alone, is still built, with a null array.
    QTest::newRow("empty holder") << QByteArray("<tavroJoxSoftList/>") << true << QByteArrayList();
    QTest::newRow("only strays") << QByteArray("<tavroJoxSoftList><other>1</other></tavroJoxSoftList>") << true
                                 << QByteArrayList();
    // A stray child between records, or a nil record, drops out of the list.
    QTest::newRow("stray between records")
        << "<tavroJoxSoftList>" + soft1 + "<other><x/></other>" + soft2 + "</tavroJoxSoftList>" << true
        << QByteArrayList{"One", "Two"};
    QTest::newRow("nil record") << "<tavroJoxSoftList>" + soft1 + "<tavroJoxSoft xsi:nil=\"true\"/>" + soft2
                                       + "</tavroJoxSoftList>"
                                << true << QByteArrayList{"One", "Two"};
}

void TestSoapReplies::softwareHolder()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, hasHolder);
    QFETCH(QByteArrayList, names);

    SoapTestContext context(60, CC, SIGN);
    ns1__queryLatestDiagSoftsResponse response;
    const QByteArray reply
        = replyEnvelope(responseElement("queryLatestDiagSofts", "<return><code>0</code>" + content + "</return>"));
    QCOMPARE(playReply(m_server, context, reply, soap_call___ns1__queryLatestDiagSofts, response), 0);
    QVERIFY(response.return_);
    QCOMPARE(response.return_->tavroJoxSoftList != nullptr, hasHolder);
    if (!hasHolder)
        return;
    const _ns1__TavroJoxSoftListResult_tavroJoxSoftList *list = response.return_->tavroJoxSoftList;
    QCOMPARE(list->__sizetavroJoxSoft, names.size());
    // As for products, the array is null exactly when the holder kept no record.
    QCOMPARE(list->tavroJoxSoft == nullptr, names.isEmpty());
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(text(list->tavroJoxSoft[i]->softName), names.at(i));
}

void TestSoapReplies::returnForms_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("hasResult");

    // An absent or nil return leaves the result null with success; an empty one builds a record.
    QTest::newRow("no return") << QByteArray() << false;
    QTest::newRow("nil return") << QByteArray("<return xsi:nil=\"true\"/>") << false;
    QTest::newRow("empty return") << QByteArray("<return/>") << true;
    // The lower-case softMaxVersion does not match the child SoftMaxVersion.
    QTest::newRow("lower-case record name")
        << QByteArray("<return><code>0</code><softMaxVersion><forceUpgrade>1</forceUpgrade></softMaxVersion></return>")
        << true;
}

// A missing or nil result is no reading error: the caller sees it null.
void TestSoapReplies::returnForms()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, hasResult);

    SoapTestContext context(60, CC, SIGN);
    ns1__getMobileAppSoftMaxVersionResponse response;
    QCOMPARE(playReply(m_server, context, replyEnvelope(responseElement("getMobileAppSoftMaxVersion", content)),
                       soap_call___ns1__getMobileAppSoftMaxVersion, response),
             0);
    QCOMPARE(response.return_ != nullptr, hasResult);
    if (hasResult) {
        // Names are matched with their case: "softMaxVersion" fills nothing.
        QVERIFY(!response.return_->SoftMaxVersion);
        // The unmatched child is kept as literal XML, so __item is set in that row only.
        QCOMPARE(response.return_->__item != nullptr, content.contains("softMaxVersion"));
    }
}

// A result given elsewhere in the body and referred to by href.
void TestSoapReplies::reference()
{
    SoapTestContext context;
    ns1__userLoginResponse response;
    // The return carries only href; the record sits after the response element in a multiRef with
    // the matching id, which declares ns1 itself and names its type.
    const QByteArray reply = replyEnvelope(
        responseElement("userLogin", "<return href=\"#id0\"/>")
        + "<multiRef id=\"id0\" xsi:type=\"ns1:LoginResult\" xmlns:ns1=\"http://www.tavrodiag.example\">"
          "<code>0</code><cc>100234</cc><token>tok</token></multiRef>");
    QCOMPARE(playReply(m_server, context, reply, soap_call___ns1__userLogin, response), 0);
    QVERIFY(response.return_);
    QCOMPARE(text(response.return_->code), QByteArray("0"));
    QCOMPARE(text(response.return_->token), QByteArray("tok"));
}

void TestSoapReplies::replyHeaders_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("result");

    QTest::newRow("none") << QByteArray() << 0;
    QTest::newRow("empty") << QByteArray("<soap:Header/>") << 0;
    QTest::newRow("any elements")
        << QByteArray("<soap:Header><a:x xmlns:a=\"urn:a\"><y>1</y></a:x><code>-1</code></soap:Header>") << 0;
    QTest::newRow("must understand")
        << QByteArray("<soap:Header><a:x xmlns:a=\"urn:a\" soap:mustUnderstand=\"1\">1</a:x></soap:Header>")
        << SOAP_MUSTUNDERSTAND;
    // A mustUnderstand element for another actor is not for this receiver, so it is ignored like
    // the others.
    QTest::newRow("must understand, other actor")
        << QByteArray("<soap:Header><a:x xmlns:a=\"urn:a\" soap:mustUnderstand=\"1\" soap:actor=\"urn:elsewhere\">1"
                      "</a:x></soap:Header>")
        << 0;
}

// TavroDiag reads nothing out of a reply's header, but one that must be
// understood fails the call.
void TestSoapReplies::replyHeaders()
{
    QFETCH(QByteArray, header);
    QFETCH(int, result);

    SoapTestContext context(10, CC, SIGN);
    ns1__getUserFullResponse response;
    const QByteArray reply
        = replyEnvelope(responseElement("getUserFull", "<return><code>0</code></return>"), header);
    QCOMPARE(playReply(m_server, context, reply, soap_call___ns1__getUserFull, response), result);
    // Only a successful call is checked for its result record.
    if (!result) {
        QVERIFY(response.return_);
        QCOMPARE(text(response.return_->code), QByteArray("0"));
    }
}

void TestSoapReplies::soap12Envelope()
{
    SoapTestContext context;
    ns1__userLoginResponse response;
    // A SOAP 1.2 envelope is read as well as the SOAP 1.1 ones of the other replies.
    const QByteArray reply = "<?xml version=\"1.0\"?><env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\">"
                             "<env:Body>"
                             + responseElement("userLogin", "<return><code>0</code></return>")
                             + "</env:Body></env:Envelope>";
    QCOMPARE(playReply(m_server, context, reply, soap_call___ns1__userLogin, response), 0);
    QVERIFY(response.return_);
    QCOMPARE(text(response.return_->code), QByteArray("0"));
}

// Calls on contexts of their own may run in several threads at once.
void TestSoapReplies::callsInParallel()
{
    // A server of its own, set with one reply that every call gets.
    SoapReplyServer server;
    server.setSoapReply(recordedReply("userLogin.xml"));
    const QByteArray endpoint = server.url("/services/loginservice");
    // Atomic, as the threads count their good calls at once.
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The lambda takes endpoint and good by reference; both outlive the threads, which are
        // joined before the function returns.
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                // Each call has a context of its own: no context is shared between threads.
                SoapTestContext context;
                // The request goes out with its fields left empty; the server's reply is the same
                // whatever it holds.
                ns1__userLogin request;
                ns1__userLoginResponse response;
                // A call counts only if it succeeds and the token matches the recorded one.
                if (soap_call___ns1__userLogin(context.soap(), endpoint.constData(), nullptr, &request, &response)
                        == SOAP_OK
                    && response.return_ && response.return_->token
                    && QByteArray(response.return_->token) == "9f86d081884c7d659a2feaa0c55ad015")
                    ++good;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    // Four threads of ten calls each: all 40 must succeed.
    QCOMPARE(good.load(), 40);
}

QTEST_GUILESS_MAIN(TestSoapReplies)
#include "tst_soapreplies.moc"
