// How a call ends when the reply is not a good one: HTTP statuses, SOAP
// faults, damaged or hostile replies, and servers that stall or vanish.
// Every case ends with a result code, never a crash or a hang past the
// time-outs.

#include "meantreply.h"
#include "refusedbudget.h"
#include "repeated.h"
#include "servicenamespace.h"
#include "soapreplybounds.h"
#include "soapreplybudget.h"
#include "soapreplyserver.h"
#include "soaptestcontext.h"
#include "stdhashcollisions.h"

#include <QTcpServer>
#include <QThread>
#include <QtTest>

#include <atomic>

using namespace tavrows;

namespace {

const char *const CC = "100234";

// A time-out no call of these tests comes near, however loaded the machine:
// those that are to end otherwise are never cut short by time.
const int Unhurried = 600;
const char *const SIGN = "0cc175b9c0f1b6a831c399e269772661";

QByteArray http(int status, const QByteArray &body, const QByteArray &extraHead = QByteArray())
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: text/xml; charset=utf-8\r\n"
           + "Content-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHead + "\r\n" + body;
}

QByteArray goodLogin()
{
    return replyEnvelope(responseElement("userLogin", "<return><code>0</code><token>tok</token></return>"));
}

// levels elements nested in one another, named name.
QByteArray nested(const QByteArray &name, int levels)
{
    QByteArray out;
    out.reserve(levels * (2 * name.size() + 5));
    for (int i = 0; i < levels; ++i)
        out += '<' + name + '>';
    for (int i = 0; i < levels; ++i)
        out += "</" + name + '>';
    return out;
}

QByteArray fault(const QByteArray &code)
{
    return replyEnvelope("<soap:Fault><faultcode>" + code + "</faultcode><faultstring>refused</faultstring>"
                         "<detail><reason>x</reason></detail></soap:Fault>");
}

QByteArray soap12Fault(const QByteArray &code)
{
    return "<?xml version=\"1.0\"?><env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body>"
           "<env:Fault><env:Code><env:Value>" + code + "</env:Value></env:Code><env:Reason>"
           "<env:Text xml:lang=\"en\">refused</env:Text></env:Reason></env:Fault></env:Body></env:Envelope>";
}

// A login call against the server with the reply already set.
int login(SoapReplyServer &server, SoapTestContext &context, ns1__userLoginResponse &response)
{
    char name[] = "user";
    char version[] = "V1.0";
    char password[] = "5f4dcc3b5aa765d61d8327deb882cf99";
    ns1__userLogin request;
    request.loginKey = name;
    request.mobileAppVersion = version;
    request.password = password;
    const QByteArray endpoint = server.url("/services/loginservice");
    return soap_call___ns1__userLogin(context.soap(), endpoint.constData(), nullptr, &request, &response);
}

// Lists as SOAP 1.1 servers write them with multi-reference values: every
// entry declares a prefix of its own for its type (ns3, ns4, ...), inline
// or as a multiRef element after the response that the entry refers to.
enum class ListForm { Inline, MultiRef };

const QByteArray Encoding = "http://schemas.xmlsoap.org/soap/encoding/";

QByteArray productFields(int i)
{
    return "<pdtState xsi:type=\"xsd:int\">1</pdtState><productConfigName xsi:type=\"xsd:string\">Standard"
           "</productConfigName><serialNo xsi:type=\"xsd:string\">" + QByteArray::number(986512340000LL + i)
           + "</serialNo><venderName xsi:type=\"xsd:string\">Tavro</venderName>";
}

// A software record of full size: about 5.9 KB, most of it release notes.
QByteArray softwareFields(int i)
{
    const QByteArray n = QByteArray::number(i);
    return "<diagVehicleType xsi:type=\"xsd:string\">Car</diagVehicleType><fileSize xsi:type=\"xsd:int\">123456"
           "</fileSize><freeUseEndTime xsi:type=\"xsd:string\">2030-01-01 00:00:00</freeUseEndTime>"
           "<lanId xsi:type=\"xsd:int\">1001</lanId><purchased xsi:type=\"xsd:int\">1</purchased>"
           "<serverCurrentTime xsi:type=\"xsd:string\">2026-12-15 09:00:00</serverCurrentTime>"
           "<softApplicableArea xsi:type=\"xsd:string\">Europe</softApplicableArea><softExplain xsi:type=\"xsd:string\">"
           + QByteArray("Fixes and new vehicles. ").repeated(209) + "</softExplain><softId xsi:type=\"xsd:int\">" + n
           + "</softId><softName xsi:type=\"xsd:string\">Soft " + n + "</softName><softPackageID xsi:type=\"xsd:string\">"
           "PKG_" + n + "</softPackageID><softUpdateTime xsi:type=\"xsd:string\">2026-12-01 10:00:00</softUpdateTime>"
           "<versionDetailId xsi:type=\"xsd:int\">" + n + "</versionDetailId><versionNo xsi:type=\"xsd:string\">"
           "V1.00</versionNo>";
}

QByteArray multiReferenceList(ListForm form, const QByteArray &operation, const QByteArray &resultType,
                              const QByteArray &holder, const QByteArray &entry, const QByteArray &entryType,
                              int entries, QByteArray (*fields)(int))
{
    const QByteArray ns = TavroSoap::ServiceNamespace;
    const QByteArray open = holder.isEmpty() ? QByteArray() : "<" + holder + ">";
    const QByteArray close = holder.isEmpty() ? QByteArray() : "</" + holder + ">";
    const auto prefix = [](int i) { return "ns" + QByteArray::number(i + 3); };
    if (form == ListForm::Inline) {
        QByteArray list;
        for (int i = 0; i < entries; ++i)
            list += "<" + entry + " xsi:type=\"" + prefix(i) + ":" + entryType + "\" xmlns:" + prefix(i) + "=\"" + ns
                    + "\">" + fields(i) + "</" + entry + ">";
        return replyEnvelope(responseElement(operation, "<return xsi:type=\"ns2:" + resultType + "\" xmlns:ns2=\"" + ns
                                                            + "\"><code>0</code>" + open + list + close
                                                            + "</return>"));
    }
    QByteArray refs;
    QByteArray values;
    for (int i = 0; i < entries; ++i) {
        const QByteArray id = "id" + QByteArray::number(i + 1);
        refs += "<" + entry + " href=\"#" + id + "\"/>";
        values += "<multiRef id=\"" + id + "\" soapenc:root=\"0\" soap:encodingStyle=\"" + Encoding
                  + "\" xsi:type=\"" + prefix(i) + ":" + entryType + "\" xmlns:soapenc=\"" + Encoding + "\" xmlns:"
                  + prefix(i) + "=\"" + ns + "\">" + fields(i) + "</multiRef>";
    }
    return replyEnvelope(responseElement(operation, "<return href=\"#id0\"/>")
                         + "<multiRef id=\"id0\" soapenc:root=\"0\" soap:encodingStyle=\"" + Encoding
                         + "\" xsi:type=\"ns2:" + resultType + "\" xmlns:soapenc=\"" + Encoding + "\" xmlns:ns2=\"" + ns
                         + "\"><code>0</code>" + open + refs + close + "</multiRef>" + values);
}

const QByteArray Env11 = "http://schemas.xmlsoap.org/soap/envelope/";
const QByteArray Env12 = "http://www.w3.org/2003/05/soap-envelope";
const QByteArray Enc12 = "http://www.w3.org/2003/05/soap-encoding";

// A SOAP 1.2 envelope: prefix env for the envelope, enc for the encoding.
QByteArray envelope12(const QByteArray &body, const QByteArray &header = QByteArray())
{
    return "<?xml version=\"1.0\"?><env:Envelope xmlns:env=\"" + Env12 + "\" xmlns:enc=\"" + Enc12
           + "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">" + header + "<env:Body>" + body
           + "</env:Body></env:Envelope>";
}

// An envelope whose default namespace is the envelope's: its elements carry
// no prefix.
QByteArray defaultEnvelope(const QByteArray &uri, const QByteArray &body, const QByteArray &header = QByteArray())
{
    return "<Envelope xmlns=\"" + uri + "\">" + header + "<Body>" + body + "</Body></Envelope>";
}

QByteArray loginContent(const QByteArray &token = "tok")
{
    return "<return><code>0</code><token>" + token + "</token></return>";
}

// More than the 4 KB the runtime is handed past a place it cannot be
// followed through.
QByteArray padding()
{
    return "<pad>" + QByteArray(6000, 'x') + "</pad>";
}

enum class Reader { Login, Products, Software, Item };

// A login reply of about 9 KB, most of it its message.
QByteArray longLogin()
{
    return replyEnvelope(responseElement("userLogin", "<return><code>0</code><message>" + QByteArray(9000, 'm')
                                                          + "</message><token>tok</token></return>"));
}

// A connection that takes this long before it is made: the calls' hook
// puts a slow opener before the runtime's own.
std::atomic<int> connectDelayMs{0};
SOAP_SOCKET (*runtimeOpen)(struct soap *, const char *, const char *, int) = nullptr;

SOAP_SOCKET slowOpen(struct soap *soap, const char *endpoint, const char *host, int port)
{
    QThread::msleep(connectDelayMs.load());
    return runtimeOpen(soap, endpoint, host, port);
}

void slowConnectHook(struct soap *soap)
{
    if (soap->fopen != slowOpen) {
        runtimeOpen = soap->fopen;
        soap->fopen = slowOpen;
    }
}

} // namespace

class TestSoapFailures : public QObject
{
    Q_OBJECT
private slots:
    void statuses_data();
    void statuses();
    void faults_data();
    void faults();
    void badReplies_data();
    void badReplies();
    void nonNumericCode();
    void lengthMustBeANumber_data();
    void lengthMustBeANumber();
    void manyRecords();
    void oversizedReply_data();
    void oversizedReply();
    void manyAttributes_data();
    void manyAttributes();
    void multiReferenceProducts_data();
    void multiReferenceProducts();
    void multiReferenceSoftware_data();
    void multiReferenceSoftware();
    void manyReferences_data();
    void manyReferences();
    void idsAndReferences_data();
    void idsAndReferences();
    void asTheRuntimeReads_data();
    void asTheRuntimeReads();
    void workOfTheForm_data();
    void workOfTheForm();
    void readersLookOncePerElement_data();
    void readersLookOncePerElement();
    void markedCallsOnOneContext_data();
    void markedCallsOnOneContext();
    void callAfterBudgetRefused();
    void keptTextReadOnce_data();
    void keptTextReadOnce();
    void textsWithinTexts_data();
    void textsWithinTexts();
    void trickledReply();
    void pacedReply_data();
    void pacedReply();
    void callCeiling_data();
    void callCeiling();
    void ceilingCoversTheParse();
    void thinkingServer();
    void slowConnection();
    void stalledServer();
    void noServer();
    void droppedConnection();
};

void TestSoapFailures::statuses_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");

    QTest::newRow("200") << http(200, goodLogin()) << 0;
    QTest::newRow("404") << http(404, "<html>no such service</html>") << 404;
    QTest::newRow("404 without body") << http(404, "") << 404;
    QTest::newRow("500 without body") << http(500, "") << 500;
    QTest::newRow("202 without body") << http(202, "") << 202;
    QTest::newRow("202 with a message") << http(202, goodLogin()) << 0;
    QTest::newRow("302") << http(302, "", "Location: http://127.0.0.1:1/elsewhere\r\n") << 302;
    QTest::newRow("503") << http(503, "busy") << 503;
    QTest::newRow("200 without body") << http(200, "") << int(SOAP_EOF);
    QTest::newRow("interim 100") << "HTTP/1.1 100 Continue\r\n\r\n" + http(200, goodLogin()) << 0;
    QTest::newRow("chunked") << "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n"
                                    + QByteArray::number(goodLogin().size(), 16) + "\r\n" + goodLogin()
                                    + "\r\n0\r\n\r\n"
                             << 0;
    QTest::newRow("gzip") << http(200, "\x1f\x8b\x08\x00garbage", "Content-Encoding: gzip\r\n") << int(SOAP_ZLIB_ERROR);
    // The services send no attachments; such a package holds more than the
    // message.
    const QByteArray part = "--b\r\nContent-Type: text/xml\r\n\r\n" + goodLogin() + "\r\n--b--\r\n";
    QTest::newRow("MIME package") << "HTTP/1.1 200 OK\r\nContent-Type: multipart/related; boundary=b\r\nContent-Length: "
                                         + QByteArray::number(part.size()) + "\r\n\r\n" + part
                                  << int(SOAP_MIME_ERROR);
    QTest::newRow("deflate") << http(500, "x\x9c garbage", "Content-Encoding: deflate\r\n") << int(SOAP_ZLIB_ERROR);
}

void TestSoapFailures::statuses()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, result);

    SoapReplyServer server;
    server.setReply(reply);
    SoapTestContext context(60);
    ns1__userLoginResponse response;
    QCOMPARE(login(server, context, response), result);
    QCOMPARE(context->error, result);
    if (result == 0) {
        QVERIFY(response.return_);
        QCOMPARE(QByteArray(response.return_->token), QByteArray("tok"));
    }
}

void TestSoapFailures::faults_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");

    QTest::newRow("server, 500") << http(500, fault("soap:Server")) << int(SOAP_SVR_FAULT);
    QTest::newRow("server, 200") << http(200, fault("soap:Server")) << int(SOAP_SVR_FAULT);
    QTest::newRow("client, 400") << http(400, fault("soap:Client")) << int(SOAP_CLI_FAULT);
    QTest::newRow("must understand") << http(500, fault("soap:MustUnderstand")) << int(SOAP_MUSTUNDERSTAND);
    QTest::newRow("version mismatch") << http(500, fault("soap:VersionMismatch")) << int(SOAP_VERSIONMISMATCH);
    QTest::newRow("other code") << http(500, fault("soap:Server.Busy")) << int(SOAP_FAULT);
    QTest::newRow("code of a service") << http(500, fault("ns9:Denied").replace(
                                                            "<soap:Fault>",
                                                            "<soap:Fault xmlns:ns9=\"urn:service\">"))
                                       << int(SOAP_FAULT);
    QTest::newRow("1.2 receiver") << http(500, soap12Fault("env:Receiver")) << int(SOAP_SVR_FAULT);
    QTest::newRow("1.2 sender") << http(400, soap12Fault("env:Sender")) << int(SOAP_CLI_FAULT);
}

