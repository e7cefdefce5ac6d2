// What TavroDiag's requests look like on the wire, byte for byte.

#include "soapreplyserver.h"
#include "soaptestcontext.h"

#include <QtTest>

#include <functional>
#include <sstream>

using namespace tavrows;

namespace {

// Customer code for signed cases. Each signed row hands it to SoapTestContext and to signedHeader,
// so the header that is sent and the header that is expected always use the same text.
const QByteArray CC = "100234";
// Paired with CC in every signed header. The byte-exact compare takes it from here for both the
// context and the expectation, so changing it keeps the two in step.
const QByteArray SIGN = "0cc175b9c0f1b6a831c399e269772661";
const QByteArray TOKEN_LIKE = "5f4dcc3b5aa765d61d8327deb882cf99";

// Buffers the requests point to; each member gets storage of its own.
struct Texts
{
    char cc[16] = "100234";
    // The lambdas point request.cc at this array. Each Texts lives on the calling lambda's stack
    // until send returns, so the pointers stored in a request stay valid while it is serialized.
    char cc2[16] = "100234";
    // 32 bytes hold the twelve-digit serial number plus its terminator; a longer literal would not
    // compile into this array.
    char serialNo[32] = "986512340001";
    char md5[40] = "5f4dcc3b5aa765d61d8327deb882cf99";
};

using Stub = std::function<int(struct soap *, const char *endpoint)>;

// One operation under test. envelopes posts the request to path and wraps the expected element in
// the signed or unsigned header, depending on isSigned.
struct RequestCase
{
    const char *name;
    // Joined to the test server's base URL by server.url. The same path must show up in the
    // request line that requestHead expects.
    const char *path;
    // Decides two things: whether the context gets CC and SIGN or null pointers, and whether the
    // expected envelope uses signedHeader or unsignedHeader.
    bool isSigned;
    // Compared byte for byte, so attribute order, entity forms and empty-element spelling must
    // match the serializer exactly.
    QByteArray request; // the request element as it must be written
    // Takes the soap context and the full endpoint URL and returns the stub's status. envelopes
    // ignores that status and judges only what the server received.
    Stub call;
};

// Request and Response are deduced from the generated stub's signature, so each row names only the
// stub. The soapAction argument is always null.
template <typename Request, typename Response>
int send(int (*stub)(struct soap *, const char *, const char *, Request *, Response *), struct soap *soap,
         const char *endpoint, Request &request)
{
    // Default-constructed and thrown away after the call; it exists only because the stub takes a
    // response pointer, and passing it means the reply is read.
    Response response;
    return stub(soap, endpoint, nullptr, &request, &response);
}

// One row per operation, filled as its caller fills it, and a few rows for
// the forms of members (null, empty, shared, escaped).
const QList<RequestCase> &requestCases()
{
    // Built once, on the first call, and shared by envelopes_data and requestCase. The lambdas
    // capture nothing, so they stay valid inside the static list.
    static const QList<RequestCase> cases = {
        {"userLogin", "/services/loginservice", false,
         "<ns1:userLogin xsi:type=\"ns1:userLogin\"><loginKey>tavro用户</loginKey>"
         "<mobileAppVersion>V1.0</mobileAppVersion><password>5f4dcc3b5aa765d61d8327deb882cf99</password>"
         "</ns1:userLogin>",
         [](struct soap *soap, const char *endpoint) {
             // Gives this call its own writable copies of the md5 text, which request.password
             // points into.
             Texts t;
             // Each text is copied into a local array whose address the request member takes. The
             // UTF-8 bytes are expected to appear unchanged in loginKey.
             char name[] = "tavro用户";
             char version[] = "V1.0";
             ns1__userLogin request;
             request.loginKey = name;
             request.mobileAppVersion = version;
             request.password = t.md5;
             return send(soap_call___ns1__userLogin, soap, endpoint, request);
         }},
        {"registePermit", "/services/loginservice", false,
         "<ns1:registePermit xsi:type=\"ns1:registePermit\"><userName>newuser</userName>"
         "<password>a&lt;b&amp;c&gt;d\"'</password><email>a@b.example</email>"
         "<mobile></mobile><officePhone></officePhone></ns1:registePermit>",
         [](struct soap *soap, const char *endpoint) {
             char user[] = "newuser";
             // Holds every XML-special character. In element content the expected text turns <, &
             // and > into entities but leaves both quote marks literal.
             char password[] = "a<b&c>d\"'";
             char email[] = "a@b.example";
             // Empty but not null: written as an open and close tag pair, while null members are
             // left out entirely.
             char mobile[] = "";
             char office[] = "";
             ns1__registePermit request;
             request.userName = user;
             request.password = password;
             request.email = email;
             request.mobile = mobile;
             request.officePhone = office;
             return send(soap_call___ns1__registePermit, soap, endpoint, request);
         }},
        {"sendBindingEail", "/services/bindingservice", true,
         "<ns1:sendBindingEail xsi:type=\"ns1:sendBindingEail\"><cc>100234</cc>"
         "<password>5f4dcc3b5aa765d61d8327deb882cf99</password><email>a@b.example</email></ns1:sendBindingEail>",
         [](struct soap *soap, const char *endpoint) {
             Texts t;
             char email[] = "a@b.example";
             ns1__sendBindingEail request;
             // Signed operations still carry cc in the body as well as in the header.
             request.cc = t.cc2;
             request.password = t.md5;
             request.email = email;
             return send(soap_call___ns1__sendBindingEail, soap, endpoint, request);
         }},
        {"getUserFull", "/services/userservice", true,
         "<ns1:getUserFull xsi:type=\"ns1:getUserFull\"><cc>100234</cc></ns1:getUserFull>",
         [](struct soap *soap, const char *endpoint) {
             Texts t;
             ns1__getUserFull request;
             request.cc = t.cc2;
             return send(soap_call___ns1__getUserFull, soap, endpoint, request);
         }},
        {"updateUserFull", "/services/userservice", true,
         "<ns1:updateUserFull xsi:type=\"ns1:updateUserFull\"><userFullDTO xsi:type=\"ns1:UserFullDTO\">"
         "<address>1 Road</address><birthdays>631152000</birthdays><city>深圳</city><sex>1</sex>"
         "<userId>12</userId><userTypeId>2</userTypeId><zipCode>518000</zipCode></userFullDTO>"
         "</ns1:updateUserFull>",
         [](struct soap *soap, const char *endpoint) {
             char address[] = "1 Road";
             char city[] = "深圳";
             char zip[] = "518000";
             // Optional numeric members are pointers. They are set to the addresses of locals,
             // which outlive send, and each is written as a plain number.
             LONG64 birthdays = 631152000;
             int sex = 1;
             int userId = 12;
             int userType = 2;
             ns1__UserFullDTO profile;
             profile.address = address;
             profile.birthdays = &birthdays;
             profile.city = city;
             profile.sex = &sex;
             profile.userId = &userId;
             profile.userTypeId = &userType;
             profile.zipCode = zip;
             ns1__updateUserFull request;
             // The nested record is written inside the request element with its own xsi:type, and
             // its members come out in the order the expected text lists.
             request.userFullDTO = &profile;
             return send(soap_call___ns1__updateUserFull, soap, endpoint, request);
         }},
        {"getAllNationByLang", "/services/locationservice", true,
         "<ns1:getAllNationByLang xsi:type=\"ns1:getAllNationByLang\"><language>zh-cn</language>"
         "</ns1:getAllNationByLang>",
         [](struct soap *soap, const char *endpoint) {
             char language[] = "zh-cn";
             ns1__getAllNationByLang request;
             request.language = language;
             return send(soap_call___ns1__getAllNationByLang, soap, endpoint, request);
         }},
        {"getProvinceByNidAndLang", "/services/locationservice", true,
         "<ns1:getProvinceByNidAndLang xsi:type=\"ns1:getProvinceByNidAndLang\"><nid>86</nid>"
         "<language>en</language></ns1:getProvinceByNidAndLang>",
         [](struct soap *soap, const char *endpoint) {
             char nid[] = "86";
             char language[] = "en";
             ns1__getProvinceByNidAndLang request;
             request.nid = nid;
             request.language = language;
             return send(soap_call___ns1__getProvinceByNidAndLang, soap, endpoint, request);
         }},
        {"getCityByPidAndLang", "/services/locationservice", true,
         "<ns1:getCityByPidAndLang xsi:type=\"ns1:getCityByPidAndLang\"><pid>44</pid>"
         "<language>de</language></ns1:getCityByPidAndLang>",
         [](struct soap *soap, const char *endpoint) {
             char pid[] = "44";
             char language[] = "de";
             ns1__getCityByPidAndLang request;
             request.pid = pid;
             request.language = language;
             return send(soap_call___ns1__getCityByPidAndLang, soap, endpoint, request);
         }},
        {"getRegisteredProductsForJox", "/services/productService", true,
         "<ns1:getRegisteredProductsForJox xsi:type=\"ns1:getRegisteredProductsForJox\"><cc>100234</cc>"
         "<productType>Tavro Mirun</productType></ns1:getRegisteredProductsForJox>",
         [](struct soap *soap, const char *endpoint) {
             Texts t;
             char type[] = "Tavro Mirun";
             ns1__getRegisteredProductsForJox request;
             request.cc = t.cc2;
             request.productType = type;
             return send(soap_call___ns1__getRegisteredProductsForJox, soap, endpoint, request);
         }},
        {"queryLatestDiagSofts", "/services/tavroJoxDiagSoftService", true,
         "<ns1:queryLatestDiagSofts xsi:type=\"ns1:queryLatestDiagSofts\"><cc>100234</cc>"
         "<serialNo>986512340001</serialNo><lanId>1002</lanId><defaultLanId>1002</defaultLanId>"
         "</ns1:queryLatestDiagSofts>",
         [](struct soap *soap, const char *endpoint) {
             Texts t;
             ns1__queryLatestDiagSofts request;
             request.cc = t.cc2;
             request.serialNo = t.serialNo;
             // lanId and defaultLanId are plain ints rather than pointers, so they are always
             // written.
             request.lanId = 1002;
             request.defaultLanId = 1002;
             return send(soap_call___ns1__queryLatestDiagSofts, soap, endpoint, request);
         }},
        {"queryHistoryDiagSofts", "/services/tavroJoxDiagSoftService", true,
         "<ns1:queryHistoryDiagSofts xsi:type=\"ns1:queryHistoryDiagSofts\"><serialNo>986512340001</serialNo>"
         "<softId>17</softId><lanId>4</lanId><defaultLanId>1001</defaultLanId></ns1:queryHistoryDiagSofts>",
         [](struct soap *soap, const char *endpoint) {
             Texts t;
             ns1__queryHistoryDiagSofts request;
             request.serialNo = t.serialNo;
             request.softId = 17;
             request.lanId = 4;
             request.defaultLanId = 1001;
             return send(soap_call___ns1__queryHistoryDiagSofts, soap, endpoint, request);
         }},
        {"queryLatestPublicSofts", "/services/tavroJoxPublicSoftService", true,
         "<ns1:queryLatestPublicSofts xsi:type=\"ns1:queryLatestPublicSofts\"><serialNo>986512340001</serialNo>"
         "<lanId>0</lanId><defaultLanId>1001</defaultLanId></ns1:queryLatestPublicSofts>",
         [](struct soap *soap, const char *endpoint) {
             Texts t;
             ns1__queryLatestPublicSofts request;
             request.serialNo = t.serialNo;
             // lanId is never set, yet the expectation has <lanId>0</lanId>. The
             // default-constructed request must therefore hold zero there.
             request.defaultLanId = 1001;
             return send(soap_call___ns1__queryLatestPublicSofts, soap, endpoint, request);
         }},
        {"getMobileAppSoftMaxVersion", "/services/publicSoftService", true,
         "<ns1:getMobileAppSoftMaxVersion xsi:type=\"ns1:getMobileAppSoftMaxVersion\">"
         "<versionNo>1.00.000</versionNo><pdtType>215</pdtType><lanId>1002</lanId>"
         "</ns1:getMobileAppSoftMaxVersion>",
         [](struct soap *soap, const char *endpoint) {
             char version[] = "1.00.000";
             int type = 215;
             int language = 1002;
             ns1__getMobileAppSoftMaxVersion request;
             request.versionNo = version;
             // Setting this pointer makes pdtType appear; the null members row shows that leaving
             // it null drops the element.
             request.pdtType = &type;
             request.lanId = &language;
             return send(soap_call___ns1__getMobileAppSoftMaxVersion, soap, endpoint, request);
         }},

        // Null members are left out; a record of nulls is its two tags.
        {"null members", "/services/publicSoftService", true,
         "<ns1:getMobileAppSoftMaxVersion xsi:type=\"ns1:getMobileAppSoftMaxVersion\">"
         "</ns1:getMobileAppSoftMaxVersion>",
         [](struct soap *soap, const char *endpoint) {
             // Nothing is set, so every member stays null and only the element's opening and
             // closing tags are written.
             ns1__getMobileAppSoftMaxVersion request;
             return send(soap_call___ns1__getMobileAppSoftMaxVersion, soap, endpoint, request);
         }},
        // Required ints are always written, negative ones with their sign.
        {"required ints", "/services/tavroJoxDiagSoftService", true,
         "<ns1:queryLatestDiagSofts xsi:type=\"ns1:queryLatestDiagSofts\"><lanId>-7</lanId>"
         "<defaultLanId>0</defaultLanId></ns1:queryLatestDiagSofts>",
         [](struct soap *soap, const char *endpoint) {
             ns1__queryLatestDiagSofts request;
             // lanId is written with its minus sign, and defaultLanId, left at its default, still
             // appears as 0.
             request.lanId = -7;
             return send(soap_call___ns1__queryLatestDiagSofts, soap, endpoint, request);
         }},
        // Line breaks are escaped, tabs and quotes stay, UTF-8 passes unchanged.
        {"escaped text", "/services/productService", true,
         "<ns1:getRegisteredProductsForJox xsi:type=\"ns1:getRegisteredProductsForJox\">"
         "<cc>a&#xD;&#xA;b\tc\"d'e</cc><productType>Ünïcode 中文 &lt;&gt;&amp;</productType>"
         "</ns1:getRegisteredProductsForJox>",
         [](struct soap *soap, const char *endpoint) {
             // CR and LF become the character references &#xD; and &#xA;, while the tab and both
             // quotes are written as they are.
             char cc[] = "a\r\nb\tc\"d'e";
             // The non-ASCII bytes pass through unchanged, and only <, > and & become entities.
             char type[] = "Ünïcode 中文 <>&";
             ns1__getRegisteredProductsForJox request;
             request.cc = cc;
             request.productType = type;
             return send(soap_call___ns1__getRegisteredProductsForJox, soap, endpoint, request);
         }},
        // Two members on one buffer: written once with an id, then referred to
        // (the request itself is reference 1).
        {"shared buffer", "/services/loginservice", false,
         "<ns1:userLogin xsi:type=\"ns1:userLogin\"><loginKey id=\"_2\">same</loginKey>"
         "<mobileAppVersion href=\"#_2\"/><password>p</password></ns1:userLogin>",
         [](struct soap *soap, const char *endpoint) {
             // loginKey and mobileAppVersion point to this one array. The serializer writes it
             // once with id _2 and writes the second member as an empty element with href="#_2".
             char same[] = "same";
             char password[] = "p";
             ns1__userLogin request;
             request.loginKey = same;
             request.mobileAppVersion = same;
             request.password = password;
             return send(soap_call___ns1__userLogin, soap, endpoint, request);
         }},
    };
    return cases;
}

// Linear search by row name. An unknown name reaches qFatal, which ends the test run instead of
// passing silently.
const RequestCase &requestCase(const QByteArray &name)
{
    for (const RequestCase &c : requestCases()) {
        if (name == c.name)
            return c;
    }
    qFatal("unknown case %s", name.constData());
}

// A connect hook that sends every request to the test server, whatever
// host the endpoint names, so that the head of any endpoint can be seen.
SOAP_SOCKET (*runtimeOpen)(struct soap *, const char *, const char *, int) = nullptr;
// Test server port that every redirected connection uses; endpoints sets it before installing the
// hook.
quint16 redirectPort = 0;
// Host the runtime asked to connect to, recorded by openTestServer so endpoints can check how the
// URL was parsed.
QByteArray openedHost;
int openedPort = 0;

// Installed as context->fopen. It records the host and port the runtime took from the endpoint,
// then calls the saved runtime opener with the loopback address and redirectPort. runtimeOpen must
// be set before this runs.
SOAP_SOCKET openTestServer(struct soap *soap, const char *endpoint, const char *host, int port)
{
    openedHost = host;
    openedPort = port;
    return runtimeOpen(soap, endpoint, "127.0.0.1", redirectPort);
}

} // namespace

