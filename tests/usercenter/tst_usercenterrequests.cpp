// The library's account requests against reply servers on 127.0.0.1: the
// service addresses, each request's outcome order and error texts, the
// stored login and the user information the suite's modules read.

#include "credentialstore.h"
#include "logcapture.h"
#include "logininformation.h"
#include "md5context.h"
#include "memorycredentialbackend.h"
#include "qrxuserinformation.h"
#include "soapreplybounds.h"
#include "soapreplybudget.h"
#include "storedsettings.h"
#include "usercenterfixture.h"
#include "usercenterrequests.h"
#include "usercentersoap.h"

#include <QCryptographicHash>
#include <QTcpServer>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Namespace that the login request's empty authenticate header must declare; loginSucceeds looks
// for it.
const QByteArray URI = UserCenterSoap::ServiceNamespace;

// Wraps the given result XML, usually a <return> element, in the fixture's reply for the
// operation. The tests never look at the envelope itself.
QByteArray response(const QByteArray &operation, const QByteArray &content)
{
    return serviceReply(operation, content);
}

// Same reply with the fixture's expired header added. The rows show that login ignores this
// header, while the products and vender calls treat it as an expired session.
QByteArray expired(const QByteArray &operation, const QByteArray &content)
{
    return serviceReply(operation, content, expiredHeader());
}

// Builds a complete SOAP 1.1 fault by hand with faultcode soap:Server. The text goes into
// faultstring without escaping, so callers pass plain text. The rows show that the fault string
// picks the error text: "Host not found" and "Try Again" each map to their own message.
QByteArray fault(const QByteArray &text)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:soap=\""
           "http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault><faultcode>soap:Server</faultcode>"
           "<faultstring>" + text + "</faultstring></soap:Fault></soap:Body></soap:Envelope>";
}

// Reply to the products call: the code, then the entries, inside <return>. Example: products("")
// gives "<return><code>0</code></return>". The "no result" row strips exactly that string to leave
// an empty response.
QByteArray products(const QByteArray &entries, int code = 0)
{
    return response("getRegisteredProductsForJox",
                    "<return><code>" + QByteArray::number(code) + "</code>" + entries + "</return>");
}

// One product entry that carries nothing but its serial number.
QByteArray productEntry(const QByteArray &serial)
{
    return "<productDTOs><serialNo>" + serial + "</serialNo></productDTOs>";
}

// The first entry's serial number, which each of the other entries refers to.
QByteArray sharedEntries(const QByteArray &serial, int entries)
{
    // Uses SOAP multi-reference: the first serialNo has id "s" and the rest point to it with href
    // "#s". Example: 400 entries give one full element and 399 references. QByteArray::repeated
    // returns an empty array for a count below 1, so entries of 1 gives the lone full entry.
    return "<productDTOs><serialNo id=\"s\">" + serial + "</serialNo></productDTOs>"
           + QByteArray("<productDTOs><serialNo href=\"#s\"/></productDTOs>").repeated(entries - 1);
}