// A fault in place of the response: its code decides the result.
void TestSoapFailures::faults()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, result);

    SoapReplyServer server;
    server.setReply(reply);
    SoapTestContext context(10, CC, SIGN);
    char cc[] = "100234";
    ns1__getUserFull request;
    request.cc = cc;
    ns1__getUserFullResponse response;
    const QByteArray endpoint = server.url("/services/userservice");
    QCOMPARE(soap_call___ns1__getUserFull(context.soap(), endpoint.constData(), nullptr, &request, &response), result);
}

void TestSoapFailures::badReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");

    const QByteArray good = http(200, goodLogin());
    QTest::newRow("not XML") << http(200, "Service temporarily unavailable") << int(SOAP_TAG_MISMATCH);
    QTest::newRow("HTML page") << http(200, "<html><body>Login</body></html>") << int(SOAP_TAG_MISMATCH);
    QTest::newRow("empty body") << http(200, replyEnvelope("")) << int(SOAP_NO_TAG);
    QTest::newRow("other element in body")
        << http(200, replyEnvelope(responseElement("getUserFull", ""))) << int(SOAP_TAG_MISMATCH);
    QTest::newRow("foreign namespace")
        << http(200, replyEnvelope("<m:userLoginResponse xmlns:m=\"http://elsewhere.example\"><return>"
                                   "<code>0</code></return></m:userLoginResponse>"))
        << int(SOAP_TAG_MISMATCH);
    QTest::newRow("no namespace")
        << http(200, replyEnvelope("<userLoginResponse><return><code>0</code></return></userLoginResponse>"))
        << int(SOAP_TAG_MISMATCH);
    QTest::newRow("no body") << http(200, replyEnvelope("").replace("<soap:Body></soap:Body>", ""))
                             << int(SOAP_TAG_MISMATCH);
    QTest::newRow("cut in the head") << good.left(30) << int(SOAP_EOF);
    // The runtime took a negative length for a huge allocation (found by fuzzing).
    QTest::newRow("negative length, error status")
        << QByteArray("HTTP/1.1 501 Status\r\nContent-Length: -651\r\n\r\n<soap:Body></") << 501;
    QTest::newRow("length not a number")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: x12\r\n\r\n") + goodLogin() << int(SOAP_EOF);
    QTest::newRow("length of digits and more")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n") + goodLogin() << int(SOAP_EOF);
    QTest::newRow("length with blanks around it")
        << "HTTP/1.1 200 OK\r\nContent-Length:  " + QByteArray::number(goodLogin().size()) + " \t\r\n\r\n" + goodLogin()
        << 0;
    // A length short of the body ends the body there, as HTTP says: the
    // rest is not read, and the envelope is cut (the runtime alone reads on).
    QTest::newRow("length short of the body")
        << "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(goodLogin().size() - 30) + "\r\n\r\n"
               + goodLogin()
        << int(SOAP_EOF);
    QTest::newRow("cut before the body") << good.left(good.indexOf("\r\n\r\n") + 4) << int(SOAP_EOF);
    QTest::newRow("cut in the envelope") << good.left(good.indexOf("<soap:Body>") + 3) << int(SOAP_EOF);
    QTest::newRow("cut in the result") << good.left(good.indexOf("<token>") + 5) << int(SOAP_EOF);
    QTest::newRow("broken attribute")
        << http(200, replyEnvelope(responseElement("userLogin", "<return><code =\"1\">0</code></return>")))
        << int(SOAP_SYNTAX_ERROR);
    QTest::newRow("envelope child in result")
        << http(200, replyEnvelope(responseElement("userLogin", "<return><soap:code>0</soap:code></return>")))
        << int(SOAP_TAG_MISMATCH);
    QTest::newRow("must-understand child")
        << http(200, replyEnvelope(responseElement(
                         "userLogin", "<return><code>0</code><extra soap:mustUnderstand=\"true\"/></return>")))
        << int(SOAP_MUSTUNDERSTAND);
    QTest::newRow("bad number")
        << http(200, replyEnvelope(responseElement(
                         "userLogin", "<return><serverSystemTime>soon</serverSystemTime></return>")))
        << int(SOAP_TYPE);
    // The runtime passes over elements no member takes without recursing,
    // and the message classes do not nest in themselves: however deep a
    // reply, its reading keeps to the stack.
    QTest::newRow("200 000 levels in the result")
        << http(200, replyEnvelope(responseElement("userLogin", "<return><code>0</code>" + nested("a", 200000)
                                                                    + "</return>")))
        << 0;
    QTest::newRow("200 000 levels in the body") << http(200, replyEnvelope(nested("a", 200000)))
                                                << int(SOAP_TAG_MISMATCH);
    QTest::newRow("200 000 levels of results")
        << http(200, replyEnvelope(responseElement("userLogin", nested("return", 200000)))) << 0;
    const QByteArray loginValue = "<multiRef id=\"r\" xsi:type=\"ns2:LoginResult\" xmlns:ns2=\""
                                  + QByteArray(TavroSoap::ServiceNamespace) + "\"><code>0</code></multiRef>";
    // An id given twice is refused before the runtime reads the reply (it
    // would copy the id onto itself, which the sanitizers report).
    QTest::newRow("repeated id in the result")
        << http(200, replyEnvelope(responseElement(
                         "userLogin", "<return><code id=\"i\">0</code><token id=\"i\">t</token></return>")))
        << int(SOAP_DUPLICATE_ID);
    QTest::newRow("repeated id of multi-reference values")
        << http(200, replyEnvelope(responseElement("userLogin", "<return href=\"#r\"/>") + loginValue + loginValue))
        << int(SOAP_DUPLICATE_ID);
    QTest::newRow("dangling reference")
        << http(200, replyEnvelope(responseElement("userLogin", "<return href=\"#nowhere\"/>"))) << int(SOAP_MISSING_ID);
}

void TestSoapFailures::badReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, result);

    SoapReplyServer server;
    server.setReply(reply);
    SoapTestContext context(Unhurried);
    ns1__userLoginResponse response;
    QCOMPARE(login(server, context, response), result);
}

void TestSoapFailures::lengthMustBeANumber_data()
{
    QTest::addColumn<QByteArray>("length");
    QTest::addColumn<bool>("number");

    QTest::newRow("digits") << QByteArray("1234") << true;
    QTest::newRow("blanks around digits") << QByteArray(" \t12 \t") << true;
    QTest::newRow("a letter first") << QByteArray("x12") << false;
    QTest::newRow("negative") << QByteArray("-651") << false;
    QTest::newRow("signed") << QByteArray("+12") << false;
    // The runtime reads the digits before anything else as the length.
    QTest::newRow("digits and more") << QByteArray("12abc") << false;
    QTest::newRow("two numbers") << QByteArray("12 34") << false;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("blanks only") << QByteArray("  ") << false;
}

// The head's check of a reply's length reads its whole value: a length that
// is not a plain number is no reply to read.
void TestSoapFailures::lengthMustBeANumber()
{
    QFETCH(QByteArray, length);
    QFETCH(bool, number);

    SoapTestContext context;
    QCOMPARE(SoapReplyBounds::Detail::parseHeader(context.soap(), "Content-Length", length.constData()),
             number ? int(SOAP_OK) : int(SOAP_LENGTH));
    QCOMPARE(SoapReplyBounds::Detail::parseHeader(context.soap(), "Content-Type", length.constData()), int(SOAP_OK));
}

// The result code is text; the messages hand it over as it came, and only
// the text "0" is success to a caller.
void TestSoapFailures::nonNumericCode()
{
    SoapReplyServer server;
    server.setReply(http(200, replyEnvelope(responseElement("userLogin", "<return><code>abc</code></return>"))));
    SoapTestContext context;
    ns1__userLoginResponse response;
    QCOMPARE(login(server, context, response), 0);
    QVERIFY(response.return_);
    QCOMPARE(QByteArray(response.return_->code), QByteArray("abc"));
}

// Lists have no length limit of their own.
void TestSoapFailures::manyRecords()
{
    QByteArray records;
    for (int i = 0; i < 150000; ++i)
        records += "<productDTOs><serialNo>" + QByteArray::number(i) + "</serialNo></productDTOs>";
    SoapReplyServer server;
    server.setSoapReply(replyEnvelope(
        responseElement("getRegisteredProductsForJox", "<return><code>0</code>" + records + "</return>")));
    SoapTestContext context(Unhurried, CC, SIGN);
    ns1__getRegisteredProductsForJoxResponse response;
    ns1__getRegisteredProductsForJox request;
    const QByteArray endpoint = server.url("/services/productService");
    QCOMPARE(soap_call___ns1__getRegisteredProductsForJox(context.soap(), endpoint.constData(), nullptr, &request,
                                                          &response),
             0);
    QVERIFY(response.return_);
    QCOMPARE(response.return_->__sizeproductDTOs, 150000);
    QCOMPARE(QByteArray(response.return_->productDTOs[149999]->serialNo), QByteArray("149999"));
}

void TestSoapFailures::oversizedReply_data()
{
    QTest::addColumn<int>("cap");
    QTest::addColumn<int>("textBytes");
    QTest::addColumn<int>("result");

    const int cap = int(SoapReplyBounds::MaxReplyBytes);
    QTest::newRow("far past the cap") << 0 << 40 * 1024 * 1024 << int(SOAP_EOM);
    QTest::newRow("just past the cap") << 0 << cap << int(SOAP_EOM);
    QTest::newRow("within the cap") << 0 << cap - 4096 << 0;
    QTest::newRow("past a lower cap of the caller") << 64 * 1024 << 1024 * 1024 << int(SOAP_EOM);
}

// A reply too large to be held is refused as out of memory, without reading
// it to its end; the time-out leaves all the time needed to get there.
void TestSoapFailures::oversizedReply()
{
    QFETCH(int, cap);
    QFETCH(int, textBytes);
    QFETCH(int, result);

    const QByteArray text(textBytes, 'x');
    SoapReplyServer server;
    server.setSoapReply(replyEnvelope(responseElement("userLogin", "<return><code>" + text + "</code></return>")));
    SoapTestContext context(Unhurried);
    context->recv_maxlength = ULONG64(cap);
    ns1__userLoginResponse response;
    QCOMPARE(login(server, context, response), result);
    QCOMPARE(bool(response.return_), result == 0);
    if (result == 0)
        QCOMPARE(qstrlen(response.return_->code), uint(textBytes));
}

void TestSoapFailures::manyAttributes_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");

    const auto onResponse = [](const QByteArray &attributes, const QByteArray &content = QByteArray()) {
        return replyEnvelope(responseElement("userLogin", "<return><code>0</code>" + content + "</return>")
                                 .replace("<ns1:userLoginResponse ", "<ns1:userLoginResponse " + attributes));
    };
    // Names in any number: the runtime is handed each namespace once and
    // only the first names of attributes it carries along.
    QTest::newRow("a new attribute on each of 160 000 elements")
        << replyEnvelope(responseElement("userLogin", "<return><code>0</code>" + repeated(160000, "<x a%=\"\"/>")
                                                          + "</return>"))
        << 0;
    QTest::newRow("a new declaration on each of 160 000 elements")
        << replyEnvelope(responseElement("userLogin", "<return><code>0</code>"
                                                          + repeated(160000, "<x xmlns:p%=\"urn:x\"/>") + "</return>"))
        << 0;
    QTest::newRow("the same attributes on each of 160 000 elements")
        << replyEnvelope(responseElement("userLogin", "<return><code>0</code>"
                                                          + repeated(160000, "<x xsi:type=\"xsd:string\" a=\"%\"/>")
                                                          + "</return>"))
        << 0;
    QTest::newRow("1 000 names, then 1 000 000 elements")
        << onResponse(repeated(1000, "a%=\"\" "), repeated(1000000, "<x/>")) << 0;
    QTest::newRow("1 000 declarations, then 1 000 000 prefixed elements")
        << onResponse(repeated(1000, "xmlns:p%=\"urn:x\" "), repeated(1000000, "<p1:x/>")) << 0;
    QTest::newRow("1 000 names, then 500 000 elements with two of them")
        << onResponse(repeated(1000, "a%=\"\" "), repeated(500000, "<x a0=\"\" b=\"\"/>")) << 0;
    QTest::newRow("names after a quote in a comment")
        << onResponse("", "<!-- a=\" -->" + repeated(160000, "<x a%=\"\"/>") + "<!-- \" -->") << 0;
    QTest::newRow("names in a CDATA section") << onResponse("", "<![CDATA[" + repeated(160000, "<x a%=\"\"/>") + "]]>")
                                              << 0;
    QTest::newRow("1 024 attributes") << onResponse(repeated(1024 - 1, "a%=\"\" ")) << 0;
    // No element of these services carries more than a few.
    QTest::newRow("1 025 attributes") << onResponse(repeated(1025 - 1, "a%=\"\" ")) << int(SOAP_EOM);
    QTest::newRow("160 000 attributes on the response") << onResponse(repeated(160000, "a%=\"\" ")) << int(SOAP_EOM);
    // Attributes without values, and names read up to a blank (the runtime
    // reads the name x=" with attributes after it): the runtime reads them
    // as attributes, and so many are refused as too much.
    QTest::newRow("160 000 attributes without values") << onResponse(repeated(160000, "a% ")) << int(SOAP_EOM);
    QTest::newRow("names after an equals sign in the element name")
        << replyEnvelope(responseElement("userLogin", "<return><code>0</code><x=\" " + repeated(160000, "a% ")
                                                          + "\"/></return>"))
        << int(SOAP_EOM);
    // A reference takes the closing quote (the runtime reads seven bytes
    // after a '&'): the value ends at the next one, and the names after it
    // are attributes.
    QTest::newRow("names after an entity that takes the closing quote")
        << onResponse("x=\"&\">;\" " + repeated(160000, "a% ")) << int(SOAP_EOM);
    // Text the runtime cannot be followed through: it meets that place as it
    // came, and only the start of what follows it.
    QTest::newRow("names after a value without quotes")
        << onResponse("x=&#32;=\" " + repeated(160000, "a% ") + "\"") << int(SOAP_SYNTAX_ERROR);
    QTest::newRow("names after a tag in a value")
        << onResponse("x=\"<!-- \" -->\" " + repeated(160000, "a% ")) << int(SOAP_SYNTAX_ERROR);
}