class TestSoapRequests : public QObject
{
    Q_OBJECT
private slots:
    void envelopes_data();
    void envelopes();
    void headerForms_data();
    void headerForms();
    void endpoints_data();
    void endpoints();
    void requestWithoutResponse();
    void timeValues();
};

// One row per case, labelled with the case name. The row carries only that name, and envelopes
// looks up the rest with requestCase.
void TestSoapRequests::envelopes_data()
{
    QTest::addColumn<QByteArray>("name");
    for (const RequestCase &c : requestCases())
        QTest::newRow(c.name) << QByteArray(c.name);
}

// The whole request, head and envelope, of every operation.
void TestSoapRequests::envelopes()
{
    QFETCH(QByteArray, name);
    const RequestCase &c = requestCase(name);
    // A fresh server per row. The reply is a minimal envelope, so the client has something to read
    // after it posts.
    SoapReplyServer server;
    server.setSoapReply(replyEnvelope(responseElement("x", "")));
    // Signed rows put CC and SIGN into the context's header; unsigned rows pass null for both.
    SoapTestContext context(5, c.isSigned ? CC.constData() : nullptr, c.isSigned ? SIGN.constData() : nullptr);

    const QByteArray endpoint = server.url(c.path);
    // The status is ignored; the checks below cover only the bytes the server captured.
    c.call(context.soap(), endpoint.constData());

    // Rebuilt from the same constants the context received, so the header part matches only if the
    // runtime wrote exactly those values.
    const QByteArray envelope
        = requestEnvelope(c.isSigned ? signedHeader(CC, SIGN) : unsignedHeader(), c.request);
    COMPARE_BYTES(server.requestBody(), envelope);
    // The expected head is built from the server, the path and the envelope's byte length, so any
    // extra byte in the body also breaks the head comparison.
    QCOMPARE(server.requestHead(), requestHead(server, c.path, envelope.size()));
}

