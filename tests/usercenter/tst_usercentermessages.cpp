// The library's messages of its login, product and message services: the
// requests on the wire byte for byte, the reply header in every form, and
// the rules by which replies are read.

#include "meantreply.h"
#include "refusedbudget.h"
#include "repeated.h"
#include "soapreplybounds.h"
#include "soapreplybudget.h"
#include "soapreplyserver.h"
#include "servicenamespace.h"
#include "usercentersoap.h"

#include <QtTest>

namespace {

// The service namespace bound to the tavro prefix in every request envelope and to ns2 in every
// built reply.
const QByteArray URI = UserCenterSoap::ServiceNamespace;

// A time-out no call of these tests comes near, however loaded the machine.
const int Unhurried = 600;

// A context as the library's requests set it up, with a header record
// holding cc and sign as given.
class Context
{
public:
    // soap_init, then UTF-string mode, so char* fields carry UTF-8 bytes unchanged both ways. A
    // header record is always allocated. cc and sign are copied into the context's own memory,
    // which soap_end frees; a null argument leaves that field absent, and the request's header is
    // then empty.
    Context(const char *cc = nullptr, const char *sign = nullptr, int timeout = 5)
    {
        soap_init(&m_soap);
        soap_set_mode(&m_soap, SOAP_C_UTFSTRING);
        // No transfer time-out: the call takes its whole time-out from the
        // receive time-out.
        m_soap.connect_timeout = m_soap.send_timeout = m_soap.recv_timeout = timeout;
        // Allocated in the context, so replyHeaders can see whether a reply replaced it with its
        // own record or with none.
        m_soap.header = soap_new_SOAP_ENV__Header(&m_soap);
        m_soap.header->cc = cc ? soap_strdup(&m_soap, cc) : nullptr;
        m_soap.header->sign = sign ? soap_strdup(&m_soap, sign) : nullptr;
    }
    // The runtime's teardown order: soap_destroy deletes the C++ objects it made, soap_end frees
    // its data, and soap_done closes and detaches the context.
    ~Context()
    {
        soap_destroy(&m_soap);
        soap_end(&m_soap);
        soap_done(&m_soap);
    }
    // Overloads unary & so that &context yields the struct soap* the generated calls take. The
    // Context object's own address cannot be taken this way.
    struct soap *operator&() { return &m_soap; }
    struct soap *operator->() { return &m_soap; }

private:
    struct soap m_soap;
};

// The exact bytes a request must put on the wire. Note the auth:authenticate wrapper present even
// when the header is empty, the tavro prefix bound to URI, and the closing CRLF.
QByteArray requestEnvelope(const QByteArray &header, const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
           " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
           " xmlns:tavro=\"" + URI + "\">"
           "<SOAP-ENV:Header><auth:authenticate xmlns:auth=\"" + URI + "\">" + header
           + "</auth:authenticate></SOAP-ENV:Header><SOAP-ENV:Body>" + body
           + "</SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n";
}

// A SOAP 1.1 reply with the soap prefix. The header argument is placed before Body as it stands,
// so callers pass a whole <soap:Header> element or nothing.
QByteArray replyEnvelope(const QByteArray &body, const QByteArray &header = QByteArray())
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           + header + "<soap:Body>" + body + "</soap:Body></soap:Envelope>";
}

// Wraps the content in ns2:<operation>Response bound to URI. The runtime matches this element by
// namespace, as responseInAnotherNamespaceFails shows.
QByteArray response(const QByteArray &operation, const QByteArray &content)
{
    return "<ns2:" + operation + "Response xmlns:ns2=\"" + URI + "\">" + content + "</ns2:" + operation
           + "Response>";
}

// A header record with code -1 and a message. The header cases expect the code to be read as the
// integer -1.
QByteArray expiredHeader()
{
    return "<soap:Header><ns2:fault xmlns:ns2=\"" + URI
           + "\"><code>-1</code><message>login expired</message></ns2:fault></soap:Header>";
}

// SOAP 1.1 envelope namespace; Env12 below is SOAP 1.2's. Both are passed to defaultEnvelope.
const QByteArray Env11 = "http://schemas.xmlsoap.org/soap/envelope/";
const QByteArray Env12 = "http://www.w3.org/2003/05/soap-envelope";

// A SOAP 1.2 reply with its encoding namespace bound to enc, which the enc:ref and enc:id rows
// depend on.
QByteArray envelope12(const QByteArray &body, const QByteArray &header = QByteArray())
{
    return "<?xml version=\"1.0\"?><env:Envelope xmlns:env=\"" + Env12
           + "\" xmlns:enc=\"http://www.w3.org/2003/05/soap-encoding\""
             " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           + header + "<env:Body>" + body + "</env:Body></env:Envelope>";
}

// An envelope whose default namespace is the envelope's.
QByteArray defaultEnvelope(const QByteArray &uri, const QByteArray &body, const QByteArray &header = QByteArray())
{
    return "<Envelope xmlns=\"" + uri + "\">" + header + "<Body>" + body + "</Body></Envelope>";
}

// Cast to int for the call column of asTheRuntimeReads_data and cast back in the case.
enum class Call { Login, Products, Vender };

// A getVender result whose venderName is "Dealer", the value the dealer rows of asTheRuntimeReads
// expect.
QByteArray vender()
{
    return "<return><code>0</code><VenderDTO><venderId>12</venderId><venderName>Dealer</venderName>"
           "</VenderDTO></return>";
}

// Sets the server's reply before calling, so this call reads exactly that reply. Returns the
// runtime's status; result is filled only as far as the reply allowed. The three helpers below
// follow the same pattern for their own service path.
int callLogin(SoapReplyServer &server, Context &context, const QByteArray &reply,
              login::tavro__userLoginResponse &result)
{
    server.setSoapReply(reply);
    login::tavro__userLogin request;
    const QByteArray endpoint = server.url("/services/loginservice");
    return login::soap_call___tavro__userLogin(&context, endpoint.constData(), nullptr, &request, &result);
}

int callProducts(SoapReplyServer &server, Context &context, const QByteArray &reply,
                 product::tavro__getRegisteredProductsForJoxResponse &result)
{
    server.setSoapReply(reply);
    product::tavro__getRegisteredProductsForJox request;
    const QByteArray endpoint = server.url("/services/productService");
    return product::soap_call___tavro__getRegisteredProductsForJox(&context, endpoint.constData(), nullptr, &request,
                                                                  &result);
}

int callVender(SoapReplyServer &server, Context &context, const QByteArray &reply,
               mailbox::tavro__getVenderResponse &result)
{
    server.setSoapReply(reply);
    mailbox::tavro__getVender request;
    const QByteArray endpoint = server.url("/services/messageService");
    return mailbox::soap_call___tavro__getVender(&context, endpoint.constData(), nullptr, &request, &result);
}

int callCount(SoapReplyServer &server, Context &context, const QByteArray &reply,
              mailbox::tavro__queryNewMessageCountResponse &result)
{
    server.setSoapReply(reply);
    mailbox::tavro__queryNewMessageCount request;
    const QByteArray endpoint = server.url("/services/messageService");
    return mailbox::soap_call___tavro__queryNewMessageCount(&context, endpoint.constData(), nullptr, &request,
                                                           &result);
}

} // namespace