// However many attribute names and declarations a reply holds, the runtime
// reads a few: past 1 024 on one element the reply is refused as too much.
void TestSoapFailures::manyAttributes()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, result);

    SoapReplyServer server;
    server.setSoapReply(reply);
    SoapTestContext context(Unhurried);
    ns1__userLoginResponse response;
    QCOMPARE(login(server, context, response), result);
    if (result == 0) {
        QVERIFY(response.return_);
        QCOMPARE(QByteArray(response.return_->code), QByteArray("0"));
    }
}

void TestSoapFailures::multiReferenceProducts_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("entries");

    QTest::newRow("300 entries, a prefix each") << int(ListForm::Inline) << 300;
    QTest::newRow("300 entries as multiRef values") << int(ListForm::MultiRef) << 300;
    QTest::newRow("3 000 entries, a prefix each") << int(ListForm::Inline) << 3000;
    QTest::newRow("3 000 entries as multiRef values") << int(ListForm::MultiRef) << 3000;
}

// Servers that write multi-reference values declare a new prefix for every
// entry: each is a distinct name to the runtime, and a list of any size the
// services send reads whole.
void TestSoapFailures::multiReferenceProducts()
{
    QFETCH(int, form);
    QFETCH(int, entries);

    SoapReplyServer server;
    SoapTestContext context(Unhurried, CC, SIGN);
    ns1__getRegisteredProductsForJoxResponse response;
    const QByteArray reply = multiReferenceList(ListForm(form), "getRegisteredProductsForJox", "ProductDTOResult",
                                                QByteArray(), "productDTOs", "ProductDTO", entries, productFields);
    QCOMPARE(playReply(server, context, reply, soap_call___ns1__getRegisteredProductsForJox, response), 0);
    QVERIFY(response.return_);
    QCOMPARE(response.return_->__sizeproductDTOs, entries);
    QCOMPARE(QByteArray(response.return_->productDTOs[entries - 1]->serialNo),
             QByteArray::number(986512340000LL + entries - 1));
}

void TestSoapFailures::multiReferenceSoftware_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("entries");

    QTest::newRow("1 400 full records, a prefix each") << int(ListForm::Inline) << 1400;
    QTest::newRow("1 370 full records as multiRef values") << int(ListForm::MultiRef) << 1370;
}

// A software list as large as the size cap lets through, in either form.
void TestSoapFailures::multiReferenceSoftware()
{
    QFETCH(int, form);
    QFETCH(int, entries);

    const QByteArray reply = multiReferenceList(ListForm(form), "queryLatestPublicSofts", "TavroJoxSoftListResult",
                                                "tavroJoxSoftList", "tavroJoxSoft", "TavroJoxSoft", entries,
                                                softwareFields);
    QVERIFY2(reply.size() > int(SoapReplyBounds::MaxReplyBytes) - 128 * 1024, QByteArray::number(reply.size()));
    SoapReplyServer server;
    SoapTestContext context(Unhurried, CC, SIGN);
    ns1__queryLatestPublicSoftsResponse response;
    QCOMPARE(playReply(server, context, reply, soap_call___ns1__queryLatestPublicSofts, response), 0);
    QVERIFY(response.return_ && response.return_->tavroJoxSoftList);
    QCOMPARE(response.return_->tavroJoxSoftList->__sizetavroJoxSoft, entries);
    QCOMPARE(response.return_->tavroJoxSoftList->tavroJoxSoft[entries - 1]->softId, entries - 1);
}

// A reply that keeps coming, each byte well within the receive time-out,
// would take minutes in all: a receive time-out that brings less than 1 KB
// ends it.
void TestSoapFailures::manyReferences_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("result");

    QTest::newRow("4 000 entries as multiRef values") << -4000 << 0;
    QTest::newRow("15 000 entries sharing one serial number") << 15000 << 0;
    QTest::newRow("60 000 entries sharing one serial number") << 60000 << 0;
}

// The runtime moved every reference met so far for each entry of a list it
// laid down: many references cost it the square of their number. Handed
// the values in place, it reads lists of any form at the pace of others.
void TestSoapFailures::manyReferences()
{
    QFETCH(int, entries);
    QFETCH(int, result);

    SoapReplyServer server;
    SoapTestContext context(Unhurried, CC, SIGN);
    ns1__getRegisteredProductsForJoxResponse response;
    QByteArray reply;
    if (entries < 0) {
        entries = -entries;
        reply = multiReferenceList(ListForm::MultiRef, "getRegisteredProductsForJox", "ProductDTOResult",
                                   QByteArray(), "productDTOs", "ProductDTO", entries, productFields);
    } else {
        QByteArray list = "<return><code>0</code><productDTOs><serialNo id=\"s\">986512340000</serialNo></productDTOs>";
        for (int i = 1; i < entries; ++i)
            list += "<productDTOs><serialNo href=\"#s\"/><venderName>T</venderName></productDTOs>";
        reply = replyEnvelope(responseElement("getRegisteredProductsForJox", list + "</return>"));
    }
    QCOMPARE(playReply(server, context, reply, soap_call___ns1__getRegisteredProductsForJox, response), result);
    if (result == 0) {
        QVERIFY(response.return_);
        QCOMPARE(response.return_->__sizeproductDTOs, entries);
    }
}

void TestSoapFailures::idsAndReferences_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("records");

    const auto softList = [](const QByteArray &records, const QByteArray &after = QByteArray()) {
        return replyEnvelope(responseElement("queryLatestPublicSofts", "<return><code>0</code><tavroJoxSoftList>"
                                                                           + records + "</tavroJoxSoftList></return>")
                             + after);
    };
    const QByteArray numbersWithIds =
        repeated(10000, "<tavroJoxSoft><lanId id=\"l%\">1</lanId><softId id=\"s%\">2</softId><versionDetailId "
                        "id=\"v%\">3</versionDetailId></tavroJoxSoft>");
    const QByteArray numbersByReference = repeated(
        10000, "<tavroJoxSoft><lanId href=\"#l%\"/><softId href=\"#s%\"/><versionDetailId href=\"#v%\"/></tavroJoxSoft>");
    // Each took the runtime minutes, or longer than a call may last.
    QTest::newRow("40 000 records, each with an id") << softList(repeated(40000, "<tavroJoxSoft id=\"r%\"> </tavroJoxSoft>"))
                                                    << 0 << 40000;
    QTest::newRow("numbers with ids, then as many records referring to them")
        << softList(numbersWithIds + numbersByReference) << 0 << 20000;
    QTest::newRow("records referring to numbers that come after them")
        << softList(numbersByReference + numbersWithIds) << 0 << 20000;
    QByteArray chain;
    for (int i = 0; i < 100000; ++i)
        chain += "<multiRef id=\"c" + QByteArray::number(i) + "\"><x href=\"#c" + QByteArray::number(i + 1) + "\"/></multiRef>";
    QTest::newRow("a chain of 100 000 values")
        << softList("<tavroJoxSoft><x href=\"#c0\"/></tavroJoxSoft>", chain + "<multiRef id=\"c100000\"/>") << 0 << 1;
    // What they would make has no end or passes the budget: refused at once.
    QByteArray doubling;
    for (int i = 0; i < 100; ++i) {
        const QByteArray next = "<x href=\"#c" + QByteArray::number(i + 1) + "\"/>";
        doubling += "<multiRef id=\"c" + QByteArray::number(i) + "\">" + next + next + "</multiRef>";
    }
    QTest::newRow("values that each refer to the next twice")
        << softList("<tavroJoxSoft><x href=\"#c0\"/></tavroJoxSoft>", doubling + "<multiRef id=\"c100\"/>")
        << int(SOAP_EOM) << 0;
    QTest::newRow("a record inside itself")
        << softList("<tavroJoxSoft href=\"#r\"/>", "<multiRef id=\"r\"><softName>x</softName><y href=\"#r\"/></multiRef>")
        << int(SOAP_EOM) << 0;
    // The envelope declares three namespaces, the response one.
    QTest::newRow("33 namespaces") << softList(repeated(33 - 4, "<x xmlns:p=\"urn:%\"/>")) << int(SOAP_EOM) << 0;
    QTest::newRow("32 namespaces") << softList(repeated(32 - 4, "<x xmlns:p=\"urn:%\"/>")) << 0 << 0;
    // Prefixes bound to no namespace (not XML) are no namespace: the form
    // writes their names under a prefix of its own besides the 32.
    QTest::newRow("32 namespaces, two prefixes of none")
        << softList(repeated(32 - 4, "<x xmlns:p=\"urn:%\"/>") + "<q:x xmlns:q=\"\"/><r:x xmlns:r=\"\"/>") << 0 << 0;
}

// Ids, references and forward references in any number: the runtime is
// handed the values in place, with no id or reference left, and reads them
// at the pace of any other reply.
void TestSoapFailures::idsAndReferences()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, result);
    QFETCH(int, records);

    QVERIFY(reply.size() < int(SoapReplyBounds::MaxReplyBytes));
    SoapReplyServer server;
    SoapTestContext context(Unhurried, CC, SIGN);
    ns1__queryLatestPublicSoftsResponse response;
    QCOMPARE(playReply(server, context, reply, soap_call___ns1__queryLatestPublicSofts, response), result);
    if (result)
        return;
    QVERIFY(response.return_ && response.return_->tavroJoxSoftList);
    QCOMPARE(response.return_->tavroJoxSoftList->__sizetavroJoxSoft, records);
    if (records == 20000) {
        const ns1__TavroJoxSoft *last = response.return_->tavroJoxSoftList->tavroJoxSoft[records - 1];
        QVERIFY(last);
        QCOMPARE(last->lanId, 1);
        QCOMPARE(last->softId, 2);
        QCOMPARE(last->versionDetailId, 3);
    }
}