void TestSoapRequests::headerForms_data()
{
    QTest::addColumn<bool>("hasRecord");
    QTest::addColumn<QByteArray>("cc");
    QTest::addColumn<QByteArray>("sign");
    QTest::addColumn<bool>("signIsNull");
    QTest::addColumn<QByteArray>("header");

    // Header opening shared by the null sign row, which no helper builds; it is followed by cc
    // with id _1 and a nil sign with id _2.
    const QByteArray block = "<SOAP-ENV:Header><auth:authenticate xmlns:auth=\"http://www.tavrodiag.example\">";
    QTest::newRow("signed") << true << CC << SIGN << false << signedHeader(CC, SIGN);
    // Null QByteArrays, together with signIsNull, make headerForms pass null pointers for both cc
    // and sign.
    QTest::newRow("unsigned") << true << QByteArray() << QByteArray() << true << unsignedHeader();
    // A sign without a cc still produces the unsigned header, so a null cc alone decides that
    // form.
    QTest::newRow("sign without cc") << true << QByteArray() << SIGN << false << unsignedHeader();
    QTest::newRow("null sign") << true << CC << QByteArray() << true
                               << block + "<cc id=\"_1\">100234</cc><sign id=\"_2\" xsi:nil=\"true\"/>"
                                          "</auth:authenticate></SOAP-ENV:Header>";
    // QByteArray("") is empty but not null. It is passed as a pointer to empty text and gives a
    // signed header whose sign element is empty.
    QTest::newRow("empty sign") << true << CC << QByteArray("") << false << signedHeader(CC, "");
    QTest::newRow("escaped cc") << true << QByteArray("1&2<3") << SIGN << false
                                << signedHeader("1&amp;2&lt;3", SIGN);
    // Clearing the header record removes the SOAP header entirely, so the expected header text is
    // empty.
    QTest::newRow("no header record") << false << QByteArray() << QByteArray() << true << QByteArray();
}