class TestUserCenterMessages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // One server for all cases. Each case sets the reply it needs just before calling, so no
        // case depends on another's reply.
        m_server.start();
    }

    void serviceNamespaceIsTavroDiags()
    {
        // The library's namespace constant must be byte for byte the other constant, or replies
        // bound to one would not match the other.
        QCOMPARE(QByteArray(UserCenterSoap::ServiceNamespace), QByteArray(TavroSoap::ServiceNamespace));
    }

    void requestEnvelopes_data()
    {
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<bool>("withHeader");
        QTest::addColumn<QByteArray>("expected");
        // The runtime writes cc and sign with the ids _1 and _2. The expected bytes hold them
        // exactly.
        const QByteArray filled = "<cc id=\"_1\">10086</cc><sign id=\"_2\">abc</sign>";
        // "u&1" must go out escaped as &amp;, and an empty password as the empty element
        // <password/>.
        const QByteArray login = "<tavro:userLogin><loginKey>u&amp;1</loginKey><mobileAppVersion>V1.0"
                                 "</mobileAppVersion><password/></tavro:userLogin>";
        const QByteArray products = "<tavro:getRegisteredProductsForJox><cc>10086</cc><productType>tavro jox"
                                    "</productType></tavro:getRegisteredProductsForJox>";
        // Non-ASCII UTF-8 bytes go out unescaped, as UTF-string mode passes them.
        const QByteArray vender = "<tavro:getVender><serialNo>98\xe5\x8f\xb7</serialNo></tavro:getVender>";
        // The count request sets no cc, so the integer goes out as its default, 0.
        const QByteArray count = "<tavro:queryNewMessageCount><cc>0</cc></tavro:queryNewMessageCount>";
        QTest::newRow("login, empty header") << QByteArray("userLogin") << false << requestEnvelope("", login);
        QTest::newRow("login, header") << QByteArray("userLogin") << true << requestEnvelope(filled, login);
        QTest::newRow("products, empty header") << QByteArray("products") << false << requestEnvelope("", products);
        QTest::newRow("products, header") << QByteArray("products") << true << requestEnvelope(filled, products);
        QTest::newRow("vender, empty header") << QByteArray("vender") << false << requestEnvelope("", vender);
        QTest::newRow("vender, header") << QByteArray("vender") << true << requestEnvelope(filled, vender);
        QTest::newRow("count 0, empty header") << QByteArray("count") << false << requestEnvelope("", count);
        QTest::newRow("count 0, header") << QByteArray("count") << true << requestEnvelope(filled, count);
    }

    void requestEnvelopes()
    {
        QFETCH(QByteArray, operation);
        QFETCH(bool, withHeader);
        QFETCH(QByteArray, expected);
        Context context(withHeader ? "10086" : nullptr, withHeader ? "abc" : nullptr);
        // Gives the call something to read. Its result is never checked; only the request the
        // server received is.
        m_server.setSoapReply(replyEnvelope(""));
        const int before = m_server.requestCount();
        const QByteArray endpoint = m_server.url("/services/x");
        // Each call passes nullptr as its result, since the case only compares what reached the
        // server.
        if (operation == "userLogin") {
            login::tavro__userLogin request;
            request.loginKey = const_cast<char *>("u&1");
            request.mobileAppVersion = const_cast<char *>("V1.0");
            request.password = const_cast<char *>("");
            login::soap_call___tavro__userLogin(&context, endpoint.constData(), nullptr, &request, nullptr);
        } else if (operation == "products") {
            product::tavro__getRegisteredProductsForJox request;
            request.cc = const_cast<char *>("10086");
            request.productType = const_cast<char *>("tavro jox");
            product::soap_call___tavro__getRegisteredProductsForJox(&context, endpoint.constData(), nullptr, &request,
                                                                   nullptr);
        } else if (operation == "vender") {
            mailbox::tavro__getVender request;
            request.serialNo = const_cast<char *>("98\xe5\x8f\xb7");
            mailbox::soap_call___tavro__getVender(&context, endpoint.constData(), nullptr, &request, nullptr);
        } else {
            mailbox::tavro__queryNewMessageCount request;
            mailbox::soap_call___tavro__queryNewMessageCount(&context, endpoint.constData(), nullptr, &request,
                                                            nullptr);
        }
        // Waits until the server has counted the request, then compares its body byte for byte.
        // The body is printed when they differ.
        QTRY_COMPARE(m_server.requestCount(), before + 1);
        QVERIFY2(m_server.requestBody() == expected, m_server.requestBody().constData());
        // Every call sends an empty SOAPAction and POSTs to the path given in the endpoint.
        QVERIFY(m_server.requestHead().contains("SOAPAction: \"\"\r\n"));
        QVERIFY(m_server.requestHead().startsWith("POST /services/x HTTP/1.1\r\n"));
    }

    // The reply header's forms: read, or failing the call.
    void replyHeaders_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("error");          // SOAP_OK, or -1 for any failure
        QTest::addColumn<bool>("record");
        QTest::addColumn<QVariant>("code");      // int, or invalid for absent
        QTest::addColumn<QByteArray>("message"); // null for absent
        const QByteArray ns = " xmlns:h=\"" + URI + "\"";
        // No header in the reply leaves no header record, even though the request had one.
        QTest::newRow("none") << QByteArray() << int(SOAP_OK) << false << QVariant() << QByteArray();
        // An empty header still yields a record, with neither code nor message.
        QTest::newRow("empty self-closing") << QByteArray("<soap:Header/>") << int(SOAP_OK) << true << QVariant()
                                            << QByteArray();
        QTest::newRow("code and message") << "<soap:Header><h:r" + ns + "><code>-1</code><message>gone</message>"
                                             "</h:r></soap:Header>"
                                          << int(SOAP_OK) << true << QVariant(-1) << QByteArray("gone");
        QTest::newRow("prefixed code and message")
            << "<soap:Header><h:r" + ns + "><h:code>7</h:code><h:message>m</h:message></h:r></soap:Header>"
            << int(SOAP_OK) << true << QVariant(7) << QByteArray("m");
        // Anything after message inside the one child is skipped without failing.
        QTest::newRow("more after message") << "<soap:Header><h:r" + ns + "><code>3</code><message>m</message>"
                                               "<x><y/></x></h:r></soap:Header>"
                                            << int(SOAP_OK) << true << QVariant(3) << QByteArray("m");
        QTest::newRow("nil code") << "<soap:Header><h:r" + ns + "><code xsi:nil=\"true\"/><message>m</message>"
                                     "</h:r></soap:Header>"
                                  << int(SOAP_OK) << true << QVariant() << QByteArray("m");
        // A code that is not a number is a type error, not a missing code.
        QTest::newRow("code not a number") << "<soap:Header><h:r" + ns + "><code>abc</code><message>m</message>"
                                              "</h:r></soap:Header>"
                                           << int(SOAP_TYPE) << false << QVariant() << QByteArray();
        // The rows from here fail the call: text without a child, message before code, two
        // children, or code without message. A header must hold exactly one child with code first
        // and message after it.
        QTest::newRow("content without child") << QByteArray("<soap:Header>text</soap:Header>") << -1 << false
                                               << QVariant() << QByteArray();
        QTest::newRow("child not beginning with code")
            << "<soap:Header><h:r" + ns + "><message>m</message><code>1</code></h:r></soap:Header>" << -1 << false
            << QVariant() << QByteArray();
        QTest::newRow("two children") << "<soap:Header><h:r" + ns + "><code>1</code><message>m</message></h:r>"
                                         "<h:s" + ns + "><code>2</code><message>n</message></h:s></soap:Header>"
                                      << -1 << false << QVariant() << QByteArray();
        QTest::newRow("code without message") << "<soap:Header><h:r" + ns + "><code>1</code></h:r></soap:Header>"
                                              << -1 << false << QVariant() << QByteArray();
    }

    void replyHeaders()
    {
        QFETCH(QByteArray, header);
        QFETCH(int, error);
        QFETCH(bool, record);
        QFETCH(QVariant, code);
        QFETCH(QByteArray, message);
        // The request header carries cc "1" and sign "2". Afterwards both are null, so the reply's
        // record replaces the request's rather than being merged into it.
        Context context("1", "2");
        login::tavro__userLoginResponse result;
        const int status = callLogin(m_server, context, replyEnvelope(response("userLogin", "<return><code>0</code>"
                                                                                           "</return>"),
                                                                      header),
                                     result);
        // -1 in the error column accepts any failure; any other value must match exactly.
        if (error == -1)
            QVERIFY(status != SOAP_OK);
        else
            QCOMPARE(status, error);
        if (status != SOAP_OK)
            return;
        QCOMPARE(context->header != nullptr, record);
        if (!record)
            return;
        QVERIFY(!context->header->cc);
        QVERIFY(!context->header->sign);
        QCOMPARE(context->header->code != nullptr, code.isValid());
        if (code.isValid())
            QCOMPARE(*context->header->code, code.toInt());
        QCOMPARE(QByteArray(context->header->message), message);
        // The body is still read after a header that was read.
        QVERIFY(result.return_);
    }

    void loginResult()
    {
        Context context;
        login::tavro__userLoginResponse result;
        QCOMPARE(callLogin(m_server, context,
                           replyEnvelope(response("userLogin",
                                                  "<return xsi:type=\"ns2:LoginResult\"><code>0</code>"
                                                  "<message>ok</message><cc>10086</cc>"
                                                  "<serverSystemTime>1700000000000</serverSystemTime>"
                                                  "<token>t\xc3\xa9</token><userName>Ann</userName></return>")),
                           result),
                 int(SOAP_OK));
        // The reply has no header, so the record set for the request is gone.
        QVERIFY(!context->header);
        QVERIFY(result.return_);
        QCOMPARE(QByteArray(result.return_->code), QByteArray("0"));
        QCOMPARE(QByteArray(result.return_->cc), QByteArray("10086"));
        // serverSystemTime is a pointer to a 64-bit integer, big enough for millisecond times such
        // as this one.
        QCOMPARE(*result.return_->serverSystemTime, Q_INT64_C(1700000000000));
        // The UTF-8 token comes back byte for byte.
        QCOMPARE(QByteArray(result.return_->token), QByteArray("t\xc3\xa9"));
        QCOMPARE(QByteArray(result.return_->userName), QByteArray("Ann"));
    }

    void loginResultWithoutCode()
    {
        Context context;
        login::tavro__userLoginResponse result;
        QCOMPARE(callLogin(m_server, context, replyEnvelope(response("userLogin", "<return><cc>1</cc></return>")),
                           result),
                 int(SOAP_OK));
        QVERIFY(result.return_);
        // code and serverSystemTime are optional in the login result: absent means null, not zero.
        QVERIFY(!result.return_->code);
        QVERIFY(!result.return_->serverSystemTime);
    }

    void returnNilOrMissing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("nil") << QByteArray("<return xsi:nil=\"true\"/>");
        QTest::newRow("missing") << QByteArray("");
    }

    // A nil return and a missing one both read as a null return_ with status SOAP_OK, so callers
    // must check return_ before using it.
    void returnNilOrMissing()
    {
        QFETCH(QByteArray, content);
        Context context;
        login::tavro__userLoginResponse result;
        QCOMPARE(callLogin(m_server, context, replyEnvelope(response("userLogin", content)), result), int(SOAP_OK));
        QVERIFY(!result.return_);
    }

    void factoryByXsiType_data()
    {
        QTest::addColumn<QByteArray>("service");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<long>("expected");
        // Each service's factory makes the derived type named by xsi:type. No type, or a type of
        // another service (LoginResult asked of mailbox), gives that service's base WSResult.
        QTest::newRow("login result") << QByteArray("login") << QByteArray("tavro:LoginResult")
                                      << long(SOAP_TYPE_login_tavro__LoginResult);
        QTest::newRow("login, no type") << QByteArray("login") << QByteArray()
                                        << long(SOAP_TYPE_login_tavro__WSResult);
        QTest::newRow("product result") << QByteArray("product") << QByteArray("tavro:ProductDTOResult")
                                        << long(SOAP_TYPE_product_tavro__ProductDTOResult);
        QTest::newRow("vender result") << QByteArray("mailbox") << QByteArray("tavro:VenderDTOResult")
                                       << long(SOAP_TYPE_mailbox_tavro__VenderDTOResult);
        QTest::newRow("count result") << QByteArray("mailbox") << QByteArray("tavro:NewMessageCountResult")
                                      << long(SOAP_TYPE_mailbox_tavro__NewMessageCountResult);
        QTest::newRow("mailbox, other type") << QByteArray("mailbox") << QByteArray("tavro:LoginResult")
                                             << long(SOAP_TYPE_mailbox_tavro__WSResult);
    }

    void factoryByXsiType()
    {
        QFETCH(QByteArray, service);
        QFETCH(QByteArray, type);
        QFETCH(long, expected);
        Context context;
        soap_set_namespaces(&context, UserCenterSoap::namespaces);
        // As while reading a reply: the prefix bound in the document.
        soap_push_namespace(&context, "tavro", URI.constData());
        const char *t = type.isEmpty() ? nullptr : type.constData();
        long made = 0;
        if (service == "login")
            made = login::soap_instantiate_tavro__WSResult(&context, -1, t, nullptr, nullptr)->soap_type();
        else if (service == "product")
            made = product::soap_instantiate_tavro__WSResult(&context, -1, t, nullptr, nullptr)->soap_type();
        else
            made = mailbox::soap_instantiate_tavro__WSResult(&context, -1, t, nullptr, nullptr)->soap_type();
        QCOMPARE(made, expected);
    }

    void productsNilAndSplit()
    {
        Context context;
        product::tavro__getRegisteredProductsForJoxResponse result;
        // Several rules at once. Of the two codes the first is kept. productDTOs scattered among
        // other elements gather into one array in document order. A nil entry becomes a null
        // pointer. The entry in urn:x is still read. Unknown elements are skipped at any depth.
        QCOMPARE(callProducts(m_server, context,
                              replyEnvelope(response(
                                  "getRegisteredProductsForJox",
                                  "<return><code>0</code><code>5</code><productDTOs><serialNo>A1</serialNo>"
                                  "</productDTOs><message>m</message><productDTOs xsi:nil=\"true\"/>"
                                  "<other><deep><er>x</er></deep></other>"
                                  "<ns2:productDTOs xmlns:ns2=\"urn:x\"><ns2:serialNo>B2</ns2:serialNo>"
                                  "<pdtState>3</pdtState></ns2:productDTOs><data>d</data></return>")),
                              result),
                 int(SOAP_OK));
        QVERIFY(result.return_);
        // code is a plain int here, unlike the login result's pointer, so the first code read, 0,
        // is the value.
        QCOMPARE(result.return_->code, 0);
        QCOMPARE(QByteArray(result.return_->message), QByteArray("m"));
        QCOMPARE(QByteArray(result.return_->data), QByteArray("d"));
        QCOMPARE(result.return_->__sizeproductDTOs, 3);
        QCOMPARE(QByteArray(result.return_->productDTOs[0]->serialNo), QByteArray("A1"));
        QVERIFY(!result.return_->productDTOs[1]);
        QCOMPARE(QByteArray(result.return_->productDTOs[2]->serialNo), QByteArray("B2"));
        QCOMPARE(*result.return_->productDTOs[2]->pdtState, 3);
    }

    // A return with nothing in it still gives a record: code defaults to 0, the array is null and
    // its size is 0.
    void productsWithoutCode()
    {
        Context context;
        product::tavro__getRegisteredProductsForJoxResponse result;
        QCOMPARE(callProducts(m_server, context,
                              replyEnvelope(response("getRegisteredProductsForJox", "<return></return>")), result),
                 int(SOAP_OK));
        QVERIFY(result.return_);
        QCOMPARE(result.return_->code, 0);
        QCOMPARE(result.return_->__sizeproductDTOs, 0);
        QVERIFY(!result.return_->productDTOs);
    }

    void badNumbersAreTypeErrors_data()
    {
        QTest::addColumn<QByteArray>("result");
        // For this required int, each of these gives SOAP_TYPE: nil, empty, not a number, or typed
        // as a string. Only absence falls back to 0, as productsWithoutCode shows.
        QTest::newRow("nil required code") << QByteArray("<return><code xsi:nil=\"true\"/></return>");
        QTest::newRow("empty code") << QByteArray("<return><code></code></return>");
        QTest::newRow("code not a number") << QByteArray("<return><code>x</code></return>");
        QTest::newRow("code typed string") << QByteArray("<return><code xsi:type=\"xsd:string\">1</code></return>");
    }

    void badNumbersAreTypeErrors()
    {
        QFETCH(QByteArray, result);
        Context context;
        product::tavro__getRegisteredProductsForJoxResponse reply;
        QCOMPARE(callProducts(m_server, context, replyEnvelope(response("getRegisteredProductsForJox", result)), reply),
                 int(SOAP_TYPE));
    }

    // A soap:Body nested inside the result fails the call instead of being skipped like other
    // unknown elements.
    void strayEnvelopeChildFails()
    {
        Context context;
        product::tavro__getRegisteredProductsForJoxResponse result;
        QVERIFY(callProducts(m_server, context,
                             replyEnvelope(response("getRegisteredProductsForJox",
                                                    "<return><code>0</code><soap:Body/></return>")),
                             result)
                != SOAP_OK);
    }

    void soapFault()
    {
        Context context;
        login::tavro__userLoginResponse result;
        QVERIFY(callLogin(m_server, context,
                          replyEnvelope("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Host not found"
                                        "</faultstring></soap:Fault>"),
                          result)
                != SOAP_OK);
        // After a fault, the fault string can be read back from the context.
        QCOMPARE(QByteArray(*soap_faultstring(&context)), QByteArray("Host not found"));
    }

    void venderWithoutHeader()
    {
        // cc and sign are set for the request, yet a reply without a header leaves no record.
        Context context("1", "2");
        mailbox::tavro__getVenderResponse result;
        // Members of VenderDTO may come in any order, and the unknown one is skipped.
        QCOMPARE(callVender(m_server, context,
                            replyEnvelope(response("getVender",
                                                   "<return><code>0</code><VenderDTO><unknown>u</unknown>"
                                                   "<venderName>Dealer</venderName><createDate>2020-01-02T03:04:05Z"
                                                   "</createDate><venderId>12</venderId></VenderDTO></return>")),
                            result),
                 int(SOAP_OK));
        QVERIFY(!context->header);
        QVERIFY(result.return_ && result.return_->VenderDTO);
        QCOMPARE(*result.return_->VenderDTO->venderId, 12);
        QCOMPARE(QByteArray(result.return_->VenderDTO->venderName), QByteArray("Dealer"));
        // createDate is read as seconds since 1970 in UTC. 2020-01-01 is 1577836800; one day adds
        // 86400 to give 1577923200; 03:04:05 adds 11045 to give 1577934245.
        QCOMPARE(qint64(*result.return_->VenderDTO->createDate), Q_INT64_C(1577934245));
    }

    // Rows where the reply has a header record. The header is read and the body is not, whatever
    // it holds.
    void venderBodyIgnoredAfterHeader_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("hasCode");
        QTest::newRow("expired, result") << expiredHeader() << response("getVender", vender()) << true;
        QTest::newRow("empty header, result") << QByteArray("<soap:Header/>") << response("getVender", vender())
                                              << false;
        // Even a Fault body leaves the status SOAP_OK once an expired header was read.
        QTest::newRow("expired, fault") << expiredHeader()
                                        << QByteArray("<soap:Fault><faultcode>soap:Server</faultcode>"
                                                      "<faultstring>x</faultstring></soap:Fault>")
                                        << true;
    }

    void venderBodyIgnoredAfterHeader()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, body);
        QFETCH(bool, hasCode);
        Context context("1", "2");
        mailbox::tavro__getVenderResponse result;
        QCOMPARE(callVender(m_server, context, replyEnvelope(body, header), result), int(SOAP_OK));
        QVERIFY(context->header);
        QCOMPARE(context->header->code != nullptr, hasCode);
        if (hasCode)
            QCOMPARE(*context->header->code, -1);
        // A valid getVender result was in the body, but return_ stays null.
        QVERIFY(!result.return_);
    }

    void venderRecordMissingOrPartial()
    {
        Context context;
        mailbox::tavro__getVenderResponse result;
        // A return without VenderDTO leaves VenderDTO null. The second call reuses the same result
        // object and context.
        QCOMPARE(callVender(m_server, context, replyEnvelope(response("getVender", "<return><code>0</code></return>")),
                            result),
                 int(SOAP_OK));
        QVERIFY(result.return_);
        QVERIFY(!result.return_->VenderDTO);
        QCOMPARE(callVender(m_server, context,
                            replyEnvelope(response("getVender", "<return><VenderDTO><venderName>n</venderName>"
                                                                "</VenderDTO></return>")),
                            result),
                 int(SOAP_OK));
        QVERIFY(result.return_->VenderDTO);
        // A VenderDTO without venderId has a null venderId: every member of it is optional.
        QVERIFY(!result.return_->VenderDTO->venderId);
    }

    void venderBadDate()
    {
        Context context;
        mailbox::tavro__getVenderResponse result;
        // A createDate that is not a date is a type error that fails the whole call.
        QCOMPARE(callVender(m_server, context,
                            replyEnvelope(response("getVender", "<return><VenderDTO><createDate>yesterday</createDate>"
                                                                "</VenderDTO></return>")),
                            result),
                 int(SOAP_TYPE));
    }

    // code and newMessageCount are plain ints: absent means 0, and 500 is read as it stands.
    // Unknown data is ignored.
    void messageCount_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("count");
        QTest::newRow("three") << QByteArray("<return><code>0</code><newMessageCount>3</newMessageCount></return>")
                               << 0 << 3;
        QTest::newRow("no count") << QByteArray("<return><code>0</code></return>") << 0 << 0;
        QTest::newRow("no code") << QByteArray("<return><newMessageCount>4</newMessageCount></return>") << 0 << 4;
        QTest::newRow("refused") << QByteArray("<return><code>500</code><data>x</data></return>") << 500 << 0;
    }

    void messageCount()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, code);
        QFETCH(int, count);
        Context context;
        mailbox::tavro__queryNewMessageCountResponse result;
        QCOMPARE(callCount(m_server, context, replyEnvelope(response("queryNewMessageCount", content)), result),
                 int(SOAP_OK));
        QVERIFY(result.return_);
        QCOMPARE(result.return_->code, code);
        QCOMPARE(result.return_->newMessageCount, count);
    }

    // Replies the runtime alone reads are read through the normal form with
    // the same result (the runtime's own, measured with it alone): the
    // login's token, the products' serial numbers, the dealer's name, or the
    // fault's string; and the header's message.
    void asTheRuntimeReads_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("headerMessage");

        const int login = int(Call::Login), products = int(Call::Products), dealer = int(Call::Vender);
        const QByteArray none = "<none>";
        const QByteArray loginResult = "<return><code>0</code><token>tok</token></return>";
        const QByteArray good = response("userLogin", loginResult);
        // f is bound to the SOAP 1.1 envelope namespace, so f:Server is the standard Server code
        // and is reported with the runtime's own prefix, as in "SOAP-ENV:Server maintenance".
        const auto fault11 = [](const QByteArray &code, const QByteArray &more = QByteArray()) {
            return replyEnvelope("<soap:Fault xmlns:f=\"http://schemas.xmlsoap.org/soap/envelope/\"><faultcode>" + code
                                 + "</faultcode><faultstring>maintenance</faultstring>" + more + "</soap:Fault>");
        };
        // An unknown element with 6000 bytes of text, placed before the member the call reads in
        // the rows that use it.
        const QByteArray pad = "<pad>" + QByteArray(6000, 'x') + "</pad>";

        // Envelope, Body and the fault's parts need no prefix when the envelope namespace is the
        // default one.
        QTest::newRow("envelope as the default namespace: login")
            << defaultEnvelope(Env11, "<t:userLoginResponse xmlns:t=\"" + URI + "\">" + loginResult
                                          + "</t:userLoginResponse>")
            << login << 0 << QByteArray("tok") << none;
        QTest::newRow("envelope as the default namespace: products")
            << defaultEnvelope(Env11, "<t:getRegisteredProductsForJoxResponse xmlns:t=\"" + URI + "\"><return><code>0"
                                      "</code><productDTOs><serialNo>98761234</serialNo></productDTOs></return>"
                                      "</t:getRegisteredProductsForJoxResponse>")
            << products << 0 << QByteArray("98761234") << none;
        QTest::newRow("envelope as the default namespace: dealer")
            << defaultEnvelope(Env11, "<t:getVenderResponse xmlns:t=\"" + URI + "\">" + vender() + "</t:getVenderResponse>")
            << dealer << 0 << QByteArray("Dealer") << none;
        // The unprefixed h takes the envelope namespace by default and is still read as the header
        // record.
        QTest::newRow("envelope as the default namespace: the header")
            << defaultEnvelope(Env11, "<t:userLoginResponse xmlns:t=\"" + URI + "\">" + loginResult
                                          + "</t:userLoginResponse>",
                               "<Header><h><code>7</code><message>hm</message></h></Header>")
            << login << 0 << QByteArray("tok") << QByteArray("hm");
        // The unprefixed code Client is reported as "SOAP-ENV:Client".
        QTest::newRow("envelope as the default namespace: a fault")
            << defaultEnvelope(Env11, "<Fault><faultcode>Client</faultcode><faultstring>maintenance</faultstring></Fault>")
            << login << int(SOAP_FAULT) << QByteArray("SOAP-ENV:Client maintenance") << none;
        QTest::newRow("SOAP 1.2: envelope as the default namespace")
            << defaultEnvelope(Env12, "<t:userLoginResponse xmlns:t=\"" + URI + "\">" + loginResult
                                          + "</t:userLoginResponse>")
            << login << 0 << QByteArray("tok") << none;

        // Names without a prefix keep the namespace they had, whatever the
        // envelope's default.
        for (const QByteArray &env : {Env11, Env12}) {
            const QByteArray v = env == Env12 ? "SOAP 1.2: " : "";
            // mustUnderstand is written "true" for SOAP 1.2 and "1" for 1.1. Unqualified, under
            // another default namespace, it does not fail the call.
            const QByteArray must = env == Env12 ? "true" : "1";
            const QByteArray login11 = "<t:userLoginResponse xmlns:t=\"" + URI + "\">" + loginResult
                                       + "</t:userLoginResponse>";
            QTest::newRow(v + "an unqualified mustUnderstand in another default namespace")
                << defaultEnvelope(env, login11, "<Header><h xmlns=\"urn:other\" mustUnderstand=\"" + must
                                                     + "\"><code>1</code><message>hm</message></h></Header>")
                << login << 0 << QByteArray("tok") << QByteArray("hm");
            // A Fault in no namespace is not a SOAP fault: the response before it is read and the
            // call succeeds.
            QTest::newRow(v + "a fault in no namespace after the response")
                << defaultEnvelope(env, login11 + "<Fault xmlns=\"\"><faultcode>Server</faultcode><faultstring>down"
                                                  "</faultstring></Fault>")
                << login << 0 << QByteArray("tok") << none;
            QTest::newRow(v + "a fault in no namespace after the products")
                << defaultEnvelope(env, "<t:getRegisteredProductsForJoxResponse xmlns:t=\"" + URI + "\"><return><code>0"
                                        "</code><productDTOs><serialNo>98761234</serialNo></productDTOs></return>"
                                        "</t:getRegisteredProductsForJoxResponse><Fault xmlns=\"\"><faultcode>Server"
                                        "</faultcode></Fault>")
                << products << 0 << QByteArray("98761234") << none;
        }

        // The href value "&#x23;r" decodes to "#r" before it is resolved, and the multiRef holding
        // the token is found.
        QTest::newRow("a reference's '#' written &#x23;")
            << replyEnvelope(response("userLogin", "<return href=\"&#x23;r\"/>")
                             + "<multiRef id=\"r\"><code>0</code><token>tok</token></multiRef>")
            << login << 0 << QByteArray("tok") << none;
        QTest::newRow("a reference's '#' written &#35;: products")
            << replyEnvelope(response("getRegisteredProductsForJox",
                                      "<return><code>0</code><productDTOs href=\"&#35;p\"/></return>")
                             + "<multiRef id=\"p\"><serialNo>98761234</serialNo></multiRef>")
            << products << 0 << QByteArray("98761234") << none;
        QTest::newRow("SOAP 1.2: a reference's '#' written &#35;")
            << envelope12(response("userLogin", "<return enc:ref=\"&#35;r1\"/><x enc:id=\"r1\"><code>0</code>"
                                                "<token>tok</token></x>"))
            << login << 0 << QByteArray("tok") << none;

        // Long ids and references, as far as the runtime keeps them. Ids
        // alike in those bytes are one to it within the response; a SOAP 1.2
        // value after the response it never finds.
        const QByteArray alike(1100, 'k');
        for (const bool after : {false, true}) {
            const auto value = [&](const QByteArray &ref, const QByteArray &id) {
                const QByteArray x = "<x enc:id=\"" + id + "\"><code>0</code><token>tok</token></x>";
                return envelope12(response("userLogin", "<return enc:ref=\"" + ref + "\"/>" + (after ? "" : x))
                                  + (after ? x : ""));
            };
            const QByteArray where = after ? "after the response" : "in the response";
            // Within the response the reference resolves to tok. Placed after the response, the
            // SOAP 1.2 value is never found: SOAP_MISSING_ID and no token.
            const int found = after ? int(SOAP_MISSING_ID) : 0;
            const QByteArray token = after ? QByteArray() : QByteArray("tok");
            QTest::addRow("SOAP 1.2: a reference without '#' to an id alike in 1 022 bytes, %s", where.constData())
                << value(alike + "r", alike + "i") << login << found << token << none;
            QTest::addRow("SOAP 1.2: a reference with '#' to an id alike in 1 021 bytes, %s", where.constData())
                << value("#" + alike, alike.left(1021)) << login << found << token << none;
        }

        // References to no id, and ids given twice, pass wherever the call never reads the value:
        // an extra header child, an unknown element, after the response, or in a fault's detail.
        QTest::newRow("a reference to nothing in the header")
            << replyEnvelope(good, "<soap:Header><h><code>1</code><message>m</message><x href=\"#top\"/></h>"
                                   "</soap:Header>")
            << login << 0 << QByteArray("tok") << QByteArray("m");
        QTest::newRow("a reference to nothing in an element the call does not know")
            << replyEnvelope(response("userLogin", "<return><code>0</code><token>tok</token><z/><x href=\"#top\"/>"
                                                   "</return>"))
            << login << 0 << QByteArray("tok") << none;
        QTest::newRow("a reference to nothing after the response")
            << replyEnvelope(good + "<after href=\"#top\"/>") << login << 0 << QByteArray("tok") << none;
        QTest::newRow("a reference to nothing in a fault's detail")
            << fault11("f:Server", "<detail><x href=\"#top\"/></detail>") << login << int(SOAP_FAULT)
            << QByteArray("SOAP-ENV:Server maintenance") << none;
        QTest::newRow("an id given twice in elements the call does not know")
            << replyEnvelope(response("userLogin", "<return><code>0</code><token>tok</token><x id=\"a\"/><y id=\"a\"/>"
                                                   "</return>"))
            << login << 0 << QByteArray("tok") << none;
        QTest::newRow("an id given twice after the response")
            << replyEnvelope(good + "<after id=\"a\"/><after id=\"a\"/>") << login << 0 << QByteArray("tok") << none;
        QTest::newRow("an id given twice in a fault's detail")
            << fault11("f:Server", "<detail><x id=\"a\"/><y id=\"a\"/></detail>") << login << int(SOAP_FAULT)
            << QByteArray("SOAP-ENV:Server maintenance") << none;
        // Where the runtime reads the value, it refuses it.
        QTest::newRow("a reference to nothing in the header's message")
            << replyEnvelope(good, "<soap:Header><h><code>1</code><message href=\"#top\"/></h></soap:Header>") << login
            << int(SOAP_MISSING_ID) << QByteArray() << none;
        QTest::newRow("a reference to nothing in a text the call reads")
            << replyEnvelope(response("userLogin", "<return><code>0</code><token href=\"#top\"/></return>")) << login
            << int(SOAP_MISSING_ID) << QByteArray() << none;
        // Two texts the call reads share the id "a", which gives SOAP_DUPLICATE_ID.
        QTest::newRow("an id given twice in texts the call reads")
            << replyEnvelope(response("userLogin", "<return><code id=\"a\">0</code><token id=\"a\">t</token></return>"))
            << login << int(SOAP_DUPLICATE_ID) << QByteArray() << none;

        // A nil multiRef still gives a record, but an empty one: return_ is set and its token is
        // null, hence "<null>".
        QTest::newRow("a nil record referred to: an empty one")
            << replyEnvelope(response("userLogin", "<return href=\"#r\"/>") + "<multiRef id=\"r\" xsi:nil=\"true\"/>")
            << login << 0 << QByteArray("<null>") << none;

        // A CDATA section, a character reference for the colon, and a trailing comment each read
        // as "f:Client", reported as "SOAP-ENV:Client maintenance".
        for (const QByteArray &code : {QByteArray("<![CDATA[f:Client]]>"), QByteArray("f&#58;Client"),
                                       QByteArray("f:Client<!-- why -->")})
            QTest::addRow("a fault's code as %s", code.constData())
                << fault11(code) << login << int(SOAP_FAULT) << QByteArray("SOAP-ENV:Client maintenance") << none;

        // A 1100-byte prefix that is declared and never used does not disturb the reading.
        QTest::newRow("a long prefix, declared and never used")
            << "<?xml version=\"1.0\"?><soap:Envelope xmlns:" + QByteArray(1100, 'p') + "=\"" + URI + "\" xmlns:soap=\""
                   + Env11 + "\"><soap:Body>" + good + "</soap:Body></soap:Envelope>"
            << login << 0 << QByteArray("tok") << none;
        // An attribute prefix with no declaration is ignored; it costs neither the call nor the
        // token after the padding.
        QTest::newRow("an attribute's prefix no declaration binds")
            << replyEnvelope(response("userLogin", "<return q:x=\"1\"><code>0</code>" + pad + "<token>tok</token></return>"))
            << login << 0 << QByteArray("tok") << none;
        // An undeclared entity in a skipped element does no harm. &nbsp; in the token reads as the
        // UTF-8 bytes of a no-break space.
        QTest::newRow("an entity no declaration makes")
            << replyEnvelope(response("userLogin", "<return><code>0</code><x>&foo;</x>" + pad
                                                   + "<token>a&nbsp;b</token></return>"))
            << login << 0 << QByteArray("a\xc2\xa0" "b") << none;
        // A text whose content is markup: the runtime keeps it as it came,
        // its references, ids, declarations and prefixes too.
        const QByteArray markup = "see <a href=\"#top\">here</a>, <b id=\"i\" xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:c "
                                  "p:x=\"1\"/>&amp;</b><!-- note --><q:d xmlns:q=\"" + URI + "\"/>";
        // Markup in a text is kept as it came with two exceptions: &amp; becomes &, and the
        // comment is dropped.
        const QByteArray markupRead = "see <a href=\"#top\">here</a>, <b id=\"i\" xmlns=\"urn:d\" xmlns:p=\"urn:p\">"
                                      "<p:c p:x=\"1\"/>&</b><q:d xmlns:q=\"" + URI + "\"/>";
        for (const bool v12 : {false, true}) {
            const auto envelope = [v12](const QByteArray &body, const QByteArray &header = QByteArray()) {
                return v12 ? envelope12(body, header) : replyEnvelope(body, header);
            };
            const QByteArray v = v12 ? "SOAP 1.2: " : "";
            const QByteArray env = v12 ? "env" : "soap";
            QTest::newRow(v + "a text whose content is markup")
                << envelope(response("userLogin", "<return><code>0</code><token>" + markup + "</token></return>"))
                << login << 0 << markupRead << none;
            QTest::newRow(v + "the header's message whose content is markup")
                << envelope(good, "<" + env + ":Header><h><code>1</code><message>" + markup + "</message></h></" + env
                                      + ":Header>")
                << login << 0 << QByteArray("tok") << markupRead;
            // serialNo is a string member, so the markup in it comes back as text, as it does for
            // the token.
            QTest::newRow(v + "numbers whose content is markup, in products")
                << envelope(response("getRegisteredProductsForJox", "<return><code>0</code><productDTOs><serialNo>"
                                                                    "<x id=\"s\" xmlns:n=\"urn:n\">1</x>2</serialNo>"
                                                                    "</productDTOs></return>"))
                << products << 0 << QByteArray("<x id=\"s\" xmlns:n=\"urn:n\">1</x>2") << none;
            // An href that names no id of the reply is a link's address, kept.
            QTest::newRow(v + "a text that is a link")
                << envelope(response("userLogin", "<return><code>0</code><token><a href=\"http://www.example.com/\">here"
                                                  "</a></token></return>"))
                << login << 0 << QByteArray("<a href=\"http://www.example.com/\">here</a>") << none;
            QTest::newRow(v + "the header's message that is a link")
                << envelope(good, "<" + env + ":Header><h><code>1</code><message><a href=\"http://www.example.com/\">"
                                  "here</a></message></h></" + env + ":Header>")
                << login << 0 << QByteArray("tok") << QByteArray("<a href=\"http://www.example.com/\">here</a>");
        }
        // The same markup rule holds when the token sits in a multiRef reached through href.
        QTest::newRow("a text whose content is markup, in a value referred to")
            << replyEnvelope(response("userLogin", "<return href=\"#r\"/>") + "<multiRef id=\"r\"><code>0</code><token>"
                             + markup + "</token></multiRef>")
            << login << 0 << markupRead << none;
        // Markup in a fault string is kept too, behind the fault code and a space.
        QTest::newRow("a fault's string whose content is markup")
            << fault11("f:Server").replace("<faultstring>maintenance</faultstring>",
                                           "<faultstring>down <a href=\"#top\"/> now</faultstring>")
            << login << int(SOAP_FAULT) << QByteArray("SOAP-ENV:Server down <a href=\"#top\"/> now") << none;

        // Names as the runtime reads them, none at all too; the form's end
        // tags name the element in bytes the runtime's end tags take.
        for (const bool v12 : {false, true}) {
            const auto envelope = [v12](const QByteArray &body) { return v12 ? envelope12(body) : replyEnvelope(body); };
            const QByteArray v = v12 ? "SOAP 1.2: " : "";
            // A '<' inside a start tag's name does not lose the serial number that follows.
            QTest::newRow(v + "a '<' in a start tag's name")
                << envelope(response("getRegisteredProductsForJox", "<return><code>0</code><productDTOs><pdt<x>1</pdt>"
                                                                    "<serialNo>98761234</serialNo></productDTOs></return>"))
                << products << 0 << QByteArray("98761234") << none;
            // A nameless element after the token is skipped.
            QTest::newRow(v + "an element without a name")
                << envelope(response("userLogin", "<return><code>0</code><token>tok</token><>" + pad + "</></return>"))
                << login << 0 << QByteArray("tok") << none;
            // Here the nameless element is followed by a stray end tag, and the token after them
            // is not read: return_ is set but its token is null.
            QTest::newRow(v + "an element without a name, then the member")
                << envelope(response("userLogin", "<return><code>0</code><><x/></a>" + pad + "<token>tok</token></return>"))
                << login << 0 << QByteArray("<null>") << none;
        }
        // Names of characters as the runtime's table reads them: regardless
        // of case, the first of a name in two cases winning, 0x7F for any
        // other; ids and references with them decoded so before they are
        // compared.
        const QByteArray names = "a&iexcl;&Agrave;&agrave;&NBSP;&q;&;&yuml;&LT;&nbsp\"x;&lt;b";
        // As the names rule above says: &Agrave; and &agrave; both read as the bytes of one
        // letter, while the unknown &q; and the empty &; each read as 0x7F.
        const QByteArray namesRead = "a\xC2\xA1\xC3\x80\xC3\x80\xC2\xA0\x7F\x7F\xC3\xBF\x7F\xC2\xA0<b";
        // The header's message follows the same table: &szlig; is read, and &Q;, unknown, gives
        // 0x7F. Entities in the attribute a are never read.
        QTest::newRow("names of characters in a text and the header's message")
            << replyEnvelope(response("userLogin", "<return><code>0</code><token>" + names + "</token></return>"),
                             "<soap:Header><h a=\"&eth;&x;\"><code>1</code><message>&szlig;&Q;</message></h></soap:Header>")
            << login << 0 << namesRead << QByteArray("\xC3\x9F\x7F");
        // Two products whose second serialNo refers to the first's id. A match gives "1,1"; no
        // match gives SOAP_MISSING_ID.
        const auto referred = [](const QByteArray &id, const QByteArray &href) {
            return replyEnvelope(response("getRegisteredProductsForJox",
                                          "<return><code>0</code><productDTOs><serialNo id=\"" + id + "\">1</serialNo>"
                                          "</productDTOs><productDTOs><serialNo href=\"" + href + "\"/></productDTOs>"
                                          "</return>"));
        };
        // Different characters by name mean different ids, and the reference finds nothing.
        QTest::newRow("a reference to an id of another name of a character")
            << referred("a&iexcl;", "#a&cent;") << products << int(SOAP_MISSING_ID) << QByteArray() << none;
        // &agrave; reads as the same bytes as &#xC0;, so the two ids are equal once decoded.
        QTest::newRow("a reference to an id of the same character, named in another case")
            << referred("a&agrave;", "#a&#xC0;") << products << 0 << QByteArray("1,1") << none;
        // The unknown &q; becomes 0x7F, the same as &#127;, so these ids match as well.
        QTest::newRow("a reference to an id of a name the runtime does not know")
            << referred("a&q;", "#a&#127;") << products << 0 << QByteArray("1,1") << none;
        QTest::newRow("SOAP 1.2: a reference to an id of another name of a character")
            << envelope12(response("userLogin", "<return enc:ref=\"a&NBSP;\"/><x enc:id=\"a&iexcl;\"><code>0</code>"
                                                "<token>tok</token></x>"))
            << login << int(SOAP_MISSING_ID) << QByteArray() << none;
        // &NBSP; and &#160; decode to the same character, so the 1.2 reference resolves.
        QTest::newRow("SOAP 1.2: a reference to an id of the same character")
            << envelope12(response("userLogin", "<return enc:ref=\"a&NBSP;\"/><x enc:id=\"a&#160;\"><code>0</code>"
                                                "<token>tok</token></x>"))
            << login << 0 << QByteArray("tok") << none;
        // A character above U+FFFF comes out as four UTF-8 bytes.
        QTest::newRow("characters past U+FFFF")
            << replyEnvelope(response("userLogin", "<return><code>0</code><token>a&#x1F600;b</token></return>")) << login
            << 0 << QByteArray("a\xF0\x9F\x98\x80" "b") << none;
        // Four bytes, each bit of the character in its place: U+20BB7, a
        // letter of names, and U+20000.
        QTest::newRow("characters from U+20000 up")
            << replyEnvelope(response("userLogin", "<return><code>0</code><token>a&#x20BB7;b&#131072;c</token></return>"))
            << login << 0 << QByteArray("a\xF0\xA0\xAE\xB7" "b\xF0\xA0\x80\x80" "c") << none;
        QTest::newRow("SOAP 1.2: characters from U+20000 up")
            << envelope12(response("getRegisteredProductsForJox", "<return><code>0</code><productDTOs><serialNo>"
                                                                  "&#x20BB7;</serialNo></productDTOs></return>"))
            << products << 0 << QByteArray("\xF0\xA0\xAE\xB7") << none;
    }

    void asTheRuntimeReads()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, call);
        QFETCH(int, result);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, headerMessage);
        // The runtime alone misreads long character references: it is the
        // judge of the reply with them in UTF-8.
        const QByteArray asMeant = meant(reply);
        m_server.setKept(asMeant == reply);
        // A null text reads as "<null>", so an absent field is told apart from an empty one.
        const auto text = [](const char *t) { return t ? QByteArray(t) : QByteArray("<null>"); };
        const auto read = [&](bool bare, QByteArray &out, QByteArray &header) {
            const QByteArray &served = bare ? asMeant : reply;
            Context context(nullptr, nullptr, Unhurried);
            // The bare reading needs the runtime set to take replies as they came. If that setup
            // fails, read returns -1, and no row expects -1.
            if (bare && !SoapReplyBounds::handRepliesAsTheyCame(&context))
                return -1;
            int status = 0;
            if (Call(call) == Call::Login) {
                login::tavro__userLoginResponse response;
                status = callLogin(m_server, context, served, response);
                if (response.return_)
                    out = text(response.return_->token);
            } else if (Call(call) == Call::Products) {
                product::tavro__getRegisteredProductsForJoxResponse response;
                status = callProducts(m_server, context, served, response);
                QList<QByteArray> serials;
                // The loop is guarded by return_, so a failed call leaves an empty list and out
                // becomes empty.
                for (int i = 0; response.return_ && i < response.return_->__sizeproductDTOs; ++i)
                    serials << text(response.return_->productDTOs[i]->serialNo);
                out = serials.join(',');
            } else {
                mailbox::tavro__getVenderResponse response;
                status = callVender(m_server, context, served, response);
                if (response.return_ && response.return_->VenderDTO)
                    out = text(response.return_->VenderDTO->venderName);
            }
            // After a failure, out is the fault code and string joined by a space when a fault was
            // read, or nothing. This is the form of "SOAP-ENV:Client maintenance" and of the empty
            // values in the refused rows.
            if (status != SOAP_OK)
                out = context->fault ? text(*soap_faultcode(&context)) + " " + text(*soap_faultstring(&context))
                                     : QByteArray();
            header = status == SOAP_OK && context->header ? text(context->header->message) : QByteArray("<none>");
            return status;
        };
        QByteArray read1, header1;
        m_server.setKept(false);
        // The bare reading comes first, then the reading through the normal form. Both must meet
        // the same row values, so the two paths agree reply by reply.
        const int alone = read(true, read1, header1);
        QCOMPARE(alone, result);
        QCOMPARE(read1, value);
        if (alone == SOAP_OK)
            QCOMPARE(header1, headerMessage);
        m_server.setKept(asMeant == reply);
        const int formed = read(false, read1, header1);
        m_server.setKept(true);
        QCOMPARE(formed, result);
        QCOMPARE(read1, value);
        if (formed == SOAP_OK)
            QCOMPARE(header1, headerMessage);
    }

    // The normal form's work is charged to the call and stays within
    // WorkFactor times the reply, whatever it makes: each id is looked up
    // once, never again for each copy of a reference to it.
    void workOfTheForm()
    {
        const QByteArray longId(100000, 'i');
        // 1000 entries all refer to v, and v holds 40 references to a 100000-byte id, about 4.1 MB
        // of reply in all. Looking the id up again for every copy would compare 1000 × 40 ×
        // 100000, or 4 000 000 000 bytes, far past the bound checked below.
        const QByteArray reply = replyEnvelope(
            response("getRegisteredProductsForJox",
                     "<return><code>0</code>" + QByteArray("<productDTOs href=\"#v\"/>").repeated(1000) + "</return>")
            + "<multiRef id=\"v\">" + ("<serialNo href=\"#" + longId + "\"/>").repeated(40) + "</multiRef><multiRef id=\""
            + longId + "\">98761234</multiRef>");
        Context context(nullptr, nullptr, Unhurried);
        product::tavro__getRegisteredProductsForJoxResponse out;
        QCOMPARE(callProducts(m_server, context, reply, out), int(SOAP_OK));
        QVERIFY(out.return_);
        // One multiRef v, yet 1000 filled entries: each reference gets its value.
        QCOMPARE(out.return_->__sizeproductDTOs, 1000);
        const ULONG64 worked = SoapReplyBudget::worked(&context);
        QVERIFY(worked > 0);
        // The work charged to the context is above zero and at most WorkFactor times the reply's
        // size plus WorkBase.
        QVERIFY(worked <= SoapReplyForm::WorkFactor * ULONG64(reply.size()) + SoapReplyForm::WorkBase);
    }

    void responseInAnotherNamespaceFails()
    {
        Context context;
        login::tavro__userLoginResponse result;
        // A userLoginResponse bound to another namespace is not the expected response, and the
        // call fails.
        QVERIFY(callLogin(m_server, context,
                          replyEnvelope("<x:userLoginResponse xmlns:x=\"urn:other\"><return/></x:userLoginResponse>"),
                          result)
                != SOAP_OK);
    }

    void boundedReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("result");
        // Puts extra attributes on the Response element by rewriting its "Response xmlns" text. A
        // successful reply still carries token T.
        const auto login = [](const QByteArray &attributes, const QByteArray &content) {
            return replyEnvelope(response("userLogin", "<return><code>0</code>" + content + "<cc>1</cc><token>T</token>"
                                                       "</return>")
                                     .replace("Response xmlns", "Response " + attributes + " xmlns"));
        };
        // The message alone is MaxReplyBytes long, so the reply passes the size cap and the call
        // fails with SOAP_EOM.
        QTest::newRow("past the size cap")
            << login("", "<message>" + QByteArray(int(SoapReplyBounds::MaxReplyBytes), 'x') + "</message>")
            << int(SOAP_EOM);
        // 160 000 attributes or declarations on one element are refused. The same numbers spread
        // across 160 000 elements, in the rows below, pass.
        QTest::newRow("160 000 attributes on one element") << login(repeated(160000, "a%=\"\" "), "") << int(SOAP_EOM);
        QTest::newRow("160 000 namespace declarations on one element")
            << login(repeated(160000, "xmlns:p%=\"urn:x\" "), "") << int(SOAP_EOM);
        QTest::newRow("a new attribute on each of 160 000 elements")
            << login("", repeated(160000, "<x a%=\"\"/>")) << int(SOAP_OK);
        QTest::newRow("a new prefix on each of 160 000 elements")
            << login("", repeated(160000, "<p%:x xmlns:p%=\"urn:x\"/>")) << int(SOAP_OK);
        QTest::newRow("the same attributes on each of 160 000 elements")
            << login("", repeated(160000, "<x xsi:type=\"xsd:string\" a=\"%\"/>")) << int(SOAP_OK);
        QTest::newRow("an id on each of 160 000 elements")
            << login("", repeated(160000, "<x id=\"i%\"/>")) << int(SOAP_OK);
        // Nested multiRef values, the result and a cc inside it, are within bounds.
        QTest::newRow("the result as a multiRef value")
            << replyEnvelope(response("userLogin", "<return href=\"#r\"/>")
                             + "<multiRef id=\"r\"><code>0</code><cc href=\"#c\"/><token>T</token></multiRef>"
                               "<multiRef id=\"c\">1</multiRef>")
            << int(SOAP_OK);
        // A value that refers to itself is refused as SOAP_EOM and does not loop.
        QTest::newRow("a reference to a value inside itself")
            << replyEnvelope(response("userLogin", "<return href=\"#r\"/>")
                             + "<multiRef id=\"r\"><code>0</code><x href=\"#r\"/><token>T</token></multiRef>")
            << int(SOAP_EOM);
    }

    // The library's calls hold a reply to the bounds TavroDiag's calls do, and
    // hand the runtime its normal form: its size, and the shape of what the
    // runtime reads, whatever the time-out.
    void boundedReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, result);
        // With the unhurried time-out, any failure comes from the bounds, not from time.
        Context context(nullptr, nullptr, Unhurried);
        login::tavro__userLoginResponse out;
        QCOMPARE(callLogin(m_server, context, reply, out), result);
        if (result == SOAP_OK) {
            QVERIFY(out.return_);
            // A passing row must still read token T, so a success that read nothing would fail
            // here.
            QCOMPARE(QByteArray(out.return_->token), QByteArray("T"));
        }
    }

    // A call that finds no memory for its reply budget fails as out of
    // memory and leaves the context as it was: the next call on it, with the
    // runtime's own receive step, reads its reply.
    void callAfterBudgetRefused()
    {
        const QByteArray reply = replyEnvelope(response("userLogin", "<return><code>0</code><cc>1</cc><token>T"
                                                                     "</token></return>"));
        // A first context makes a successful call so that RefusedBudget can learn the name the
        // budget is registered under. That context ends with the inner block.
        const char *name = nullptr;
        {
            Context other(nullptr, nullptr, Unhurried);
            login::tavro__userLoginResponse out;
            QCOMPARE(callLogin(m_server, other, reply, out), int(SOAP_OK));
            name = RefusedBudget::registeredName(&other);
        }
        QVERIFY(name);

        Context context(nullptr, nullptr, Unhurried);
        // The receive function is saved before the refusing budget is installed, to compare after
        // the failed call.
        const auto receive = context->frecv;
        QVERIFY(RefusedBudget::install(&context, name));
        login::tavro__userLoginResponse refused;
        const int first = callLogin(m_server, context, reply, refused);
        RefusedBudget::remove(&context);
        // No memory for the budget fails the call with SOAP_EOM and reads no result.
        QCOMPARE(first, int(SOAP_EOM));
        QVERIFY(!refused.return_);
        QVERIFY(context->frecv == receive);

        login::tavro__userLoginResponse out;
        // The same context then completes a call normally and reads token T.
        QCOMPARE(callLogin(m_server, context, reply, out), int(SOAP_OK));
        QVERIFY(out.return_);
        QCOMPARE(QByteArray(out.return_->token), QByteArray("T"));
    }

    // The runtime took a negative length for a huge allocation on its error
    // path (found by reading TavroDiag's replies with the library's calls):
    // the library's calls refuse it, as TavroDiag's do.
    void lengthNotANumber_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("result");
        // setReply serves raw HTTP bytes, status line included. A negative Content-Length with
        // status 501 makes the call return 501.
        QTest::newRow("negative, error status")
            << QByteArray("HTTP/1.1 501 Status\r\nContent-Length: -651\r\n\r\n<soap:Body></") << 501;
        // A Content-Length that is not a number ends the call with the status 200.
        QTest::newRow("not a number") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: x12\r\n\r\n")
                                             + replyEnvelope(response("userLogin", "<return/>"))
                                      << 200; // the status of a reply without a body
    }

    void lengthNotANumber()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, result);
        m_server.setReply(reply);
        Context context;
        login::tavro__userLogin request;
        login::tavro__userLoginResponse out;
        const QByteArray endpoint = m_server.url("/services/loginservice");
        QCOMPARE(login::soap_call___tavro__userLogin(&context, endpoint.constData(), nullptr, &request, &out), result);
    }

    // Each byte within the receive time-out, the whole reply in minutes: the
    // call ends once a receive time-out has brought less than 1 KB.
    void trickledReply()
    {
        // A server of its own, so the trickle does not touch m_server's later cases.
        SoapReplyServer server;
        server.setTrickle(250);
        // A receive time-out of 2 seconds for this call only.
        Context context(nullptr, nullptr, 2);
        login::tavro__userLoginResponse result;
        const QByteArray reply = replyEnvelope(response("userLogin", "<return><code>0</code><cc>1</cc><token>T"
                                                                     "</token></return>"));
        // The call gives up with SOAP_EOF and no result.
        QCOMPARE(callLogin(server, context, reply, result), int(SOAP_EOF));
        QVERIFY(!result.return_);
        // The server must have sent some of the reply, and less than all of it, by the time the
        // call gave up.
        QTRY_VERIFY_WITH_TIMEOUT(server.replyBytesSent() > 0, 60000);
        QVERIFY(server.replyBytesSent() < reply.size());
    }

private:
    // Shared by every case except trickledReply. Each case sets its reply just before calling.
    SoapReplyServer m_server;
};

// A core application is enough: no case here shows a widget.
QTEST_GUILESS_MAIN(TestUserCenterMessages)
#include "tst_usercentermessages.moc"