void TestSoapFailures::asTheRuntimeReads_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("reader");
    QTest::addColumn<int>("result");
    // The login's token, the products' serial numbers, the records' names
    // (joined by ','), the login's literal member (Item), or the fault's
    // string (with its detail for Item).
    QTest::addColumn<QByteArray>("value");

    const int login = int(Reader::Login), products = int(Reader::Products), software = int(Reader::Software);
    const int item = int(Reader::Item);
    const QByteArray ns = TavroSoap::ServiceNamespace;
    const QByteArray goodResponse = responseElement("userLogin", loginContent());
    const auto fault11 = [](const QByteArray &code, const QByteArray &more = QByteArray()) {
        return replyEnvelope("<soap:Fault xmlns:f=\"http://schemas.xmlsoap.org/soap/envelope/\"><faultcode>" + code
                             + "</faultcode><faultstring>maintenance</faultstring>" + more + "</soap:Fault>");
    };
    const auto fault12 = [](const QByteArray &code) {
        return envelope12("<env:Fault><env:Code><env:Value xmlns:f=\"http://www.w3.org/2003/05/soap-envelope\">" + code
                          + "</env:Value></env:Code><env:Reason><env:Text xml:lang=\"en\">maintenance</env:Text>"
                          "</env:Reason></env:Fault>");
    };

    // The envelope's namespace as the default one: its children read by
    // their names alone.
    QTest::newRow("envelope as the default namespace: login")
        << defaultEnvelope(Env11, "<t:userLoginResponse xmlns:t=\"" + ns + "\">" + loginContent() + "</t:userLoginResponse>")
        << login << 0 << QByteArray("tok");
    QTest::newRow("envelope as the default namespace: products")
        << defaultEnvelope(Env11, "<t:getRegisteredProductsForJoxResponse xmlns:t=\"" + ns + "\"><return><code>0</code>"
                                  "<productDTOs><serialNo>98761234</serialNo></productDTOs></return>"
                                  "</t:getRegisteredProductsForJoxResponse>")
        << products << 0 << QByteArray("98761234");
    QTest::newRow("envelope as the default namespace: software")
        << defaultEnvelope(Env11, "<t:queryLatestPublicSoftsResponse xmlns:t=\"" + ns + "\"><return><code>0</code>"
                                  "<tavroJoxSoftList><tavroJoxSoft><softId>3</softId><softName>Tool</softName>"
                                  "</tavroJoxSoft></tavroJoxSoftList></return></t:queryLatestPublicSoftsResponse>")
        << software << 0 << QByteArray("Tool");
    QTest::newRow("envelope as the default namespace: a fault")
        << defaultEnvelope(Env11, "<Fault><faultcode>Client</faultcode><faultstring>maintenance</faultstring></Fault>")
        << login << int(SOAP_CLI_FAULT) << QByteArray("maintenance");
    QTest::newRow("SOAP 1.2: envelope as the default namespace")
        << defaultEnvelope(Env12, "<t:userLoginResponse xmlns:t=\"" + ns + "\">" + loginContent() + "</t:userLoginResponse>")
        << login << 0 << QByteArray("tok");
    QTest::newRow("SOAP 1.2: envelope as the default namespace, a fault")
        << defaultEnvelope(Env12, "<Fault><Code><Value>Sender</Value></Code><Reason><Text>maintenance</Text></Reason>"
                                  "</Fault>")
        << login << int(SOAP_CLI_FAULT) << QByteArray("maintenance");

    // Names without a prefix keep the namespace they had, whatever the
    // envelope's default.
    for (const QByteArray &env : {Env11, Env12}) {
        const QByteArray v = env == Env12 ? "SOAP 1.2: " : "";
        const QByteArray must = env == Env12 ? "true" : "1";
        const QByteArray login11 = "<t:userLoginResponse xmlns:t=\"" + ns + "\">" + loginContent() + "</t:userLoginResponse>";
        QTest::newRow(v + "an unqualified mustUnderstand in another default namespace")
            << defaultEnvelope(env, login11, "<Header><h xmlns=\"urn:other\" mustUnderstand=\"" + must + "\"/></Header>")
            << login << 0 << QByteArray("tok");
        QTest::newRow(v + "a fault in no namespace after the response")
            << defaultEnvelope(env, login11 + "<Fault xmlns=\"\"><faultcode>Server</faultcode><faultstring>down"
                                              "</faultstring></Fault>")
            << login << 0 << QByteArray("tok");
        QTest::newRow(v + "a fault in no namespace after the products")
            << defaultEnvelope(env, "<t:getRegisteredProductsForJoxResponse xmlns:t=\"" + ns + "\"><return><code>0</code>"
                                    "<productDTOs><serialNo>98761234</serialNo></productDTOs></return>"
                                    "</t:getRegisteredProductsForJoxResponse><Fault xmlns=\"\"><faultcode>Server"
                                    "</faultcode></Fault>")
            << products << 0 << QByteArray("98761234");
    }
    // A declaration without a value declares again what its name last
    // declared in the reply, and nothing where it never had one.
    const auto declared = [&](const QByteArray &root, const QByteArray &faultTag) {
        return "<soap:Envelope xmlns:soap=\"" + Env11 + "\"" + root + "><soap:Header><h xmlns:=\"urn:q\"/></soap:Header>"
               "<soap:Body><t:userLoginResponse xmlns:t=\"" + ns + "\">" + loginContent() + "</t:userLoginResponse>"
               + faultTag + "<faultcode>Server</faultcode><faultstring>down</faultstring></soap:Fault></soap:Body>"
               "</soap:Envelope>";
    };
    const QByteArray byDefault = " xmlns=\"" + Env11 + "\"";
    QTest::newRow("the default declared without a value, never given one")
        << declared(byDefault, "<Fault xmlns:>").replace("</soap:Fault>", "</Fault>").replace("<h xmlns:=\"urn:q\"/>", "")
        << login << int(SOAP_SVR_FAULT) << QByteArray("down");
    QTest::newRow("the default declared without a value, given one before")
        << declared(" xmlns=\"urn:q\"", "<Fault xmlns:>").replace("<h xmlns:=\"urn:q\"/>", "")
               .replace("<t:userLoginResponse", "<t:userLoginResponse xmlns:=\"" + Env11 + "\"").replace("</soap:Fault>", "</Fault>")
        << login << int(SOAP_SVR_FAULT) << QByteArray("down");
    QTest::newRow("a prefix declared without a value")
        << declared("", "<soap:Fault xmlns:soap>") << login << int(SOAP_FAULT) << QByteArray("down");
    // What the runtime never reads as a tag gives a name no value.
    const QByteArray env11Fault = "<f:Fault xmlns:f><faultcode>Server</faultcode><faultstring>down</faultstring></f:Fault>";
    const auto afterLogin = [&](const QByteArray &header, const QByteArray &more, const QByteArray &fault) {
        return "<soap:Envelope xmlns:soap=\"" + Env11 + "\"><soap:Header>" + header + "</soap:Header><soap:Body>"
               "<t:userLoginResponse xmlns:t=\"" + ns + "\"><return><code>0</code><token>tok</token>" + more
               + "</return></t:userLoginResponse>" + fault + "</soap:Body></soap:Envelope>";
    };
    const QByteArray givenF = "<in xmlns:f=\"" + Env11 + "\"/>";
    QTest::newRow("a name given a value in a header entry")
        << afterLogin("<h xmlns:f=\"" + Env11 + "\"/>", "", env11Fault) << login << int(SOAP_FAULT) << QByteArray("down");
    QTest::newRow("a name given a value in a literal member")
        << afterLogin("", givenF, env11Fault) << item << int(SOAP_FAULT) << QByteArray("down detail <null>");
    // Its last value, not its first.
    QTest::newRow("a name given two values, the envelope's last")
        << afterLogin("<h xmlns:f=\"urn:q\"/><g xmlns:f=\"" + Env11 + "\"/>", "", env11Fault) << login << int(SOAP_FAULT)
        << QByteArray("down");
    QTest::newRow("a name given two values, the envelope's first")
        << afterLogin("<h xmlns:f=\"" + Env11 + "\"/><g xmlns:f=\"urn:q\"/>", "", env11Fault) << login << 0
        << QByteArray("tok");
    QTest::newRow("xmlns: and xmlns are two names")
        << afterLogin("<h xmlns=\"" + Env11 + "\"/>", "", "<Fault xmlns:><faultcode>Server</faultcode></Fault>")
        << login << int(SOAP_TAG_MISMATCH) << QByteArray("");
    QTest::newRow("the default given a value, then again without, in one tag")
        << afterLogin("<h xmlns=\"urn:q\"/>", "", "<Fault xmlns:=\"" + Env11 + "\" xmlns><faultcode>Server</faultcode></Fault>")
        << login << 0 << QByteArray("tok");
    QTest::newRow("the default without a value, then with one, in one tag")
        << afterLogin("<h xmlns=\"urn:q\"/>", "", "<Fault xmlns xmlns:=\"" + Env11 + "\"><faultcode>Server</faultcode></Fault>")
        << login << int(SOAP_SVR_FAULT) << QByteArray("<null>");
    QTest::newRow("the envelope's prefix without a value")
        << afterLogin("", "", "").replace("xmlns:soap=\"" + Env11 + "\"", "xmlns:soap") << login << int(SOAP_SYNTAX_ERROR) << QByteArray("");
    const QByteArray longName = "xmlns:" + QByteArray(2100, 'p');
    QTest::newRow("a long name given a value, another alike without")
        << afterLogin("<h " + longName + "a=\"urn:a\"/>", "", "<soap:Fault " + longName + "b><faultcode>Server</faultcode></soap:Fault>")
        << login << int(SOAP_FAULT) << QByteArray("<null>");

    // A reference read once its value is decoded, as the runtime reads it.
    QTest::newRow("a reference's '#' written &#35;: products")
        << replyEnvelope(responseElement("getRegisteredProductsForJox",
                                         "<return><code>0</code><productDTOs><serialNo id=\"s1\">98761234</serialNo>"
                                         "</productDTOs><productDTOs><serialNo href=\"&#35;s1\"/></productDTOs></return>"))
        << products << 0 << QByteArray("98761234,98761234");
    QTest::newRow("a reference's '#' written &#x23;: login")
        << replyEnvelope(responseElement("userLogin", "<return href=\"&#x23;r\"/>")
                         + "<multiRef id=\"r\" xsi:type=\"ns2:LoginResult\" xmlns:ns2=\"" + ns + "\"><code>0</code>"
                         "<token>tok</token></multiRef>")
        << login << 0 << QByteArray("tok");
    QTest::newRow("a reference's '#' written &#x23;: software")
        << replyEnvelope(responseElement("queryLatestPublicSofts", "<return><code>0</code><tavroJoxSoftList>"
                                                                   "<tavroJoxSoft href=\"&#x23;r\"/></tavroJoxSoftList>"
                                                                   "</return>")
                         + "<multiRef id=\"r\"><softId>3</softId><softName>Tool</softName></multiRef>")
        << software << 0 << QByteArray("Tool");
    QTest::newRow("SOAP 1.2: a reference's '#' written &#35;")
        << envelope12(responseElement("userLogin", "<return enc:ref=\"&#35;r1\"/><x enc:id=\"r1\"><code>0</code>"
                                                   "<token>tok</token></x>"))
        << login << 0 << QByteArray("tok");

    // Long ids and references, as far as the runtime keeps them: an id its
    // first 1 022 bytes, a SOAP 1.2 reference as many without '#' and one
    // less with it. Ids alike in those bytes are one to it within the
    // response; a SOAP 1.2 value after the response it never finds.
    const QByteArray alike(1100, 'k');
    for (const bool after : {false, true}) {
        const auto value = [&](const QByteArray &ref, const QByteArray &id) {
            const QByteArray x = "<x enc:id=\"" + id + "\"><code>0</code><token>tok</token></x>";
            return envelope12(responseElement("userLogin", "<return enc:ref=\"" + ref + "\"/>" + (after ? "" : x))
                              + (after ? x : ""));
        };
        const QByteArray where = after ? "after the response" : "in the response";
        const int found = after ? int(SOAP_MISSING_ID) : 0;
        const QByteArray token = after ? QByteArray() : QByteArray("tok");
        QTest::addRow("SOAP 1.2: a reference without '#' to an id alike in 1 022 bytes, %s", where.constData())
            << value(alike + "r", alike + "i") << login << found << token;
        QTest::addRow("SOAP 1.2: a reference with '#' to an id alike in 1 021 bytes, %s", where.constData())
            << value("#" + alike, alike.left(1021)) << login << found << token;
        QTest::addRow("SOAP 1.2: a reference without '#' of 1 021 bytes to an id of 1 022, %s", where.constData())
            << value(alike.left(1021), alike.left(1022)) << login << int(SOAP_MISSING_ID) << QByteArray();
    }

    // References to nothing and ids given twice where the runtime reads no
    // value: no error of the form's.
    QTest::newRow("a reference to nothing in the header")
        << replyEnvelope(goodResponse, "<soap:Header><h href=\"#top\"/></soap:Header>") << login << 0 << QByteArray("tok");
    // (TavroDiag's records keep the first child no member takes as literal
    // text: an element of its own, <z/>, is that child in these replies.)
    QTest::newRow("a reference to nothing in an element the call does not know")
        << replyEnvelope(responseElement("userLogin", "<return><code>0</code><token>tok</token><z/><x href=\"#top\"/>"
                                                      "</return>"))
        << login << 0 << QByteArray("tok");
    QTest::newRow("a reference to nothing after the response")
        << replyEnvelope(goodResponse + "<after href=\"#top\"/>") << login << 0 << QByteArray("tok");
    QTest::newRow("a reference to nothing in a fault's detail")
        << fault11("f:Server", "<detail><x href=\"#top\"/></detail>") << login << int(SOAP_SVR_FAULT)
        << QByteArray("maintenance");
    QTest::newRow("an id given twice in the header")
        << replyEnvelope(goodResponse, "<soap:Header><h id=\"a\"/><g id=\"a\"/></soap:Header>") << login << 0
        << QByteArray("tok");
    QTest::newRow("an id given twice in elements the call does not know")
        << replyEnvelope(responseElement("userLogin", "<return><code>0</code><token>tok</token><x id=\"a\"/>"
                                                      "<y id=\"a\"/></return>"))
        << login << 0 << QByteArray("tok");
    QTest::newRow("an id given twice after the response")
        << replyEnvelope(goodResponse + "<after id=\"a\"/><after id=\"a\"/>") << login << 0 << QByteArray("tok");
    QTest::newRow("an id given twice in a fault's detail")
        << fault11("f:Server", "<detail><x id=\"a\"/><y id=\"a\"/></detail>") << login << int(SOAP_SVR_FAULT)
        << QByteArray("maintenance");
    QTest::newRow("SOAP 1.2: a reference to nothing in an element the call does not know")
        << envelope12(responseElement("userLogin", "<return><code>0</code><token>tok</token><z/><x enc:ref=\"top\"/>"
                                                   "</return>"))
        << login << 0 << QByteArray("tok");
    // Where the runtime reads the value, it refuses it.
    QTest::newRow("a reference to nothing in a text the call reads")
        << replyEnvelope(responseElement("userLogin", "<return><code>0</code><token href=\"#top\"/></return>")) << login
        << int(SOAP_MISSING_ID) << QByteArray();
    QTest::newRow("a reference to nothing in a number the call reads, then a type error")
        << replyEnvelope(responseElement("queryLatestPublicSofts", "<return><code>0</code><tavroJoxSoftList><tavroJoxSoft>"
                                                                   "<softName href=\"#top\"/><softId>x</softId>"
                                                                   "</tavroJoxSoft></tavroJoxSoftList></return>"))
        << software << int(SOAP_TYPE) << QByteArray();
    QTest::newRow("a reference to nothing in a number the call reads")
        << replyEnvelope(responseElement("queryLatestPublicSofts", "<return><code>0</code><tavroJoxSoftList><tavroJoxSoft>"
                                                                   "<softId href=\"#top\"/></tavroJoxSoft>"
                                                                   "</tavroJoxSoftList></return>"))
        << software << int(SOAP_MISSING_ID) << QByteArray();
    QTest::newRow("SOAP 1.2: an empty reference in a text the call reads")
        << envelope12(responseElement("userLogin", "<return><code>0</code><token enc:ref=\"\"/></return>")) << login
        << int(SOAP_MISSING_ID) << QByteArray();
    QTest::newRow("an id given twice in texts the call reads")
        << replyEnvelope(responseElement("userLogin", "<return><code id=\"a\">0</code><token id=\"a\">t</token>"
                                                      "</return>"))
        << login << int(SOAP_DUPLICATE_ID) << QByteArray();
    QTest::newRow("an id given twice, the call reading one")
        << replyEnvelope(responseElement("userLogin", "<return><code>0</code><x id=\"a\">1</x><token id=\"a\">t</token>"
                                                      "</return>"))
        << login << 0 << QByteArray("t");

    // A nil value referred to: an empty record, or no text.
    QTest::newRow("a nil record referred to: an empty one")
        << replyEnvelope(responseElement("userLogin", "<return href=\"#r\"/>") + "<multiRef id=\"r\" xsi:nil=\"true\"/>")
        << login << 0 << QByteArray("<null>");
    QTest::newRow("a nil text referred to")
        << replyEnvelope(responseElement("userLogin", "<return><code>0</code><token href=\"#r\"/></return>")
                         + "<multiRef id=\"r\" xsi:nil=\"true\"/>")
        << login << int(SOAP_MISSING_ID) << QByteArray();

    // A fault's code in any text form.
    for (const QByteArray &code : {QByteArray("<![CDATA[f:Client]]>"), QByteArray("f&#58;Client"),
                                   QByteArray("f:Client<!-- why -->")}) {
        QTest::addRow("a fault's code as %s", code.constData()) << fault11(code) << login << int(SOAP_CLI_FAULT)
                                                                << QByteArray("maintenance");
        QTest::addRow("SOAP 1.2: a fault's code as %s", code.constData())
            << fault12(QByteArray(code).replace("Client", "Sender")) << login << int(SOAP_CLI_FAULT)
            << QByteArray("maintenance");
    }

    // A long prefix the runtime would cut its names with, never used.
    QTest::newRow("a long prefix, declared and never used")
        << "<?xml version=\"1.0\"?><soap:Envelope xmlns:" + QByteArray(1100, 'p') + "=\"" + ns + "\" xmlns:soap=\""
               + Env11 + "\"><soap:Body>" + goodResponse + "</soap:Body></soap:Envelope>"
        << login << 0 << QByteArray("tok");

    // What the runtime forgives, with more than 4 KB after it.
    QTest::newRow("an attribute's prefix no declaration binds")
        << replyEnvelope(responseElement("userLogin", "<return q:x=\"1\"><code>0</code>" + padding()
                                                      + "<token>tok</token></return>"))
        << login << 0 << QByteArray("tok");
    QTest::newRow("an element's prefix no declaration binds")
        << replyEnvelope(responseElement("userLogin", "<return><code>0</code><z/><q:x/>" + padding()
                                                      + "<token>tok</token></return>"))
        << login << 0 << QByteArray("tok");
    QTest::newRow("an entity no declaration makes")
        << replyEnvelope(responseElement("userLogin", "<return><code>0</code><x>&foo;</x>" + padding()
                                                      + "<token>a&nbsp;b</token></return>"))
        << login << 0 << QByteArray("a\xc2\xa0" "b");
    QTest::newRow("an end tag of another name")
        << replyEnvelope(responseElement("userLogin", "<return><code>0</code><z/><x>1</y>" + padding()
                                                      + "<token>tok</token></return>"))
        << login << 0 << QByteArray("tok");
    QTest::newRow("a document type")
        << "<!DOCTYPE x>" + replyEnvelope(responseElement("userLogin", "<return><code>0</code>" + padding()
                                                                           + "<token>tok</token></return>"))
        << login << 0 << QByteArray("tok");
    QTest::newRow("the root's attribute of a prefix no declaration binds")
        << replyEnvelope(goodResponse).replace("<soap:Envelope ", "<soap:Envelope q:x=\"1\" ") << login << 0
        << QByteArray("tok");
    // What the runtime refuses, it refuses itself.
    QTest::newRow("a name given twice on the root")
        << replyEnvelope(goodResponse).replace("<soap:Envelope ", "<soap:Envelope x=\"1\" x=\"2\" ") << login
        << int(SOAP_SYNTAX_ERROR) << QByteArray();

    // A text whose content is markup: the runtime keeps it as it came, its
    // references, ids, declarations and prefixes too.
    const QByteArray markup = "see <a href=\"#top\">here</a>, <b id=\"i\" xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:c "
                              "p:x=\"1\"/>&amp;</b><!-- note --><q:d xmlns:q=\"" + ns + "\"/>";
    const QByteArray markupRead = "see <a href=\"#top\">here</a>, <b id=\"i\" xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:c "
                                  "p:x=\"1\"/>&</b><q:d xmlns:q=\"" + ns + "\"/>";
    for (const bool v12 : {false, true}) {
        const auto envelope = [v12](const QByteArray &body) { return v12 ? envelope12(body) : replyEnvelope(body); };
        const QByteArray v = v12 ? "SOAP 1.2: " : "";
        QTest::newRow(v + "a text whose content is markup")
            << envelope(responseElement("userLogin", loginContent(markup))) << login << 0 << markupRead;
        QTest::newRow(v + "a text whose content is markup, in a value referred to")
            << envelope(responseElement("userLogin", v12 ? "<return enc:ref=\"r\"/><x enc:id=\"r\">" + loginContent(markup).mid(8)
                                                         : QByteArray("<return href=\"#r\"/>"))
                        + (v12 ? QByteArray() : "<multiRef id=\"r\">" + loginContent(markup).mid(8).replace("</return>", "</multiRef>")))
            << login << 0 << markupRead;
        QTest::newRow(v + "numbers whose content is markup, in products")
            << envelope(responseElement("getRegisteredProductsForJox", "<return><code>0</code><productDTOs><serialNo>"
                                                                        "<x id=\"s\" xmlns:n=\"urn:n\">1</x>2"
                                                                        "</serialNo></productDTOs></return>"))
            << products << 0 << QByteArray("<x id=\"s\" xmlns:n=\"urn:n\">1</x>2");
        // The form stops at a reference that runs into the next tag, where
        // the runtime reads on (the tag is in the reference's name): the
        // text before it is one the reply's end does not cut off.
        QTest::newRow(v + "a text whose content is markup, then a reference that runs into a tag")
            << envelope(responseElement("userLogin", "<return><code>0</code><token>" + markup
                                                      + "</token><p>x&ab<c/></p></return>"))
            << login << 0 << markupRead;
        // An href that names no id of the reply is a link's address, kept.
        QTest::newRow(v + "a text that is a link")
            << envelope(responseElement("userLogin", loginContent("<a href=\"http://www.example.com/\">here</a>")))
            << login << 0 << QByteArray("<a href=\"http://www.example.com/\">here</a>");
        QTest::newRow(v + "a serial number that is a link")
            << envelope(responseElement("getRegisteredProductsForJox", "<return><code>0</code><productDTOs><serialNo>"
                                                                        "<a href='x.html'>1</a></serialNo></productDTOs>"
                                                                        "</return>"))
            << products << 0 << QByteArray("<a href='x.html'>1</a>");
    }
    QTest::newRow("a fault's string whose content is markup")
        << fault11("f:Server", "").replace("<faultstring>maintenance</faultstring>",
                                           "<faultstring>down <a href=\"#top\"/> now</faultstring>")
        << login << int(SOAP_SVR_FAULT) << QByteArray("down <a href=\"#top\"/> now");

    // A value the reply's fault cuts off: the runtime meets the fault (in a
    // record's value; a text's it reads as a string, markup and all).
    QTest::newRow("a reference to a value a fault cuts off")
        << replyEnvelope(responseElement("userLogin", "<return href=\"#r\"/>") + "<multiRef id=\"r\"><code>0</code>"
                         + padding() + "<token x=\"1\" x=\"2\">tok</token></multiRef>")
        << login << int(SOAP_SYNTAX_ERROR) << QByteArray();
    // A '&' in a namespace or a QName, decoded before it is compared.
    QTest::newRow("a '&' in a namespace")
        << replyEnvelope(responseElement("userLogin", "<return xmlns:q=\"urn:a&amp;b\" xsi:type=\"q:T\"><code>0</code>"
                                                      "<q:x/><token>tok</token></return>"))
        << login << 0 << QByteArray("tok");
    QTest::newRow("the service's namespace written with a reference")
        << replyEnvelope("<t:userLoginResponse xmlns:t=\"" + QByteArray(ns).replace(":", "&#58;") + "\">" + loginContent()
                         + "</t:userLoginResponse>")
        << login << 0 << QByteArray("tok");
    QTest::newRow("a QName's prefix written with a reference")
        << replyEnvelope(responseElement("userLogin", "<return xmlns:q=\"" + ns + "\" xsi:type=\"&#113;:LoginResult\">"
                                                      "<code>0</code><token>tok</token></return>"))
        << login << 0 << QByteArray("tok");
    QTest::newRow("SOAP 1.2: a '&' in a namespace")
        << envelope12(responseElement("userLogin", "<return xmlns:q=\"urn:a&amp;b\" xsi:type=\"q:T\"><code>0</code>"
                                                   "<q:x/><token>tok</token></return>"))
        << login << 0 << QByteArray("tok");

    // Names as the runtime reads them: any bytes up to a blank, '>' or
    // '/', none at all too; an end tag closes the element open whatever it
    // names, and the form's end tags name it in bytes the runtime's own end
    // tags take.
    for (const bool v12 : {false, true}) {
        const auto envelope = [v12](const QByteArray &body) { return v12 ? envelope12(body) : replyEnvelope(body); };
        const QByteArray v = v12 ? "SOAP 1.2: " : "";
        for (const QByteArray &name : {QByteArray("pdt<x"), QByteArray("pdt&x"), QByteArray("pdt\"x"),
                                       QByteArray("pdt'x")})
            QTest::addRow("%sa '%c' in a start tag's name", v.constData(), name[3])
                << envelope(responseElement("getRegisteredProductsForJox",
                                            "<return><code>0</code><productDTOs><" + name + ">1</pdt><serialNo>98761234"
                                            "</serialNo></productDTOs></return>"))
                << products << 0 << QByteArray("98761234");
        QTest::newRow(v + "an element without a name")
            << envelope(responseElement("userLogin", "<return><code>0</code><token>tok</token><>" + padding()
                                                      + "</></return>"))
            << login << 0 << QByteArray("tok");
        // (To the runtime it ends the record: the member after it is not
        // read.)
        QTest::newRow(v + "an element without a name, then the member")
            << envelope(responseElement("userLogin", "<return><code>0</code><><x/></a>" + padding()
                                                      + "<token>tok</token></return>"))
            << login << 0 << QByteArray("<null>");
    }

    // Names of characters as the runtime's table reads them: regardless of
    // case, the first of a name in two cases winning, 0x7F for any other.
    const QByteArray names = "a&iexcl;&Agrave;&agrave;&NBSP;&q;&;&yuml;&LT;&nbsp\"x;&lt;b";
    const QByteArray namesRead = "a\xC2\xA1\xC3\x80\xC3\x80\xC2\xA0\x7F\x7F\xC3\xBF\x7F\xC2\xA0<b";
    QTest::newRow("names of characters in a text") << replyEnvelope(responseElement("userLogin", loginContent(names)))
                                                   << login << 0 << namesRead;
    QTest::newRow("names of characters in a text, in a value referred to")
        << replyEnvelope(responseElement("getRegisteredProductsForJox", "<return><code>0</code><productDTOs><serialNo "
                                                                        "id=\"s\">" + names + "</serialNo></productDTOs>"
                                                                        "<productDTOs><serialNo href=\"#s\"/>"
                                                                        "</productDTOs></return>"))
        << products << 0 << namesRead + "," + namesRead;
    QTest::newRow("names of characters in serial numbers")
        << replyEnvelope(responseElement("getRegisteredProductsForJox", "<return><code>0</code><productDTOs><serialNo>"
                                                                        "1&copy;2&x;3</serialNo></productDTOs></return>"))
        << products << 0 << QByteArray("1\xC2\xA9" "2\x7F" "3");
    QTest::newRow("names of characters in attributes carried along in a fault's string")
        << fault11("f:Server", "").replace("<faultstring>maintenance</faultstring>",
                                           "<faultstring>down <a x=\"&iexcl;&q;&amp;\" y='&yuml;&;'>&Eacute;</a> now"
                                           "</faultstring>")
        << login << int(SOAP_SVR_FAULT)
        << QByteArray("down <a x=\"\xC2\xA1\x7F&\" y='\xC3\xBF\x7F'>\xC3\x89</a> now");
    // Ids and references with names in them, decoded as the runtime decodes
    // them before it compares them.
    const auto referred = [](const QByteArray &id, const QByteArray &href) {
        return replyEnvelope(responseElement("getRegisteredProductsForJox",
                                             "<return><code>0</code><productDTOs><serialNo id=\"" + id + "\">1</serialNo>"
                                             "</productDTOs><productDTOs><serialNo href=\"" + href + "\"/></productDTOs>"
                                             "</return>"));
    };
    QTest::newRow("a reference to an id of another name of a character")
        << referred("a&iexcl;", "#a&cent;") << products << int(SOAP_MISSING_ID) << QByteArray();
    QTest::newRow("a reference to an id of the same character, named in another case")
        << referred("a&agrave;", "#a&#xC0;") << products << 0 << QByteArray("1,1");
    QTest::newRow("a reference to an id of a name the runtime does not know")
        << referred("a&q;", "#a&#127;") << products << 0 << QByteArray("1,1");
    QTest::newRow("a reference to an id of a name in capitals")
        << referred("a&NBSP;", "#a&nbsp;") << products << 0 << QByteArray("1,1");
    QTest::newRow("SOAP 1.2: a reference to an id of another name of a character")
        << envelope12(responseElement("userLogin", "<return enc:ref=\"a&NBSP;\"/><x enc:id=\"a&iexcl;\"><code>0</code>"
                                                   "<token>tok</token></x>"))
        << login << int(SOAP_MISSING_ID) << QByteArray();
    QTest::newRow("SOAP 1.2: a reference to an id of the same character")
        << envelope12(responseElement("userLogin", "<return enc:ref=\"a&NBSP;\"/><x enc:id=\"a&#160;\"><code>0</code>"
                                                   "<token>tok</token></x>"))
        << login << 0 << QByteArray("tok");

    // A literal member keeps the elements within it as the reply wrote
    // them, names of characters in their values too (only its own start
    // tag's values are decoded).
    QTest::newRow("names of characters in values within a literal member")
        << replyEnvelope(responseElement("userLogin", "<return><code>0</code><token>tok</token><z a=\"&eth;\"><y a=\"&eth;&q;\""
                                                      " b='&Agrave;&;'/></z></return>"))
        << item << 0 << QByteArray("<z a=\"\xC3\x90\"><y a=\"&eth;&q;\" b='&Agrave;&;'/></z>");
    QTest::newRow("SOAP 1.2: names of characters in values within a literal member")
        << envelope12(responseElement("userLogin", "<return><code>0</code><token>tok</token><z><y a=\"&NBSP;&yuml;\"/></z>"
                                                   "</return>"))
        << item << 0 << QByteArray("<z><y a=\"&NBSP;&yuml;\"/></z>");
    QTest::newRow("names of characters in values within a fault's detail")
        << fault11("f:Server", "<detail><x a=\"&eth;\"><y b='&q;'/></x></detail>") << item << int(SOAP_SVR_FAULT)
        << QByteArray("maintenance detail <x a=\"\xC3\x90\"><y b='&q;'/></x>");

    // Attributes without a value (not XML), which the runtime reads: a nil
    // without one is no nil to it.
    QTest::newRow("a message nil without a value")
        << replyEnvelope(responseElement("userLogin", "<return><code>0</code><message xsi:nil/><token>tok</token>"
                                                      "</return>"))
        << login << 0 << QByteArray("tok");
    QTest::newRow("a token nil without a value")
        << replyEnvelope(responseElement("userLogin", "<return><code>0</code><token xsi:nil>tok</token></return>"))
        << login << 0 << QByteArray("tok");
    QTest::newRow("SOAP 1.2: a token nil without a value, empty")
        << envelope12(responseElement("userLogin", "<return><code>0</code><token xsi:nil/></return>")) << login << 0
        << QByteArray("");
    QTest::newRow("records and serial numbers nil without a value")
        << replyEnvelope(responseElement("getRegisteredProductsForJox",
                                         "<return><code>0</code><productDTOs xsi:nil><serialNo>1</serialNo>"
                                         "</productDTOs><productDTOs><serialNo xsi:nil/></productDTOs></return>"))
        << products << 0 << QByteArray("1,");
    QTest::newRow("a software record nil without a value, referred to")
        << replyEnvelope(responseElement("queryLatestPublicSofts",
                                         "<return><code>0</code><tavroJoxSoftList><tavroJoxSoft href=\"#s\"/>"
                                         "</tavroJoxSoftList></return>")
                         + "<multiRef id=\"s\" xsi:nil><softId>3</softId><softName>Tool</softName></multiRef>")
        << software << 0 << QByteArray("Tool");

    // Characters past U+FFFF, which the runtime read with a stray ';'.
    QTest::newRow("characters past U+FFFF")
        << replyEnvelope(responseElement("userLogin", loginContent("a&#x1F600;b&#128512;c"))) << login << 0
        << QByteArray("a\xF0\x9F\x98\x80" "b\xF0\x9F\x98\x80" "c");
    QTest::newRow("SOAP 1.2: characters past U+FFFF")
        << envelope12(responseElement("userLogin", loginContent("&#x1F600;"))) << login << 0
        << QByteArray("\xF0\x9F\x98\x80");
    // Four bytes, each bit of the character in its place: U+20BB7, a letter
    // of names, and U+20000.
    QTest::newRow("characters from U+20000 up")
        << replyEnvelope(responseElement("userLogin", loginContent("a&#x20BB7;b&#131072;c"))) << login << 0
        << QByteArray("a\xF0\xA0\xAE\xB7" "b\xF0\xA0\x80\x80" "c");
    QTest::newRow("SOAP 1.2: characters from U+20000 up")
        << envelope12(responseElement("userLogin", loginContent("&#x20BB7;&#131072;"))) << login << 0
        << QByteArray("\xF0\xA0\xAE\xB7\xF0\xA0\x80\x80");
    QTest::newRow("characters from U+20000 up, in products")
        << replyEnvelope(responseElement("getRegisteredProductsForJox", "<return><code>0</code><productDTOs><serialNo>"
                                                                        "&#x20BB7;</serialNo></productDTOs></return>"))
        << products << 0 << QByteArray("\xF0\xA0\xAE\xB7");
}