void TestSoapRequests::headerForms()
{
    QFETCH(bool, hasRecord);
    QFETCH(QByteArray, cc);
    QFETCH(QByteArray, sign);
    QFETCH(bool, signIsNull);
    QFETCH(QByteArray, header);

    SoapReplyServer server;
    server.setSoapReply(replyEnvelope(responseElement("getUserFull", "")));
    // isNull tells QByteArray() apart from QByteArray(""); that is how rows choose between a null
    // pointer and empty text for cc. Sign uses the separate signIsNull flag.
    SoapTestContext context(5, cc.isNull() ? nullptr : cc.constData(), signIsNull ? nullptr : sign.constData());
    // Cleared after construction, so the header values just passed to the context are never
    // written.
    if (!hasRecord)
        context->header = nullptr;

    char ccText[] = "100234";
    ns1__getUserFull request;
    request.cc = ccText;
    ns1__getUserFullResponse response;
    const QByteArray endpoint = server.url("/services/userservice");
    // A zero status here means the call itself succeeded.
    QCOMPARE(soap_call___ns1__getUserFull(context.soap(), endpoint.constData(), nullptr, &request, &response), 0);

    COMPARE_BYTES(server.requestBody(),
                  requestEnvelope(header, "<ns1:getUserFull xsi:type=\"ns1:getUserFull\"><cc>100234</cc></ns1:getUserFull>"));
}