QString md5Hex(const QString &text)
{
    // Lower-case hex MD5 of the UTF-8 bytes. This is the form the requests are expected to carry
    // for the password and for each sign element.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString t(const char *text)
{
    // Turns a UTF-8 literal into a QString, so the expected error texts compare equal to what the
    // library returns.
    return QString::fromUtf8(text);
}

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort()
{
    QTcpServer probe;
    // With no port given, the system picks a free one. The port is read before the server closes,
    // when the function returns and the probe is destroyed.
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// The library's calls under a hook: a receive time-out of receiveSeconds in
// place of theirs (0: theirs), and a connection that takes connectDelayMs
// before it is made.
std::atomic<int> receiveSeconds{0};
std::atomic<int> connectDelayMs{0};
// The runtime's own open function, taken from the first context the hook sees, so that slowOpen
// can hand the real connection on to it.
SOAP_SOCKET (*runtimeOpen)(struct soap *, const char *, const char *, int) = nullptr;

SOAP_SOCKET slowOpen(struct soap *soap, const char *endpoint, const char *host, int port)
{
    // The sleep runs on the calling thread before the connection is made. The delay therefore
    // falls in the connect phase, not in the wait for the reply.
    QThread::msleep(connectDelayMs.load());
    return runtimeOpen(soap, endpoint, host, port);
}

void slowCallHook(struct soap *soap)
{
    // Zero leaves the receive time-out the library set.
    if (receiveSeconds.load())
        soap->recv_timeout = receiveSeconds.load();
    // Without this check, a context whose fopen is already slowOpen would store slowOpen as
    // runtimeOpen, and slowOpen would then call itself without end.
    if (soap->fopen != slowOpen) {
        runtimeOpen = soap->fopen;
        soap->fopen = slowOpen;
    }
}

// Sets both values and installs the hook for the lifetime of one object. The destructor removes
// only the hook; the two values stay, but they act only through the hook.
struct SlowCalls
{
    SlowCalls(int receive, int connectMs)
    {
        receiveSeconds = receive;
        connectDelayMs = connectMs;
        UserCenterSoap::setCallHook(slowCallHook);
    }
    ~SlowCalls() { UserCenterSoap::setCallHook(nullptr); }
};

} // namespace

// Before each slot, init resets the fixture and stores cc 10086 and token tok, which the sign
// values and GetCC checks depend on. Each slot points a reply server at the request under test and
// then checks the return value, the error text and the stored settings.
class TestUserCenterRequests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Hands the fixture the in-memory keyring. The load and save tests then read and write
        // passwords there instead of in a system store.
        m_sites.start(&m_keyring);
    }

    void cleanupTestCase()
    {
        m_sites.finish();
    }

    void init()
    {
        // The cc and token go in after the reset, so every test starts with the same signing
        // inputs. For example, the products sign is computed over "10086", the product type and
        // "tok".
        m_sites.reset();
        StoredSettings::put(QStringLiteral("OrbelUserCC"), QStringLiteral("10086"));
        StoredSettings::put(QStringLiteral("OrbelUserToken"), QStringLiteral("tok"));
        m_productRequests = m_product.requestCount();
        // The counts taken here let a test prove that no vender request was made: the message
        // server's count must still equal this value.
        m_messageRequests = m_message.requestCount();
    }

    void cleanup()
    {
        // Runs even after a failed check has ended the test early, so MD5 being switched off never
        // carries over into later tests.
        Md5Context::setAvailable(true);
    }


    void urlBuilders_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("message");
        QTest::newRow("host:port") << "h:8080" << "http://h:8080/services/loginservice"
                                   << "http://h:8080/services/productService"
                                   << "http://h:8080/services/messageService";
        QTest::newRow("trailing slash") << "http://h/" << "http://h/services/loginservice"
                                        << "http://h/services/productService" << "http://h/services/messageService";
        QTest::newRow("capital scheme") << "HTTP://H" << "HTTP://H/services/loginservice"
                                        << "HTTP://H/services/productService" << "HTTP://H/services/messageService";
        QTest::newRow("secure scheme") << "https://h" << "http://https://h/services/loginservice"
                                       << "http://https://h/services/productService"
                                       << "http://https://h/services/messageService";
        QTest::newRow("empty") << "" << "http://services/loginservice" << "http://services/productService"
                               << "http://services/messageService";
    }

    void urlBuilders()
    {
        QFETCH(QString, site);
        QFETCH(QString, login);
        QFETCH(QString, product);
        QFETCH(QString, message);
        QCOMPARE(LoginServiceUrlForSite(site), login);
        QCOMPARE(ProductServiceUrlForSite(site), product);
        QCOMPARE(MessageServiceUrlForSite(site), message);
    }

    void urlsFromStoredSites()
    {
        // The forms that take no argument read the sites the fixture stored, which point at its
        // three servers.
        QCOMPARE(LoginServiceUrl(), QString::fromLatin1(m_login.url("/services/loginservice")));
        QCOMPARE(ProductServiceUrl(), QString::fromLatin1(m_product.url("/services/productService")));
        QCOMPARE(MessageServiceUrl(), QString::fromLatin1(m_message.url("/services/messageService")));
    }

    void loginSucceeds()
    {
        // The result carries all four fields and an xsi:type attribute. The attribute must not
        // stop the read.
        m_login.setSoapReply(response("userLogin", "<return xsi:type=\"ns2:LoginResult\"><code>0</code>"
                                                   "<cc>777</cc><serverSystemTime>123</serverSystemTime>"
                                                   "<token>T</token><userName>Ann</userName></return>"));
        LoginInformation info;
        info.serialNo = QStringLiteral("SN");
        // Success must leave the error text exactly as the caller passed it.
        QString error = QStringLiteral("untouched");
        QVERIFY(RequestUserLogin(QStringLiteral("ann@x"), QStringLiteral("pw"), info, error));
        QCOMPARE(error, QStringLiteral("untouched"));
        QCOMPARE(info.cc, QStringLiteral("777"));
        QCOMPARE(info.token, QStringLiteral("T"));
        QCOMPARE(info.userName, QStringLiteral("Ann"));
        QCOMPARE(info.serverSystemTime, Q_INT64_C(123));
        // serialNo is not in the reply, so it keeps the value set before the call. The login fills
        // only the fields the reply supplies.
        QCOMPARE(info.serialNo, QStringLiteral("SN"));
        const QByteArray body = m_login.requestBody();
        QVERIFY(body.contains("<SOAP-ENV:Header><auth:authenticate xmlns:auth=\"" + URI
                              + "\"></auth:authenticate></SOAP-ENV:Header>"));
        // The request sends the account as loginKey and a fixed mobileAppVersion of V1.0. The
        // password is sent as the MD5 hex of "pw", never as plain text.
        QVERIFY(body.contains("<tavro:userLogin><loginKey>ann@x</loginKey><mobileAppVersion>V1.0</mobileAppVersion>"
                              "<password>" + md5Hex("pw").toLatin1() + "</password></tavro:userLogin>"));
    }

    void loginOutcomes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        // Success needs code 0 together with both cc and token. A missing code, a missing cc or
        // token, or no result at all all give the same general error. Code 383 and a fault each
        // have a text of their own.
        QTest::newRow("no code") << response("userLogin", "<return><cc>1</cc><token>T</token></return>") << false
                                 << t("请求服务出错");
        QTest::newRow("code 0") << response("userLogin", "<return><code>0</code><cc>1</cc><token>T</token></return>")
                                << true << "untouched";
        QTest::newRow("0 without token") << response("userLogin", "<return><code>0</code><cc>1</cc></return>")
                                         << false << t("请求服务出错");
        QTest::newRow("0 without cc") << response("userLogin", "<return><code>0</code><token>T</token></return>")
                                      << false << t("请求服务出错");
        QTest::newRow("code 383") << response("userLogin", "<return><code>383</code></return>") << false
                                  << t("密码错误");
        QTest::newRow("no result") << response("userLogin", "") << false << t("请求服务出错");
        QTest::newRow("fault") << fault("Host not found") << false << t("无法连接到服务器");
        // Unlike the products and vender calls, the login ignores the expired header and succeeds.
        QTest::newRow("expired header ignored")
            << expired("userLogin", "<return><code>0</code><cc>1</cc><token>T</token></return>") << true
                                                << "untouched";
        // The runtime passes over what no member takes without recursing:
        // however deep, such content costs no stack.
        const QByteArray deep = QByteArray("<a>").repeated(200000) + QByteArray("</a>").repeated(200000);
        QTest::newRow("200 000 levels in the result")
            << response("userLogin", "<return><code>0</code>" + deep + "<cc>1</cc><token>T</token></return>") << true
            << "untouched";
    }

    void loginOutcomes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        m_login.setSoapReply(reply);
        LoginInformation info;
        QString text = QStringLiteral("untouched");
        QCOMPARE(RequestUserLogin(QStringLiteral("a"), QStringLiteral("b"), info, text), ok);
        QCOMPARE(text, error);
        // None of these replies carries serverSystemTime, and a successful login must leave it at
        // 0.
        if (ok)
            QCOMPARE(info.serverSystemTime, Q_INT64_C(0));
    }

    // A reply past the cap TavroDiag's calls have fails the login, however
    // good the rest of it.
    void loginReplyPastTheCap()
    {
        // The message alone is MaxReplyBytes long, so the envelope and the other elements push the
        // reply past the cap.
        const QByteArray message(int(SoapReplyBounds::MaxReplyBytes), 'x');
        m_login.setSoapReply(response("userLogin", "<return><code>0</code><cc>1</cc><message>" + message
                                                       + "</message><token>T</token></return>"));
        LoginInformation info;
        QString error;
        QVERIFY(!RequestUserLogin(QStringLiteral("a"), QStringLiteral("b"), info, error));
    }

    // Each byte well within the receive time-out, the whole reply in minutes:
    // the login ends once a receive time-out has brought less than 1 KB.
    void loginReplyTrickled()
    {
        SoapReplyServer server;
        server.setSoapReply(response("userLogin", "<return><code>0</code><cc>1</cc><token>T</token></return>"));
        server.setTrickle(250);
        // Only the login site is pointed at this one-off server; the fixture's own login server
        // takes no part in this test.
        StoredSettings::put(QStringLiteral("OrbelUserCenterSite"), QStringLiteral("127.0.0.1:%1").arg(server.port()));
        LoginInformation info;
        QString error;
        QVERIFY(!RequestUserLogin(QStringLiteral("a"), QStringLiteral("b"), info, error));
    }

    // A call that fails without a fault from the service (here a server
    // that never answers) still says so.
    void failedCallsSayWhy_data()
    {
        QTest::addColumn<bool>("login");
        QTest::newRow("login") << true;
        QTest::newRow("registered products") << false;
    }

    void failedCallsSayWhy()
    {
        QFETCH(bool, login);
        SoapReplyServer server;
        server.setSoapReply(login ? response("userLogin", "<return><code>0</code><cc>1</cc><token>T</token></return>")
                                  : products(productEntry("A1")));
        // The server holds back its reply far longer than the test runs. The one-second receive
        // time-out set below is what ends the call.
        server.setStall(3600000);
        StoredSettings::put(login ? QStringLiteral("OrbelUserCenterSite") : QStringLiteral("OrbelProductSite"),
                            QStringLiteral("127.0.0.1:%1").arg(server.port()));
        QString error;
        {
            // The block scope removes the hook before the checks, so a failed check cannot leave
            // the short time-out in place.
            SlowCalls quickReceive(1, 0);
            LoginInformation info;
            QVERIFY(login ? !RequestUserLogin(QStringLiteral("a"), QStringLiteral("b"), info, error)
                          : !RequestRegisteredProducts(error));
        }
        // Releases the stall before the server goes out of scope.
        server.setStall(0);
        // A call that fails without a service fault must still set the general service error, not
        // leave the error text empty.
        QCOMPARE(error, t("请求服务出错"));
    }

    // The time the connection takes is not the reply's: the products call
    // (receive time-out 10 s, connect time-out 30 s) whose connection takes
    // longer than its receive time-out binds.
    void productsAfterASlowConnection()
    {
        StoredSettings::put(QStringLiteral("OrbelUserSN"), QStringLiteral("A1"));
        m_product.setSoapReply(products(productEntry("A1")));
        QString error;
        bool bound = false;
        {
            // A connection delay of 10.5 s is past the products call's 10 s receive time-out. The
            // bind still has to succeed, which shows the delay is not counted against the receive
            // time-out.
            SlowCalls slowConnection(0, 10500);
            bound = RequestRegisteredProducts(error);
        }
        // QVERIFY2 prints the library's error text if the bind fails.
        QVERIFY2(bound, qPrintable(error));
        QVERIFY(error.isEmpty());
    }

    void loginWithoutDigestSendsNothing()
    {
        // The count taken before the call shows that no request reached the login server when MD5
        // is not available.
        const int before = m_login.requestCount();
        Md5Context::setAvailable(false);
        LoginInformation info;
        QString error;
        QVERIFY(!RequestUserLogin(QStringLiteral("a"), QStringLiteral("b"), info, error));
        QCOMPARE(error, t("密码加密失败"));
        QCOMPARE(m_login.requestCount(), before);
    }

    void loginUnreachable()
    {
        // The port has no listener, so the connection is refused. The check asks only that some
        // error text is set, not which one.
        StoredSettings::put(QStringLiteral("OrbelUserCenterSite"), QStringLiteral("127.0.0.1:%1").arg(closedPort()));
        LoginInformation info;
        QString error = QStringLiteral("untouched");
        QVERIFY(!RequestUserLogin(QStringLiteral("a"), QStringLiteral("b"), info, error));
        QVERIFY(error != QStringLiteral("untouched"));
    }

    void productsSignedRequest()
    {
        StoredSettings::put(QStringLiteral("OrbelUserSN"), QStringLiteral("A1"));
        // The reply has "a1" and the stored serial is "A1". The comment below checks what such a
        // match in another letter case must lead to.
        m_product.setSoapReply(products(productEntry("a1")));
        QString error = QStringLiteral("untouched");
        QVERIFY(RequestRegisteredProducts(error));
        QCOMPARE(error, QStringLiteral("untouched"));
        const QByteArray body = m_product.requestBody();
        // The header signs the request with the MD5 hex of cc, product type and token joined in
        // that order. Those two elements carry the ids _1 and _2.
        QVERIFY(body.contains("<cc id=\"_1\">10086</cc><sign id=\"_2\">"
                              + md5Hex(QStringLiteral("10086tavro joxtok")).toLatin1() + "</sign>"));
        QVERIFY(body.contains("<tavro:getRegisteredProductsForJox><cc>10086</cc><productType>tavro jox"
                              "</productType></tavro:getRegisteredProductsForJox>"));
        // A match in another letter case: nothing written, no vendor request.
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserSN")), QStringLiteral("A1"));
        QCOMPARE(m_message.requestCount(), m_messageRequests);
    }

    void productsOutcomes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error");
        // Expiry wins over the reply's code. Code 402 alone gives the invalid-parameter text, but
        // 402 under an expired header gives the expiry text. A list that holds only nil entries
        // counts the same as an empty one.
        QTest::newRow("fault") << fault("Try Again") << t("网络忙，请重试一次");
        QTest::newRow("expired") << expired("getRegisteredProductsForJox", "<return><code>402</code></return>")
                                 << t("登录过期");
        QTest::newRow("no result") << products("").replace("<return><code>0</code></return>", "")
                                   << t("请求服务出错");
        QTest::newRow("refused") << products(productEntry("A1"), 402) << t("请求参数不合法");
        QTest::newRow("no products") << products("") << t("账号跟序列号不匹配");
        QTest::newRow("only nil") << products("<productDTOs xsi:nil=\"true\"/>") << t("账号跟序列号不匹配");
        // Far more made than the reply's size: refused as too much.
        QTest::newRow("a 64 KB serial number shared by 400 entries")
            << products(sharedEntries(QByteArray(64 * 1024, '7'), 400)) << t("服务器回复的数据过多");
    }

    // The runtime's object for each empty entry counts, and within the
    // runtime's bound of 100 000 entries a list of them stays in the budget.
    void productsEmptyEntriesCharged()
    {
        // 99 999 empty entries, one below the runtime's bound of 100 000. The test calls the
        // generated proxy directly with its own context, so the budget can be read afterwards.
        m_product.setSoapReply(products(QByteArray("<productDTOs/>").repeated(99999)));
        struct soap context;
        soap_init(&context);
        // Generous time-outs, so the size of the reply, not the clock, decides the outcome.
        SoapReplyBounds::setTimeouts(&context, 600, 600, 600);
        product::tavro__getRegisteredProductsForJox request;
        product::tavro__getRegisteredProductsForJoxResponse response;
        const QByteArray url = m_product.url("/services/productService");
        const int result = product::soap_call___tavro__getRegisteredProductsForJox(&context, url.constData(), nullptr,
                                                                                   &request, &response);
        // -1 marks a reply that had no result at all.
        const int size = response.return_ ? response.return_->__sizeproductDTOs : -1;
        // The budget figures are read before ReleaseSoapContext frees the context's data. The
        // checks run after the release, so a failed check cannot return early and leave the
        // context unreleased.
        const ULONG64 spent = SoapReplyBudget::spent(&context);
        const ULONG64 allowance = SoapReplyBudget::allowance(&context);
        ReleaseSoapContext(&context);
        QCOMPARE(result, 0);
        QCOMPARE(size, 99999);
        // Each entry is charged at least ObjectBytes, so 99 999 entries cost at least 99 999 times
        // that, and the total must still fit the allowance.
        QVERIFY(spent >= 99999 * SoapReplyBudget::ObjectBytes);
        QVERIFY(spent <= allowance);
    }

    // The largest lists the runtime takes (100 000 entries), and one short
    // serial number many entries share, are read whole and the stored one is
    // found at their end.
    void productsLargestLists_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QByteArray many;
        // Adding 10 000 000 keeps every suffix eight digits long, so each serial is 12 characters.
        // For example, i = 0 gives "986510000000". With the final "A1" entry there are 100 000
        // entries.
        for (int i = 0; i < 99999; ++i)
            many += productEntry("9865" + QByteArray::number(10000000 + i));
        QTest::newRow("100 000 serial numbers") << many + productEntry("A1");
        QTest::newRow("a short serial number shared by 20 000 entries")
            << sharedEntries("986512340001", 20000) + productEntry("A1");
    }

    void productsLargestLists()
    {
        QFETCH(QByteArray, entries);
        StoredSettings::put(QStringLiteral("OrbelUserSN"), QStringLiteral("A1"));
        m_product.setSoapReply(products(entries));
        // Keeps the reply under the byte cap, so the test exercises the list bounds and not the
        // cap.
        QVERIFY(ULONG64(products(entries).size()) < SoapReplyBounds::MaxReplyBytes);
        QString error = QStringLiteral("untouched");
        QVERIFY(RequestRegisteredProducts(error));
        QCOMPARE(error, QStringLiteral("untouched"));
        // The stored serial is found at the end of the list, so there is no rebind and no vender
        // request.
        QCOMPARE(m_message.requestCount(), m_messageRequests);
    }

    void productsOutcomes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);
        StoredSettings::put(QStringLiteral("OrbelUserSN"), QStringLiteral("A1"));
        m_product.setSoapReply(reply);
        QString text = QStringLiteral("untouched");
        QVERIFY(!RequestRegisteredProducts(text));
        QCOMPARE(text, error);
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserSN")), QStringLiteral("A1"));
    }

    void productsBindFirstAndStoreVender()
    {
        StoredSettings::put(QStringLiteral("OrbelUserSN"), QStringLiteral("OLD"));
        // The nil entry and the empty entry are passed over. B2 is the first real serial, so it
        // replaces OLD, and C3 is ignored.
        m_product.setSoapReply(products("<productDTOs xsi:nil=\"true\"/><productDTOs/>" + productEntry("B2")
                                        + productEntry("C3")));
        m_message.setSoapReply(response("getVender", "<return><code>0</code><VenderDTO><venderId>12</venderId>"
                                                     "<venderName>Dealer</venderName></VenderDTO></return>"));
        QString error = QStringLiteral("untouched");
        QVERIFY(RequestRegisteredProducts(error));
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserSN")), QStringLiteral("B2"));
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelVenderId")), QStringLiteral("12"));
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelVenderName")), QStringLiteral("Dealer"));
        const QByteArray body = m_message.requestBody();
        // The vender request signs with the MD5 hex of the serial and the token joined ("B2tok").
        // It carries the new serial in its body.
        QVERIFY(body.contains("<cc id=\"_1\">10086</cc><sign id=\"_2\">"
                              + md5Hex(QStringLiteral("B2tok")).toLatin1() + "</sign>"));
        QVERIFY(body.contains("<tavro:getVender><serialNo>B2</serialNo></tavro:getVender>"));
    }

    void productsBindDespiteVenderNetworkError()
    {
        StoredSettings::put(QStringLiteral("OrbelUserSN"), QStringLiteral("OLD"));
        // Only the vender call's site is pointed at a closed port. A network error there does not
        // undo the bind, and the call still returns true.
        StoredSettings::put(QStringLiteral("OrbelSite"), QStringLiteral("127.0.0.1:%1").arg(closedPort()));
        m_product.setSoapReply(products(productEntry("B2") + productEntry("C3")));
        QString error = QStringLiteral("untouched");
        QVERIFY(RequestRegisteredProducts(error));
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserSN")), QStringLiteral("B2"));
    }

    void productsVenderExpired()
    {
        StoredSettings::put(QStringLiteral("OrbelUserSN"), QStringLiteral("OLD"));
        m_product.setSoapReply(products(productEntry("B2")));
        m_message.setSoapReply(expired("getVender", "<return><code>0</code></return>"));
        QString error = QStringLiteral("untouched");
        QVERIFY(!RequestRegisteredProducts(error));
        QCOMPARE(error, t("请求服务出错"));
        // The vender call fails on expiry, yet B2 is already stored. The serial is written before
        // the vender request is sent.
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserSN")), QStringLiteral("B2"));
    }

    void venderOutcomes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("id");
        // A record without venderId stores "0". Refused, missing or faulted replies store nothing
        // and still return true. Only expiry returns false.
        QTest::newRow("stored") << response("getVender", "<return><code>0</code><VenderDTO><venderName>N</venderName>"
                                                         "</VenderDTO></return>")
                                << true << "0";
        QTest::newRow("refused") << response("getVender", "<return><code>501</code><VenderDTO><venderId>5"
                                                          "</venderId></VenderDTO></return>")
                                 << true << "";
        QTest::newRow("no record") << response("getVender", "<return><code>0</code></return>") << true << "";
        QTest::newRow("fault") << fault("x") << true << "";
        QTest::newRow("expired") << expired("getVender", "") << false << "";
    }

    void venderOutcomes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(QString, id);
        m_message.setSoapReply(reply);
        QCOMPARE(RequestVenderInformation(QStringLiteral("S")), ok);
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelVenderId")), id);
    }

    void loadPutsCcIntoAccount()
    {
        // The password is kept under the user name, not the login account. The default constructor
        // below loads the stored values.
        m_keyring.write(QLatin1String(CredentialStore::Service), QStringLiteral("Ann"), QStringLiteral("secret"));
        StoredSettings::put(QStringLiteral("OrbelUserLoginAccount"), QStringLiteral("ann@x"));
        StoredSettings::put(QStringLiteral("OrbelUserName"), QStringLiteral("Ann"));
        StoredSettings::put(QStringLiteral("OrbelUserSN"), QStringLiteral("S1"));
        StoredSettings::put(QStringLiteral("OrbelUserServerSystemTime"), QStringLiteral("99"));
        LoginInformation info;
        // The account is loaded as the stored cc, "10086", not the "ann@x" that was put just
        // above.
        QCOMPARE(info.loginAccount, QStringLiteral("10086"));
        QCOMPARE(info.userName, QStringLiteral("Ann"));
        QCOMPARE(info.password, QStringLiteral("secret"));
        QCOMPARE(info.serialNo, QStringLiteral("S1"));
        QCOMPARE(info.cc, QStringLiteral("10086"));
        QCOMPARE(info.token, QStringLiteral("tok"));
        QCOMPARE(info.serverSystemTime, Q_INT64_C(99));
    }

    void savePasswordOnlyInKeyring()
    {
        LoginInformation info;
        info.loginAccount = QStringLiteral("typed");
        info.userName = QStringLiteral("Bob");
        info.password = QStringLiteral("pw");
        info.serialNo = QStringLiteral("S");
        info.cc = QStringLiteral("20000");
        info.token = QStringLiteral("T2");
        // Past the 32-bit range, so the stored text must round-trip a 64-bit value.
        info.serverSystemTime = Q_INT64_C(5000000000);
        SaveLoginInformation(info);
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserLoginAccount")), QStringLiteral("typed"));
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserName")), QStringLiteral("Bob"));
        // The password is never written to the settings; it goes only to the keyring under the
        // user name.
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserPassword")), QString());
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserSN")), QStringLiteral("S"));
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserCC")), QStringLiteral("20000"));
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserToken")), QStringLiteral("T2"));
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserServerSystemTime")), QStringLiteral("5000000000"));
        QString remembered;
        QCOMPARE(m_keyring.read(QLatin1String(CredentialStore::Service), QStringLiteral("Bob"), &remembered),
                 CredentialBackend::Ok);
        QCOMPARE(remembered, QStringLiteral("pw"));
        LoginInformation loaded;
        // Loading again gives the cc "20000" as the account, not the typed "typed".
        QCOMPARE(loaded.loginAccount, QStringLiteral("20000"));
        QCOMPARE(loaded.password, QStringLiteral("pw"));

        // Saving with an empty password removes the user's keyring entry instead of storing an
        // empty one.
        info.password.clear();
        SaveLoginInformation(info);
        QCOMPARE(m_keyring.read(QLatin1String(CredentialStore::Service), QStringLiteral("Bob"), &remembered),
                 CredentialBackend::NotFound);
    }

    void saveReportsAFailedWriteOnce()
    {
        // The trigger aborts only the insert of the serial setting. The other settings must still
        // be written, and the failure must be logged exactly once.
        QVERIFY(m_sites.sql(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON setting_table WHEN "
                                   "NEW.item='OrbelUserSN' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        LoginInformation info;
        info.userName = QStringLiteral("Cy");
        info.serialNo = QStringLiteral("NEW");
        info.cc = QStringLiteral("3");
        info.token = QStringLiteral("T3");
        LogCapture log;
        SaveLoginInformation(info);
        QCOMPARE(log.messages().filter(t("写入用户登录信息出错")).size(), 1);
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserName")), QStringLiteral("Cy"));
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserCC")), QStringLiteral("3"));
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserToken")), QStringLiteral("T3"));
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserSN")), QString());
        QVERIFY(m_sites.sql(QStringLiteral("DROP TRIGGER refuse")));
    }

    void userInformationReadsTheStore()
    {
        QRXUserInformation *user = QRXUserInformation::Instance();
        // Repeated calls return the same object.
        QCOMPARE(QRXUserInformation::Instance(), user);
        QCOMPARE(user->GetCC(), QStringLiteral("10086"));
        StoredSettings::put(QStringLiteral("OrbelUserName"), QStringLiteral("Dee"));
        StoredSettings::put(QStringLiteral("OrbelUserServerSystemTime"), QStringLiteral("42"));
        // These values are put after the object was obtained and are still seen. The getters read
        // the store on each call rather than caching it.
        QCOMPARE(user->GetUserName(), QStringLiteral("Dee"));
        QCOMPARE(user->GetMyUserName(), QStringLiteral("Dee"));
        QCOMPARE(user->GetServerSystemTime(), Q_INT64_C(42));
        // Another program's login is seen at the next call.
        StoredSettings::put(QStringLiteral("OrbelUserToken"), QStringLiteral("other"));
        QCOMPARE(user->GetToken(), QStringLiteral("other"));
    }

    void userInformationFromAnotherThread()
    {
        QRXUserInformation *main = QRXUserInformation::Instance();
        QString cc;
        QRXUserInformation *seen = nullptr;
        // The lambda captures by reference, and its results are read only after wait returns.
        std::unique_ptr<QThread> thread(QThread::create([&] {
            seen = QRXUserInformation::Instance();
            cc = seen->GetCC();
        }));
        thread->start();
        QVERIFY(thread->wait(10000));
        // The instance obtained on the other thread must be the main thread's.
        QCOMPARE(seen, main);
        QCOMPARE(cc, QStringLiteral("10086"));
    }

    void venderInformation()
    {
        QRXUserInformation *user = QRXUserInformation::Instance();
        StoredSettings::put(QStringLiteral("OrbelVenderId"), QString());
        // An empty stored id means no vender information at all, so a null pointer comes back.
        QVERIFY(!user->GetVenderInformation());
        QRXUserInformation::VenderInformation set;
        set.venderText = QStringLiteral("note");
        set.venderId = 3;
        set.venderName = QStringLiteral("Mine");
        // Of the values set here, only venderText survives. The id and name always come from the
        // store, as the next checks show with 12 and "Dealer".
        user->SetVenderInformation(set);
        StoredSettings::put(QStringLiteral("OrbelVenderId"), QStringLiteral("12"));
        StoredSettings::put(QStringLiteral("OrbelVenderName"), QStringLiteral("Dealer"));
        QRXUserInformation::VenderInformation *got = user->GetVenderInformation();
        QVERIFY(got);
        QCOMPARE(got->venderId, 12);
        QCOMPARE(got->venderName, QStringLiteral("Dealer"));
        QCOMPARE(got->venderText, QStringLiteral("note"));
        StoredSettings::put(QStringLiteral("OrbelVenderId"), QStringLiteral("x"));
        // An id that is not a number reads as 0, not as a missing record.
        QCOMPARE(user->GetVenderInformation()->venderId, 0);
    }

private:
    UserCenterFixture m_sites;
    // m_sites is declared before these references, so it is built before they bind to its servers.
    SoapReplyServer &m_login = m_sites.login;
    SoapReplyServer &m_product = m_sites.product;
    SoapReplyServer &m_message = m_sites.message;
    MemoryCredentialBackend m_keyring;
    int m_productRequests = 0;
    int m_messageRequests = 0;
};

// Runs the tests without a GUI application. The moc include is needed because the class with
// Q_OBJECT is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestUserCenterRequests)
#include "tst_usercenterrequests.moc"