// Replies the runtime alone reads are read through the normal form with
// the same result: the runtime's own, read again here with it alone.
void TestSoapFailures::asTheRuntimeReads()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, reader);
    QFETCH(int, result);
    QFETCH(QByteArray, value);

    SoapReplyServer server;
    // The runtime alone misreads long character references: it is the judge
    // of the reply with them in UTF-8.
    const QByteArray asMeant = meant(reply);
    server.setKept(asMeant == reply);
    const auto text = [](const char *t) { return t ? QByteArray(t) : QByteArray("<null>"); };
    const auto read = [&](bool bare, QByteArray &out) {
        const QByteArray &served = bare ? asMeant : reply;
        SoapTestContext context(Unhurried, CC, SIGN);
        if (bare && !SoapReplyBounds::handRepliesAsTheyCame(context.soap()))
            return -1;
        int status = 0;
        switch (Reader(reader)) {
        case Reader::Login: {
            ns1__userLoginResponse response;
            status = playReply(server, context, served, soap_call___ns1__userLogin, response);
            if (response.return_)
                out = text(response.return_->token);
            break;
        }
        case Reader::Item: {
            ns1__userLoginResponse response;
            status = playReply(server, context, served, soap_call___ns1__userLogin, response);
            if (response.return_)
                out = text(response.return_->__item);
            break;
        }
        case Reader::Products: {
            ns1__getRegisteredProductsForJoxResponse response;
            status = playReply(server, context, served, soap_call___ns1__getRegisteredProductsForJox, response);
            QList<QByteArray> serials;
            for (int i = 0; response.return_ && i < response.return_->__sizeproductDTOs; ++i)
                serials << text(response.return_->productDTOs[i]->serialNo);
            out = serials.join(',');
            break;
        }
        case Reader::Software: {
            ns1__queryLatestPublicSoftsResponse response;
            status = playReply(server, context, served, soap_call___ns1__queryLatestPublicSofts, response);
            QList<QByteArray> names;
            for (int i = 0; response.return_ && response.return_->tavroJoxSoftList
                            && i < response.return_->tavroJoxSoftList->__sizetavroJoxSoft;
                 ++i)
                names << text(response.return_->tavroJoxSoftList->tavroJoxSoft[i]->softName);
            out = names.join(',');
            break;
        }
        }
        if (status != SOAP_OK)
            out = context->fault ? text(*soap_faultstring(context.soap())) : QByteArray();
        if (status != SOAP_OK && Reader(reader) == Reader::Item && context->fault)
            out += " detail " + text(*soap_faultdetail(context.soap()));
        return status;
    };
    QByteArray alone;
    QCOMPARE(read(true, alone), result);
    QCOMPARE(alone, value);
    QByteArray formed;
    QCOMPARE(read(false, formed), result);
    QCOMPARE(formed, value);
}