void TestSoapRequests::endpoints_data()
{
    QTest::addColumn<QByteArray>("endpoint");
    QTest::addColumn<QByteArray>("requestLine");
    QTest::addColumn<QByteArray>("hostLine");
    QTest::addColumn<int>("port");

    // The port is taken from the endpoint: 8080 both in the Host line and in the port asked of the
    // opener.
    QTest::newRow("port 8080") << QByteArray("http://platform.example:8080/services/productService")
                               << QByteArray("POST /services/productService HTTP/1.1")
                               << QByteArray("Host: platform.example:8080") << 8080;
    // With no port in the URL, Host carries only the name and the opener is asked for port 80.
    QTest::newRow("no port") << QByteArray("http://platform.example/services/productService")
                             << QByteArray("POST /services/productService HTTP/1.1")
                             << QByteArray("Host: platform.example") << 80;
    // Every path segment after the host, including the leading site directory, goes into the
    // request line.
    QTest::newRow("site with path") << QByteArray("http://platform.example/platform/services/productService")
                                    << QByteArray("POST /platform/services/productService HTTP/1.1")
                                    << QByteArray("Host: platform.example") << 80;
}

// The request line and Host follow the endpoint; the connection goes to its
// host and port (here redirected to the test server).
void TestSoapRequests::endpoints()
{
    QFETCH(QByteArray, endpoint);
    QFETCH(QByteArray, requestLine);
    QFETCH(QByteArray, hostLine);
    QFETCH(int, port);

    SoapReplyServer server;
    server.setSoapReply(replyEnvelope(responseElement("getRegisteredProductsForJox", "")));
    SoapTestContext context(5, CC.constData(), SIGN.constData());
    // The runtime's opener is saved before the hook replaces it, because openTestServer calls it.
    // Reversing these steps would leave runtimeOpen null or pointing at the hook itself.
    runtimeOpen = context->fopen;
    redirectPort = server.port();
    context->fopen = openTestServer;

    ns1__getRegisteredProductsForJox request;
    ns1__getRegisteredProductsForJoxResponse response;
    QCOMPARE(soap_call___ns1__getRegisteredProductsForJox(context.soap(), endpoint.constData(), nullptr, &request,
                                                          &response),
             0);
    // The host is recorded without its port or path.
    QCOMPARE(openedHost, QByteArray("platform.example"));
    QCOMPARE(openedPort, port);
    // The head's lines end in CRLF. Splitting on LF leaves the CR on each line, which is why each
    // expectation adds '\r'.
    const QList<QByteArray> lines = server.requestHead().split('\n');
    QCOMPARE(lines.value(0), requestLine + '\r');
    QCOMPARE(lines.value(1), hostLine + '\r');
}

// Without a response object the request goes out and nothing is read.
void TestSoapRequests::requestWithoutResponse()
{
    SoapReplyServer server;
    // The reply is not HTTP at all. A zero status therefore shows that the client never read it,
    // because no response object was given.
    server.setReply("not even HTTP");
    SoapTestContext context(5, CC.constData(), SIGN.constData());
    char cc[] = "100234";
    ns1__getUserFull request;
    request.cc = cc;
    const QByteArray endpoint = server.url("/services/userservice");
    QCOMPARE(soap_call___ns1__getUserFull(context.soap(), endpoint.constData(), nullptr, &request, nullptr), 0);
    // QTRY_COMPARE polls, since the server may record the request only after the client call has
    // returned.
    QTRY_COMPARE(server.requestCount(), 1);
    QVERIFY(server.requestBody().contains("<cc>100234</cc>"));
}

// Time values are written as UTC calendar time; one without a calendar time
// as the second before 1970.
void TestSoapRequests::timeValues()
{
    SoapTestContext context;
    // Namespaces are set so the ns1 prefix used in xsi:type resolves when the record is written
    // outside a full call.
    soap_set_namespaces(context.soap(), tavrodiag_namespaces);
    std::ostringstream out;
    // Output goes to a string stream instead of a socket, so soap_begin_send and soap_end_send
    // write into out.
    context->os = &out;
    time_t birthday = 631152000; // 1990-01-01T00:00:00Z
    // Both members are pointers to time_t values, and each is formatted as a UTC dateTime.
    time_t never = -1;
    ns1__GetUserFullResult result;
    result.birthday = &birthday;
    result.lastLoginTime = &never;
    QCOMPARE(soap_begin_send(context.soap()), 0);
    // Written under the tag "return" with id 0 and no type name, yet the xsi:type attribute is
    // still expected to appear.
    QCOMPARE(result.soap_out(context.soap(), "return", 0, nullptr), 0);
    QCOMPARE(soap_end_send(context.soap()), 0);
    const QByteArray written = QByteArray::fromStdString(out.str());
    QVERIFY2(written.contains("<birthday>1990-01-01T00:00:00Z</birthday>"), written.constData());
    QVERIFY2(written.contains("<lastLoginTime>1969-12-31T23:59:59Z</lastLoginTime>"), written.constData());
    QVERIFY2(written.contains("xsi:type=\"ns1:GetUserFullResult\""), written.constData());
}

// Runs the tests without a GUI application object. The moc include that follows is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSoapRequests)
#include "tst_soaprequests.moc"