void TestSoapFailures::workOfTheForm_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("entries");

    // Entries referring to a value that holds 40 references to an id of
    // 100 000 bytes: each reference's id used to be looked up for each copy.
    const QByteArray longId(100000, 'i');
    const QByteArray value = "<multiRef id=\"v\">" + ("<serialNo href=\"#" + longId + "\"/>").repeated(40)
                             + "</multiRef><multiRef id=\"" + longId + "\">98761234</multiRef>";
    QTest::newRow("copies of references to a long id")
        << replyEnvelope(responseElement("getRegisteredProductsForJox", "<return><code>0</code>"
                                         + QByteArray("<productDTOs href=\"#v\"/>").repeated(1000) + "</return>")
                         + value)
        << 0 << 1000;
    // Twenty ids that differ in their last bytes alone: within the first
    // 1 022 bytes, which the runtime keeps of an id, they are twenty ids;
    // past them, one given twenty times.
    for (const int length : {1000, 20000}) {
        QByteArray ids, refs;
        for (int i = 0; i < 20; ++i) {
            const QByteArray id = QByteArray(length, 'k') + QByteArray::number(i);
            ids += "<multiRef id=\"" + id + "\">9876" + QByteArray::number(i) + "</multiRef>";
            refs += "<serialNo href=\"#" + id + "\"/>";
        }
        QTest::addRow("references to ids of %d bytes that differ in their last bytes", length)
            << replyEnvelope(responseElement("getRegisteredProductsForJox", "<return><code>0</code>"
                                             + QByteArray("<productDTOs href=\"#v\"/>").repeated(1000) + "</return>")
                             + "<multiRef id=\"v\">" + refs + "</multiRef>" + ids)
            << (length < 1000 + 22 ? 0 : int(SOAP_DUPLICATE_ID)) << (length < 1000 + 22 ? 1000 : 0);
    }
    const auto products = [](const QByteArray &entries, const QByteArray &after = QByteArray()) {
        return replyEnvelope(responseElement("getRegisteredProductsForJox", "<return><code>0</code>" + entries
                                                                                + "</return>")
                             + after);
    };
    const QByteArray entry = "<productDTOs><serialNo>98761234</serialNo></productDTOs>";
    // A well-formed value full of references is read, in one pass.
    QTest::newRow("an entry with a value of 200 000 &amp;")
        << products("<productDTOs note=\"" + QByteArray("&amp;").repeated(200000) + "\"><serialNo>98761234</serialNo>"
                    "</productDTOs>")
        << 0 << 1;
    // Ids nested in one value, each referred to once from an element the
    // call does not read: the copies pass the budget, and measuring them
    // costs no more than reading them.
    QByteArray nested, referring;
    for (int i = 0; i < 3000; ++i) {
        nested += "<a id=\"n" + QByteArray::number(i) + "\">";
        referring += "<b href=\"#n" + QByteArray::number(i) + "\"/>";
    }
    nested += QByteArray("</a>").repeated(3000);
    QTest::newRow("ids nested in one value, each referred to once")
        << products("<note>" + referring + "</note>" + entry, "<multiRef id=\"v\">" + nested + "</multiRef>")
        << int(SOAP_EOM) << 0;
    // Entries whose serials refer each to one of values nested in one
    // another: the content of each, as it came, holds those within it and
    // a long attribute, and was read anew for each, where the form writes
    // each in a few bytes (the runtime alone misses them).
    QByteArray serials, values, closers;
    for (int i = 0; i < 300; ++i) {
        serials += "<productDTOs><serialNo href=\"#d" + QByteArray::number(i) + "\"/></productDTOs>";
        values += "<v id=\"d" + QByteArray::number(i) + "\">t<a href=\"#e\">";
        closers += "</a></v>";
    }
    QTest::newRow("serials of values nested in one another, read as they came")
        << products(serials, "<multiRef>" + values + "<j z=\"" + QByteArray(20000, 'j') + "\"/>" + closers
                                 + "</multiRef><multiRef id=\"e\">1</multiRef>")
        << int(SOAP_EOM) << 0;
    // Entries whose ids one std::hash sends to one value.
    QByteArray colliding;
    for (const std::string &key : StdHashCollisions::keys(10, StdHashCollisions::markup()))
        colliding += "<productDTOs id=\"" + QByteArray::fromStdString(key) + "\"><serialNo>98761234</serialNo></productDTOs>";
    QTest::newRow("entries with ids of one std::hash value") << products(colliding) << 0 << 1024;
    // A value of named references the runtime looks up (&q;), as an
    // attribute or a text, referred to from an element of each entry: the
    // copies are within the bytes the reply may make, but each is read again
    // by the runtime (where the runtime alone reads the value once), past
    // the work the reply may buy. At 100 KB, 1 MB and 8 MB.
    const auto referred = [&](int names, int entries, bool attribute) {
        const QByteArray value = QByteArray("&q;").repeated(names);
        return products(QByteArray("<productDTOs><serialNo>98761234</serialNo><x href=\"#v\"/></productDTOs>").repeated(entries),
                        attribute ? "<multiRef id=\"v\" a=\"" + value + "\">t</multiRef>"
                                  : "<multiRef id=\"v\">" + value + "</multiRef>");
    };
    for (const bool attribute : {true, false}) {
        const char *where = attribute ? "an attribute" : "a text";
        QTest::addRow("%s of &q; referred to, 100 KB", where) << referred(30000, 15, attribute) << int(SOAP_EOM) << 0;
        QTest::addRow("%s of &q; referred to, 1 MB", where) << referred(340000, 3, attribute) << int(SOAP_EOM) << 0;
        QTest::addRow("%s of &q; referred to, 8 MB", where) << referred(60, 115000, attribute) << int(SOAP_EOM) << 0;
        QTest::addRow("%s of &q; referred to a few times", where) << referred(2000, 10, attribute) << 0 << 10;
    }
    // A value of elements with many attributes the entries do not read,
    // referred to from each: the runtime looks each attribute of each copy
    // up in its list of attributes, where the runtime alone reads the value
    // once.
    const auto attributesReferred = [&](int elements, int entries, int count = 16, int pad = 0) {
        QByteArray attributes;
        for (int a = 0; a < count; ++a)
            attributes += " a" + QByteArray::number(a) + "=\"\"";
        return products(QByteArray("<productDTOs href=\"#v\"/>").repeated(entries)
                            + (pad ? "<pad>" + QByteArray(pad, 'x') + "</pad>" : QByteArray()),
                        "<multiRef id=\"v\"><serialNo>98761234</serialNo>" + ("<z" + attributes + "/>").repeated(elements)
                            + "</multiRef>");
    };
    QTest::newRow("a value of attributes referred to, 100 KB, a few copies") << attributesReferred(1000, 3) << 0 << 3;
    QTest::newRow("a value of attributes referred to, 100 KB") << attributesReferred(1000, 12) << int(SOAP_EOM) << 0;
    QTest::newRow("a value of attributes referred to, 1 MB") << attributesReferred(10000, 2) << int(SOAP_EOM) << 0;
    QTest::newRow("a value of attributes referred to, 8 MB") << attributesReferred(9000, 8, 64, 3900000) << int(SOAP_EOM) << 0;
    // A value of empty elements, a quarter of the reply, that entries refer
    // to: the runtime reads each element of each copy through the entry's
    // members (ElementPrice each).
    QTest::newRow("a value of empty elements referred to, 100 KB, a few copies")
        << attributesReferred(6000, 3, 0, 70000) << 0 << 3;
    QTest::newRow("a value of empty elements referred to by 16 entries, 100 KB")
        << attributesReferred(6000, 16, 0, 70000) << int(SOAP_EOM) << 0;
    QTest::newRow("a value of empty elements referred to by 16 entries, 1 MB")
        << attributesReferred(62500, 16, 0, 700000) << int(SOAP_EOM) << 0;
    QTest::newRow("a value of empty elements referred to by 16 entries, 8 MB")
        << attributesReferred(500000, 16, 0, 6000000) << int(SOAP_EOM) << 0;
    // A serial number whose markup the form writes otherwise, kept as it
    // came, then &; to 8 MB: each a look-up of the runtime's, refused.
    QTest::newRow("a kept serial number of &;, 8 MB")
        << products("<productDTOs><serialNo>1<b id=\"i\"/>" + QByteArray("&;").repeated(4100000)
                    + "</serialNo></productDTOs>")
        << int(SOAP_EOM) << 0;
    // The same references in the names of elements within it: the form
    // writes names as they came and pays no look-up for them (the runtime
    // reading the form looks none up there), but the runtime reading the
    // content as a text does: nothing the form paid stands for them.
    QTest::newRow("a kept serial number of &q; in names, 1 MB")
        << products("<productDTOs><serialNo>1<b id=\"i\"/>" + ("<a" + QByteArray("&q;").repeated(300) + "/>").repeated(1160)
                    + "</serialNo></productDTOs>")
        << int(SOAP_EOM) << 0;
    // One prefix bound anew to 26 namespaces the runtime takes for the
    // encoding's, with the names it reads there: the runtime alone's list of
    // attributes stays short, the form's holds each name under each
    // namespace's prefix, and the runtime clears that list at each element.
    // Many elements after it cost it past what the reply may buy.
    QByteArray rebound;
    for (int k = 0; k < 26; ++k)
        rebound += "<a xmlns:e=\"http://www.w3.org/" + QByteArray::number(k) + "/soap-encoding\" e:arrayType=\"x\""
                   " e:itemType=\"x\" e:offset=\"\" e:position=\"\" e:arraySize=\"\" e:z0=\"\" e:z1=\"\" e:z2=\"\"/>";
    QTest::newRow("one prefix bound anew to 26 namespaces, then 100 KB of elements")
        << products("<productDTOs>" + rebound + QByteArray("<a/>").repeated(25000) + "<serialNo>98761234</serialNo>"
                    "</productDTOs>")
        << 0 << 1;
    QTest::newRow("one prefix bound anew to 26 namespaces, then 1 MB of elements")
        << products("<productDTOs>" + rebound + QByteArray("<a/>").repeated(250000) + "<serialNo>98761234</serialNo>"
                    "</productDTOs>")
        << int(SOAP_EOM) << 0;
    QTest::newRow("an entry with a value of &;, 8 MB")
        << products("<productDTOs note=\"" + QByteArray("&;").repeated(4100000) + "\"><serialNo>98761234</serialNo>"
                    "</productDTOs>")
        << int(SOAP_EOM) << 0;
}

// The form's work is charged to the call and stays within WorkFactor times
// the reply (and WorkBase), whatever it makes, and no less than the reply: a
// count, held whatever the machine's load.
void TestSoapFailures::workOfTheForm()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, result);
    QFETCH(int, entries);

    SoapReplyServer server;
    SoapTestContext context(Unhurried, CC, SIGN);
    ns1__getRegisteredProductsForJoxResponse response;
    QCOMPARE(playReply(server, context, reply, soap_call___ns1__getRegisteredProductsForJox, response), result);
    QCOMPARE(response.return_ ? response.return_->__sizeproductDTOs : 0, result ? response.return_ ? response.return_->__sizeproductDTOs : 0 : entries);
    // The form's work, charged to the call where the form was made.
    const ULONG64 worked = SoapReplyBounds::formWork(context.soap());
    if (result != SOAP_EOM)
        QCOMPARE(SoapReplyBudget::worked(context.soap()), worked);
    const ULONG64 bound = SoapReplyForm::WorkFactor * ULONG64(reply.size()) + SoapReplyForm::WorkBase;
    // Every byte of the reply is looked at, none past the bound.
    QVERIFY2(worked >= ULONG64(reply.size()), qPrintable(QString("work %1").arg(worked)));
    QVERIFY2(worked <= bound, qPrintable(QString("work %1, bound %2").arg(worked).arg(bound)));
}

void TestSoapFailures::readersLookOncePerElement_data()
{
    QTest::addColumn<int>("reader");
    QTest::addColumn<bool>("copies");
    QTest::addColumn<bool>("keptText");

    for (const int reader : {int(Reader::Software), int(Reader::Products), int(Reader::Login)}) {
        const char *name = reader == int(Reader::Software) ? "software" : reader == int(Reader::Products) ? "products"
                                                                                                           : "login";
        QTest::addRow("%s, a first record of empty elements", name) << reader << false << false;
        QTest::addRow("%s, and records referring to a value of them", name) << reader << true << false;
        QTest::addRow("%s, and a text kept as it came", name) << reader << false << true;
    }
}

// A reply whose form carries a mark (one element with an id) and makes the
// runtime's list of attributes long (64 names that mean nothing, 32
// namespaces), then a record of empty elements before its members: each
// element is offered to every member not yet taken (14 in a software
// record). The readers find an element's marks without walking that list,
// and search the contents kept as they came once for the element, never
// once for each member it is offered to.
void TestSoapFailures::readersLookOncePerElement()
{
    QFETCH(int, reader);
    QFETCH(bool, copies);
    QFETCH(bool, keptText);

    QByteArray names, declarations;
    for (int i = 0; i < 64; ++i)
        names += " n" + QByteArray::number(i) + "=\"\"";
    for (int i = 0; i < 28; ++i)
        declarations += " xmlns:q" + QByteArray::number(i) + "=\"urn:q" + QByteArray::number(i) + "\"";
    const int empties = 25000;
    const QByteArray elements = QByteArray("<a/>").repeated(empties);
    const QByteArray text = keptText ? QByteArray("t<b id=\"k\"/>") : QByteArray("98651234");
    QByteArray operation, content;
    switch (Reader(reader)) {
    case Reader::Software:
        operation = "queryLatestPublicSofts";
        content = "<return><code>0</code><tavroJoxSoftList><tavroJoxSoft>" + elements + "<softName>" + text
                  + "</softName></tavroJoxSoft>"
                  + (copies ? QByteArray("<tavroJoxSoft href=\"#v\"/>").repeated(5) : QByteArray())
                  + "</tavroJoxSoftList></return>";
        break;
    case Reader::Products:
        operation = "getRegisteredProductsForJox";
        content = "<return><code>0</code><productDTOs>" + elements + "<serialNo>" + text + "</serialNo></productDTOs>"
                  + (copies ? QByteArray("<productDTOs href=\"#v\"/>").repeated(5) : QByteArray()) + "</return>";
        break;
    default:
        operation = "userLogin";
        content = "<return>" + elements + "<code>0</code><token>" + text + "</token></return>"
                  + (copies ? QByteArray("<x href=\"#v\"/>").repeated(5) : QByteArray());
        break;
    }
    const QByteArray marked = "<q0:m id=\"i\"" + names + "/>";
    const QByteArray after = copies ? "<multiRef id=\"v\">" + QByteArray("<a/>").repeated(3000) + "</multiRef>"
                                    : QByteArray();
    const QByteArray reply = replyEnvelope(responseElement(operation, content + marked) + after)
                                 .replace("<soap:Body>", "<soap:Body" + declarations + ">");
    SoapReplyServer server;
    SoapTestContext context(Unhurried, CC, SIGN);
    int result = -1;
    int read = 0;
    if (Reader(reader) == Reader::Software) {
        ns1__queryLatestPublicSoftsResponse response;
        result = playReply(server, context, reply, soap_call___ns1__queryLatestPublicSofts, response);
        read = response.return_ && response.return_->tavroJoxSoftList
                   ? response.return_->tavroJoxSoftList->__sizetavroJoxSoft : 0;
    } else if (Reader(reader) == Reader::Products) {
        ns1__getRegisteredProductsForJoxResponse response;
        result = playReply(server, context, reply, soap_call___ns1__getRegisteredProductsForJox, response);
        read = response.return_ ? response.return_->__sizeproductDTOs : 0;
    } else {
        ns1__userLoginResponse response;
        result = playReply(server, context, reply, soap_call___ns1__userLogin, response);
        read = response.return_ && response.return_->token ? 1 : 0;
    }
    QCOMPARE(result, 0);
    QCOMPARE(read, Reader(reader) == Reader::Login ? 1 : copies ? 6 : 1);
    const auto looks = SoapReplyBounds::readerLooks(context.soap());
    const QByteArray seen = "marks " + QByteArray::number(qulonglong(looks.marks)) + ", entries "
                            + QByteArray::number(qulonglong(looks.entries)) + ", text searches "
                            + QByteArray::number(qulonglong(looks.textSearches));
    // The marks looked up for each element offered, without a walk of the
    // runtime's list of attributes for it: the list's entries are passed
    // once in all, however many elements (the names the form gives the
    // list: its namespaces, 64 others, those the runtime reads, the marks).
    QVERIFY2(looks.marks > ULONG64(empties), seen);
    QVERIFY2(looks.entries <= SoapReplyForm::MaxOtherNames + 2 * SoapReplyForm::MaxNamespaces + 64, seen);
    // The contents kept as they came searched at most once an element.
    const ULONG64 inForm = ULONG64(reply.count("<") - reply.count("</")) + (copies ? 5 * 3000 : 0);
    QVERIFY2(looks.textSearches <= (keptText ? inForm : 0), seen);
}

void TestSoapFailures::markedCallsOnOneContext_data()
{
    // Each call's reader, reply, and value read: the login's token, the
    // products' serial numbers or the records' names (joined by ',').
    QTest::addColumn<int>("firstReader");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("firstValue");
    QTest::addColumn<int>("secondReader");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QByteArray>("secondValue");

    const int login = int(Reader::Login), products = int(Reader::Products), software = int(Reader::Software);
    // A text whose markup the form writes otherwise (an id in it: marked),
    // kept as it came; an element with an id nothing refers to (marked).
    const QByteArray kept = "t<b id=\"k\"/>";
    const QByteArray longer = "ttttt<b id=\"k\"/>";
    const QByteArray unreferenced = "<m id=\"i\"/>";
    // The record a value after the response, its only text the kept one:
    // where the readers last looked for a kept content in the first call is
    // where they first look in the second (the replies of one length).
    const auto loginReply = [&](const QByteArray &text, const QByteArray &blanks) {
        return replyEnvelope(responseElement("userLogin", "<return href=\"#r\"/>" + unreferenced)
                             + "<multiRef id=\"r\"><token>" + text + "</token>" + blanks + "</multiRef>");
    };
    QTest::newRow("login, one reply twice")
        << login << loginReply(kept, "") << kept << login << loginReply(kept, "") << kept;
    QTest::newRow("login, a shorter kept text the second time")
        << login << loginReply(longer, "") << longer << login << loginReply(kept, "    ") << kept;

    const QByteArray productsReply = replyEnvelope(
        responseElement("getRegisteredProductsForJox", "<return><code>0</code><productDTOs href=\"#p\"/>"
                                                       "<productDTOs href=\"#p\"/>" + unreferenced + "</return>")
        + "<multiRef id=\"p\"><serialNo>" + kept + "</serialNo></multiRef>");
    const QByteArray bothKept = kept + ',' + kept;
    QTest::newRow("products, entries referring to one value, twice")
        << products << productsReply << bothKept << products << productsReply << bothKept;

    const QByteArray softwareReply = replyEnvelope(
        responseElement("queryLatestPublicSofts", "<return><code>0</code><tavroJoxSoftList><tavroJoxSoft><softName>"
                                                  + kept + "</softName></tavroJoxSoft><tavroJoxSoft href=\"#s\"/>"
                                                  "</tavroJoxSoftList></return>")
        + "<multiRef id=\"s\"><softName>Tool</softName></multiRef>");
    QTest::newRow("software, a record referring to a value, then products")
        << software << softwareReply << kept + ",Tool" << products << productsReply << bothKept;
    QTest::newRow("products, then login")
        << products << productsReply << bothKept << login << loginReply(kept, "") << kept;
}

// Two calls on one context, each reply's form marked and with a text kept
// as it came. What the readers found of the first reply's marks (entries of
// the runtime's list of attributes, which it frees as the next receive
// begins) and kept contents (gone with the call) is never looked at by the
// second: each reads as it would alone.
void TestSoapFailures::markedCallsOnOneContext()
{
    QFETCH(int, firstReader);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, firstValue);
    QFETCH(int, secondReader);
    QFETCH(QByteArray, second);
    QFETCH(QByteArray, secondValue);

    SoapReplyServer server;
    SoapTestContext context(Unhurried, CC, SIGN);
    const auto text = [](const char *t) { return t ? QByteArray(t) : QByteArray("<null>"); };
    const auto call = [&](int reader, const QByteArray &reply, QByteArray &out) {
        QList<QByteArray> values;
        int status = -1;
        if (Reader(reader) == Reader::Login) {
            ns1__userLoginResponse response;
            status = playReply(server, context, reply, soap_call___ns1__userLogin, response);
            if (response.return_)
                values << text(response.return_->token);
        } else if (Reader(reader) == Reader::Products) {
            ns1__getRegisteredProductsForJoxResponse response;
            status = playReply(server, context, reply, soap_call___ns1__getRegisteredProductsForJox, response);
            for (int i = 0; response.return_ && i < response.return_->__sizeproductDTOs; ++i)
                values << text(response.return_->productDTOs[i]->serialNo);
        } else {
            ns1__queryLatestPublicSoftsResponse response;
            status = playReply(server, context, reply, soap_call___ns1__queryLatestPublicSofts, response);
            for (int i = 0; response.return_ && response.return_->tavroJoxSoftList
                            && i < response.return_->tavroJoxSoftList->__sizetavroJoxSoft;
                 ++i)
                values << text(response.return_->tavroJoxSoftList->tavroJoxSoft[i]->softName);
        }
        out = values.join(',');
        return status;
    };
    QByteArray value;
    QCOMPARE(call(firstReader, first, value), 0);
    QCOMPARE(value, firstValue);
    QCOMPARE(call(secondReader, second, value), 0);
    QCOMPARE(value, secondValue);
}

// A call that finds no memory for its reply budget fails as out of memory
// and leaves the context as it was: the next call on it, with the runtime's
// own receive step, reads its reply.
void TestSoapFailures::callAfterBudgetRefused()
{
    SoapReplyServer server;
    server.setSoapReply(goodLogin());
    const char *name = nullptr;
    {
        SoapTestContext other(Unhurried, CC, SIGN);
        ns1__userLoginResponse response;
        QCOMPARE(login(server, other, response), 0);
        name = RefusedBudget::registeredName(other.soap());
    }
    QVERIFY(name);

    SoapTestContext context(Unhurried, CC, SIGN);
    const auto receive = context->frecv;
    QVERIFY(RefusedBudget::install(context.soap(), name));
    ns1__userLoginResponse refused;
    const int first = login(server, context, refused);
    RefusedBudget::remove(context.soap());
    QCOMPARE(first, int(SOAP_EOM));
    QVERIFY(!refused.return_);
    QVERIFY(context->frecv == receive);

    ns1__userLoginResponse response;
    QCOMPARE(login(server, context, response), 0);
    QVERIFY(response.return_);
    QCOMPARE(QByteArray(response.return_->token), QByteArray("tok"));
}

void TestSoapFailures::keptTextReadOnce_data()
{
    QTest::addColumn<bool>("v12");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("read");

    const QByteArray text = "x<b id=\"i\"/>" + QByteArray(60000, 'y');
    QTest::newRow("SOAP 1.1") << false << text << text;
    QTest::newRow("SOAP 1.2") << true << text << text;
    // Each a look-up of the runtime's as it reads the kept content.
    QTest::newRow("SOAP 1.1, named references in it")
        << false << text + QByteArray("&Eacute;&q;").repeated(10) << text + QByteArray("\xC3\x89\x7F").repeated(10);
}

// A text whose markup the form writes otherwise is read from the content it
// kept as it came; the runtime is handed no more of it than its end: the
// member is read once. Counted in the bytes the runtime took.
void TestSoapFailures::keptTextReadOnce()
{
    QFETCH(bool, v12);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, read);
    const QByteArray content = "<return><code>0</code><token>" + text + "</token></return>";
    const QByteArray reply = v12 ? envelope12(responseElement("userLogin", content))
                                 : replyEnvelope(responseElement("userLogin", content));
    SoapReplyServer server;
    SoapTestContext context(Unhurried, CC, SIGN);
    ns1__userLoginResponse response;
    QCOMPARE(playReply(server, context, reply, soap_call___ns1__userLogin, response), 0);
    QVERIFY(response.return_ && response.return_->token);
    QCOMPARE(QByteArray(response.return_->token), read);
    // The call's work: the form's, and the runtime's reading of the kept
    // content, each byte twice; its named references are those of the
    // element's content in the form, which the runtime passes over and the
    // form paid for: charged once, not again.
    QCOMPARE(SoapReplyBudget::worked(context.soap()),
             ULONG64(SoapReplyBounds::formWork(context.soap())) + 2 * ULONG64(text.size()));
    // The runtime took the reply as it came, then the form in its place:
    // of the form, not the text's 60 000 bytes.
    QVERIFY2(context->count < 2 * ULONG64(reply.size()) - 50000, QByteArray::number(qulonglong(context->count)));
}

void TestSoapFailures::textsWithinTexts_data()
{
    QTest::addColumn<int>("past");
    QTest::addColumn<int>("result");

    QTest::newRow("as far as the bytes kept and NestedTextBytes reach: read") << 0 << 0;
    QTest::newRow("a byte past them: refused") << 1 << int(SOAP_EOM);
}

// Two serial numbers, each a value whose markup the form writes otherwise,
// one value within the other: the call reads the outer content as it came,
// then the inner one again within it. Texts within texts are read up to
// NestedTextBytes past the bytes the form kept, and refused a byte further.
void TestSoapFailures::textsWithinTexts()
{
    QFETCH(int, past);
    QFETCH(int, result);
    const auto replyOf = [](const QByteArray &outer) {
        return replyEnvelope(responseElement("getRegisteredProductsForJox",
                                             "<return><code>0</code><productDTOs><serialNo href=\"#o\"/></productDTOs>"
                                             "<productDTOs><serialNo href=\"#i\"/></productDTOs></return>")
                             + "<multiRef id=\"o\">" + outer + "</multiRef>");
    };
    const auto inner = [](int bytes) { return "<b id=\"z\"/>" + QByteArray(bytes, 'y'); };
    const auto outer = [&](int bytes) { return "a<v id=\"i\">" + inner(bytes) + "</v>"; };
    // What the two contents leave of the bytes kept and NestedTextBytes: a
    // byte less for each byte more of the inner one, which all three hold.
    const auto spare = [&](int bytes) {
        const QByteArray reply = replyOf(outer(bytes));
        SoapReplyForm::Limits limits;
        limits.maxBytes = 64 * 1024 * 1024;
        const SoapReplyForm::Form form = SoapReplyForm::normalize(
            reply.constData(), std::size_t(reply.size()), SoapReplyForm::Vocabulary::of(tavrodiag_namespaces), limits);
        return int(form.raw.size() + SoapReplyForm::NestedTextBytes) - outer(bytes).size() - inner(bytes).size();
    };
    const int bytes = 1000 + spare(1000) + past;
    QCOMPARE(spare(bytes), -past);
    const QByteArray reply = replyOf(outer(bytes));
    SoapReplyServer server;
    SoapTestContext context(Unhurried, CC, SIGN);
    ns1__getRegisteredProductsForJoxResponse response;
    QCOMPARE(playReply(server, context, reply, soap_call___ns1__getRegisteredProductsForJox, response), result);
    if (result)
        return;
    QVERIFY(response.return_);
    QCOMPARE(response.return_->__sizeproductDTOs, 2);
    QCOMPARE(QByteArray(response.return_->productDTOs[0]->serialNo), outer(bytes));
    QCOMPARE(QByteArray(response.return_->productDTOs[1]->serialNo), inner(bytes));
}

// A byte every 250 ms: the first receive time-out from the first byte
// brings 8, short of 1 KB, and the call ends there, with what came in it and
// little more (the server notices the hang-up a byte or two late).
void TestSoapFailures::trickledReply()
{
    const QByteArray reply = http(200, goodLogin());
    SoapReplyServer server;
    server.setReply(reply);
    server.setTrickle(250);
    SoapTestContext context(2);
    ns1__userLoginResponse response;
    QCOMPARE(login(server, context, response), int(SOAP_EOF));
    QVERIFY(!response.return_);
    QTRY_VERIFY_WITH_TIMEOUT(server.replyBytesSent() > 0, 60000);
    QVERIFY(server.replyBytesSent() < reply.size());
    // What the call took is what came within its first window: a late
    // client leaves the server's later bytes unread.
    QVERIFY2(context->count <= 2000 / 250 + 2, QByteArray::number(qulonglong(context->count)));
}

void TestSoapFailures::pacedReply_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("result");

    QTest::newRow("1.5 KB every 0.5 s: read whole over several time-outs") << 1536 << 500 << 0;
    QTest::newRow("600 bytes every 0.75 s: too slow") << 600 << 750 << int(SOAP_EOF);
}

// The receive time-out bounds each wait, and a reply that keeps coming at
// no less than 1 KB per receive time-out is read whole however long it
// lasts; one that comes slower ends once a time-out has brought less.
void TestSoapFailures::pacedReply()
{
    QFETCH(int, bytes);
    QFETCH(int, ms);
    QFETCH(int, result);

    SoapReplyServer server;
    server.setSoapReply(longLogin());
    server.setPace(bytes, ms);
    SoapTestContext context(1);
    ns1__userLoginResponse response;
    QCOMPARE(login(server, context, response), result);
    if (result == 0) {
        QVERIFY(response.return_);
        QCOMPARE(qstrlen(response.return_->message), 9000u);
    }
}

void TestSoapFailures::callCeiling_data()
{
    QTest::addColumn<int>("ceiling");
    QTest::addColumn<int>("textBytes");

    // 2 s for a reply that would take 10 s.
    QTest::newRow("in seconds") << 2 << 400 * 1024;
    // The runtime's other form: half a second for the same reply.
    QTest::newRow("in microseconds") << -500000 << 400 * 1024;
}

// However well a reply keeps coming, the call ends at its ceiling, set on
// the context in either of the runtime's forms.
void TestSoapFailures::callCeiling()
{
    QFETCH(int, ceiling);
    QFETCH(int, textBytes);

    const QByteArray reply = replyEnvelope(responseElement(
        "userLogin", "<return><code>0</code><message>" + QByteArray(textBytes, 'm') + "</message></return>"));
    SoapReplyServer server;
    server.setSoapReply(reply);
    server.setPace(4096, 100);
    SoapTestContext context(1);
    context->transfer_timeout = ceiling;
    ns1__userLoginResponse response;
    QCOMPARE(login(server, context, response), int(SOAP_EOF));
    QVERIFY(!response.return_);
    QTRY_VERIFY_WITH_TIMEOUT(server.replyBytesSent() > 0, 60000);
    QVERIFY(server.replyBytesSent() < reply.size());
    // The runtime's own whole-reply time-out is back for whoever reads it.
    QCOMPARE(context->transfer_timeout, ceiling);
}

namespace {
std::atomic<bool> slept{false};

// The parse of the reply, once all of it has come, takes past the ceiling
// at its first slice.
int slowParse(struct soap *soap, const char *, size_t)
{
    const SoapReplyBounds::Detail::State *s = SoapReplyBounds::Detail::state(soap);
    if (s && s->handing && !slept.exchange(true))
        QThread::msleep(1300);
    return SOAP_OK;
}

void slowParseHook(struct soap *soap)
{
    slept = false;
    soap->fpreparerecv = slowParse;
}
} // namespace

// The ceiling holds for the whole call: a reply that has come whole is not
// parsed past it.
void TestSoapFailures::ceilingCoversTheParse()
{
    SoapReplyServer server;
    server.setSoapReply(longLogin());
    setCallHook(slowParseHook);
    SoapTestContext context(Unhurried);
    context->transfer_timeout = 1;
    ns1__userLoginResponse response;
    const int result = login(server, context, response);
    setCallHook(nullptr);
    QVERIFY(slept.load());
    QCOMPARE(result, int(SOAP_EOF));
    QVERIFY(!response.return_);
}

// A server that thinks for most of the receive time-out, then sends at a
// modest pace (400 bytes a second: 2.4 KB a time-out, but less than 1 KB in
// what is left of the first counted from the request): the reply's pace is
// counted from its first byte, not from the request, and it is read whole.
void TestSoapFailures::thinkingServer()
{
    const QByteArray reply = replyEnvelope(responseElement(
        "userLogin", "<return><code>0</code><message>" + QByteArray(2000, 'm') + "</message></return>"));
    SoapReplyServer server;
    server.setSoapReply(reply);
    server.setStall(4000);
    server.setPace(100, 250);
    SoapTestContext context(6);
    ns1__userLoginResponse response;
    QCOMPARE(login(server, context, response), 0);
    QVERIFY(response.return_);
    QCOMPARE(qstrlen(response.return_->message), 2000u);
}

// The time the connection takes is not the reply's: a connection slower
// than the receive time-out is followed by a reply read whole.
void TestSoapFailures::slowConnection()
{
    SoapReplyServer server;
    server.setSoapReply(goodLogin());
    connectDelayMs = 1500;
    setCallHook(slowConnectHook);
    SoapTestContext context(1);
    ns1__userLoginResponse response;
    const int result = login(server, context, response);
    setCallHook(nullptr);
    QCOMPARE(result, 0);
    QVERIFY(response.return_);
    QCOMPARE(QByteArray(response.return_->token), QByteArray("tok"));
}

// A server that does not answer ends the call once the receive time-out has
// passed, with the end-of-input result. Its good reply would come only after
// an hour: a call that waited for it hangs the test.
void TestSoapFailures::stalledServer()
{
    SoapReplyServer server;
    server.setReply(http(200, goodLogin()));
    server.setStall(3600000);
    SoapTestContext context(1);
    ns1__userLoginResponse response;
    QCOMPARE(login(server, context, response), int(SOAP_EOF));
}

void TestSoapFailures::noServer()
{
    quint16 port;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    SoapTestContext context(2);
    ns1__userLogin request;
    ns1__userLoginResponse response;
    const QByteArray endpoint = "http://127.0.0.1:" + QByteArray::number(port) + "/services/loginservice";
    QCOMPARE(soap_call___ns1__userLogin(context.soap(), endpoint.constData(), nullptr, &request, &response),
             int(SOAP_TCP_ERROR));
    QCOMPARE(soap_call___ns1__userLogin(context.soap(), "http://no-such-host.invalid/services/loginservice", nullptr,
                                        &request, &response),
             int(SOAP_TCP_ERROR));
}

// The server takes the request and closes without a word.
void TestSoapFailures::droppedConnection()
{
    SoapReplyServer server;
    server.setReply(http(200, goodLogin()));
    server.setCutAfter(0);
    SoapTestContext context(5);
    ns1__userLoginResponse response;
    QCOMPARE(login(server, context, response), int(SOAP_EOF));
    QCOMPARE(server.requestCount(), 1);
}

QTEST_GUILESS_MAIN(TestSoapFailures)
#include "tst_soapfailures.moc"
