// The login page against the stand-in on 127.0.0.1: stored keys, failure
// codes and their messages, serial-number choice, the products request's
// signature, request signing.
#include "clogin.h"
#include "credentialstore.h"
#include "currentvalues.h"
#include "md5context.h"
#include "memorycredentialbackend.h"
#include "qlabelrefresh.h"
#include "qrxcheckbox.h"
#include "qrxlineedit.h"
#include "qrxsettings.h"
#include "qrxsettings_p.h"
#include "storedsettings.h"
#include "tavroresources.h"

#include "logcapture.h"
#include "modalboxwatcher.h"
#include "standinprocess.h"
#include "tempinstallroot.h"
#include "../soap/soapreplyserver.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QValidator>
#include <QtTest>

#include <cstring>
#include <sys/stat.h>
#include <thread>

using StoredSettings::put;
using StoredSettings::stored;

namespace {

// Expected messages are written as UTF-8 literals and compared as QString.
QString u(const char* text) { return QString::fromUtf8(text); }

// Returns a QString, so it compares directly with body text and sign fields from the request log.
QString md5(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

// Every settings key a login may write. accountSnapshot() reads them all, so a before-and-after
// comparison shows whether a call changed any of them.
const QStringList AccountKeys = { "OrbelUserName", "OrbelUserPassword", "OrbelUserSN", "OrbelUserCC",
                                  "OrbelUserToken", "OrbelUserEmail", "OrbelUserServerSystemTime" };

// Equal snapshots before and after a call mean none of these stored values changed.
QMap<QString, QString> accountSnapshot()
{
    QMap<QString, QString> m;
    for (const QString& k : AccountKeys)
        m.insert(k, stored(k));
    return m;
}

// What a message box looked like when it was answered.
struct Box
{
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The cases expect PlainText, so server or path text containing markup shows as written.
    Qt::TextFormat format = Qt::AutoText;
};

// Records only message boxes but closes every dialog with done(0), so a pick list answered this
// way returns row 0.
std::function<void(QDialog*)> recordBox(QList<Box>* boxes)
{
    return [boxes](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (box)
            boxes->append({ box->text(), box->icon(), box->textFormat() });
        dialog->done(0);
    };
}

// Ends the dialog with the row as its result, without a click, so exec() returns that row.
std::function<void(QDialog*)> pickRow(int row)
{
    return [row](QDialog* dialog) { dialog->done(row); };
}

// Wraps a body in a SOAP 1.1 envelope that declares the xsi and ns1 prefixes used by the canned
// replies.
QByteArray envelope(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:ns1=\"http://www.tavrodiag.example\">"
           "<SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

} // namespace

// Pages live in m_page, so cleanup() deletes each page before the install root it was built
// against.
class TestLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void md5Hex_data();
    void md5Hex();
    void md5HexFailsCleanly();
    void md5HexInParallel();
    void productTypes_data();
    void productTypes();
    void endpoints_data();
    void endpoints();
    void pageForm();

    void loginStoresAccount_data();
    void loginStoresAccount();
    void productsRequestSigned();
    void failureCodes_data();
    void failureCodes();
    void malformedLoginReplies_data();
    void malformedLoginReplies();
    void prefixedLoginReplySignsIn_data();
    void prefixedLoginReplySignsIn();
    void refusedInstallRoot_data();
    void refusedInstallRoot();
    void missingInstallRoot_data();
    void missingInstallRoot();
    void emptyFields_data();
    void emptyFields();
    void hashFailureSendsNothing();
    void severalSerials();
    void serialPickCancelled();
    void noSerials_data();
    void noSerials();
    void nilProductEntriesSkipped();
    void productsReplyTooMuch();
    void keyringUnavailableToldOnce();
    void laterVersionButtons();
    void hiddenInstance();
    void busyOverlayOnFirstRequest();

private:
    CLogin* newPage();
    void fill(CLogin* page, const QString& product, const QString& user, const QString& password, bool remember);
    QJsonObject lastLogEntry(const QString& op);

    StandinProcess m_standin;
    QScopedPointer<MemoryCredentialBackend> m_keyring;
    QScopedPointer<TempInstallRoot> m_root;
    QScopedPointer<CLogin> m_page;
};

void TestLogin::initTestCase()
{
    initTavroResources();
    // Aborts the run with the server's reason if it cannot start.
    QVERIFY2(m_standin.start(StandinProcess::demoDataPath()), qPrintable(m_standin.errorString()));
}

void TestLogin::cleanupTestCase()
{
    CredentialStore::setBackend(nullptr);
    m_standin.stop();
}

void TestLogin::init()
{
    // A fresh in-memory keyring for each case, so entryCount() counts only this case's entries.
    m_keyring.reset(new MemoryCredentialBackend);
    CredentialStore::setBackend(m_keyring.data());
    m_root.reset(new TempInstallRoot);
    QVERIFY(m_standin.reset());
    // Both sites point at the local server before any page exists, because a page reads the sites
    // as it opens.
    put("OrbelUserCenterSite", m_standin.baseUrl());
    put("OrbelProductSite", m_standin.baseUrl());
    // Globals that a successful login overwrites. Cases that expect no login check that these
    // values survive.
    currentSerialNo = QStringLiteral("stale-serial");
    currentProductType = 0;
}

void TestLogin::cleanup()
{
    // The page goes before the install root.
    m_page.reset();
    m_root.reset();
    // Turns hashing back on even if a case that disabled it failed early.
    Md5Context::setAvailable(true);
}

CLogin* TestLogin::newPage()
{
    // reset() deletes the previous page, so at most one page exists at a time.
    m_page.reset(new CLogin(nullptr));
    return m_page.data();
}

void TestLogin::fill(CLogin* page, const QString& product, const QString& user, const QString& password,
                     bool remember)
{
    auto* combo = page->findChild<QComboBox*>("comboBox");
    // Selects the product by its text; the following QCOMPARE fails the case if that text is not
    // in the combo.
    combo->setCurrentIndex(combo->findText(product));
    QCOMPARE(combo->currentText(), product);
    page->findChild<QRXLineEdit*>("qrxlineedit_username")->setText(user);
    page->findChild<QRXLineEdit*>("qrxlineedit_password")->setText(password);
    page->findChild<QRXCheckBox*>("qrxcheckbox_remember")->setChecked(remember);
}

QJsonObject TestLogin::lastLogEntry(const QString& op)
{
    const QJsonArray log = m_standin.requestLog();
    for (int i = log.size() - 1; i >= 0; --i)
        if (log.at(i).toObject().value("op").toString() == op)
            return log.at(i).toObject();
    return QJsonObject();
}

void TestLogin::md5Hex_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("digest");
    QTest::addColumn<QByteArray>("tail"); // what stays behind the terminating zero
    // Length 0 hashes up to the terminating zero.
    QTest::newRow("abc") << QByteArray("abc") << 0 << QByteArray("900150983cd24fb0d6963f7d28e17f72") << QByteArray();
    QTest::newRow("empty") << QByteArray("") << 0 << QByteArray("d41d8cd98f00b204e9800998ecf8427e") << QByteArray();
    // Length 3 hashes only abc, so the digest matches the abc row's.
    QTest::newRow("length stops inside") << QByteArray("abcdef") << 3
                                         << QByteArray("900150983cd24fb0d6963f7d28e17f72") << QByteArray();
    // The 32-character digest and its terminating zero fill bytes 0 to 32 in place. From byte 33
    // on, this 43-byte input keeps its last ten characters, which end in lazy dog.
    QTest::newRow("longer than 33, tail kept")
        << QByteArray("The quick brown fox jumps over the lazy dog") << 0
        << QByteArray("9e107d9d372bb6826bd81d3542a419d6") << QByteArray("lazy dog");
    QTest::newRow("utf-8 bytes") << QString::fromUtf8("密码123").toUtf8() << 0
                                 << md5(QString::fromUtf8("密码123").toUtf8()).toLatin1() << QByteArray();
}

void TestLogin::md5Hex()
{
    QFETCH(QByteArray, buffer);
    QFETCH(int, length);
    QFETCH(QByteArray, digest);
    QFETCH(QByteArray, tail);
    // Zero-filled 64 bytes, so the input is terminated and there is room for the digest.
    char text[64];
    std::memset(text, 0, sizeof text);
    std::memcpy(text, buffer.constData(), size_t(buffer.size()));
    // md5Hex writes the hex digest over the input, in the same buffer.
    QVERIFY(CLogin::md5Hex(text, length));
    QCOMPARE(QByteArray(text), digest);
    if (!tail.isEmpty())
        QCOMPARE(QByteArray(text + 33, buffer.size() - 33), buffer.mid(33));
    QCOMPARE(QByteArray(text + 33).endsWith(tail), true);
}

void TestLogin::md5HexFailsCleanly()
{
    char text[64] = "abc";
    Md5Context::setAvailable(false);
    // On failure md5Hex returns false and leaves the buffer as it was; a null buffer also gives
    // false.
    QVERIFY(!CLogin::md5Hex(text, 0));
    QCOMPARE(QByteArray(text), QByteArray("abc"));
    Md5Context::setAvailable(true);
    QVERIFY(!CLogin::md5Hex(nullptr, 0));
}

void TestLogin::md5HexInParallel()
{
    // Two threads each hash 2000 texts at the same time, and any failed or wrong digest is
    // counted, so state shared between calls would show as a nonzero count.
    std::atomic<int> wrong{ 0 };
    auto worker = [&wrong](const QByteArray& base) {
        for (int i = 0; i < 2000; ++i) {
            const QByteArray text = base + QByteArray::number(i);
            char buf[64] = {};
            std::memcpy(buf, text.constData(), size_t(text.size()));
            if (!CLogin::md5Hex(buf, 0) || QByteArray(buf) != QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex())
                ++wrong;
        }
    };
    std::thread a(worker, QByteArray("worker-a-")), b(worker, QByteArray("worker-b-"));
    a.join();
    b.join();
    QCOMPARE(wrong.load(), 0);
}

void TestLogin::productTypes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    // Names map to types 1 to 5 by exact, case-sensitive match; any other text, empty included,
    // gives 0.
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("jox") << "Tavro Jox" << 1;
    QTest::newRow("mirun") << "Tavro Mirun" << 2;
    QTest::newRow("iv") << "TavroIV" << 3;
    QTest::newRow("mekor") << "MekorIII" << 4;
    QTest::newRow("old web") << "Other Products" << 5;
    QTest::newRow("case matters") << "tavroiv" << 0;
    QTest::newRow("unknown") << "Tavro V" << 0;
}

void TestLogin::productTypes()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QCOMPARE(productTypeFromName(name), type);
}

void TestLogin::endpoints_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("endpoint");
    // Port 80 is left out. Any other port goes straight after the host, before any path the site
    // has, and a trailing slash is not doubled.
    QTest::newRow("port 80 left out") << "http://usercenter.example" << 80
                                      << QByteArray("http://usercenter.example/services/loginservice");
    QTest::newRow("port used") << "http://127.0.0.1" << 8080
                               << QByteArray("http://127.0.0.1:8080/services/loginservice");
    QTest::newRow("port before the path") << "http://product.example/platform" << 81
                                          << QByteArray("http://product.example:81/platform/services/loginservice");
    QTest::newRow("trailing slash") << "http://host.example/" << 80
                                    << QByteArray("http://host.example/services/loginservice");
}

void TestLogin::endpoints()
{
    QFETCH(QString, site);
    QFETCH(int, port);
    QFETCH(QByteArray, endpoint);
    QCOMPARE(CLogin::serviceEndpoint(site, port, "loginservice"), endpoint);
}

void TestLogin::pageForm()
{
    // A stored user name plus a keyring entry under it fill both fields and tick remember when the
    // page opens.
    put("OrbelUserName", "demo");
    QVERIFY(m_keyring->write("Orbel", "demo", "demo1234") == CredentialBackend::Ok);
    CLogin* page = newPage();
    QCOMPARE(page->size(), QSize(591, 339));
    auto* user = page->findChild<QRXLineEdit*>("qrxlineedit_username");
    auto* pass = page->findChild<QRXLineEdit*>("qrxlineedit_password");
    QCOMPARE(user->text(), QString("demo"));
    QCOMPARE(pass->text(), QString("demo1234"));
    QCOMPARE(pass->echoMode(), QLineEdit::Password);
    QVERIFY(page->findChild<QRXCheckBox*>("qrxcheckbox_remember")->isChecked());
    QCOMPARE(user->maxLength(), 40);
    QCOMPARE(pass->maxLength(), 20);
    QCOMPARE(page->findChild<QPushButton*>("pushButton_ok")->text(), u("登陆"));
    QCOMPARE(page->findChild<QComboBox*>("comboBox")->count(), 3);

    // The validators: what can be typed and what is a complete entry.
    int pos = 0;
    QString s = "demo1";
    QCOMPARE(user->validator()->validate(s, pos), QValidator::Acceptable);
    s = "demo";
    QCOMPARE(user->validator()->validate(s, pos), QValidator::Intermediate);
    s = "demo@tavrodiag.example";
    QCOMPARE(user->validator()->validate(s, pos), QValidator::Acceptable);
    s = "12345";
    QCOMPARE(user->validator()->validate(s, pos), QValidator::Acceptable);
    s = "pass word";
    QCOMPARE(pass->validator()->validate(s, pos), QValidator::Invalid);
    s = "demo1234";
    QCOMPARE(pass->validator()->validate(s, pos), QValidator::Acceptable);

    // Nothing remembered: empty password, box unticked.
    QVERIFY(m_keyring->remove("Orbel", "demo") == CredentialBackend::Ok);
    CLogin* fresh = newPage();
    QCOMPARE(fresh->findChild<QRXLineEdit*>("qrxlineedit_password")->text(), QString());
    QVERIFY(!fresh->findChild<QRXCheckBox*>("qrxcheckbox_remember")->isChecked());
}

void TestLogin::loginStoresAccount_data()
{
    QTest::addColumn<bool>("remember");
    QTest::newRow("remembered") << true;
    QTest::newRow("not remembered") << false;
}

void TestLogin::loginStoresAccount()
{
    QFETCH(bool, remember);
    // An earlier remembered password of this account is dropped when unticked.
    QVERIFY(m_keyring->write("Orbel", "demo", "oldsecret") == CredentialBackend::Ok);
    CLogin* page = newPage();
    // The demo account has one device of this product, so no pick list appears.
    fill(page, "MekorIII", "demo", "demo1234", remember);
    // loginDone carries 0 on success.
    QSignalSpy done(page, SIGNAL(loginDone(int)));
    QList<Box> boxes;
    ModalBoxWatcher watcher;
    watcher.answerDialog(recordBox(&boxes));

    page->onlogin();

    QCOMPARE(done.count(), 1);
    QCOMPARE(done.at(0).at(0).toInt(), 0);
    QCOMPARE(watcher.pending(), 1); // no message, no pick list: one device
    QCOMPARE(stored("OrbelUserName"), QString("demo"));
    QCOMPARE(stored("OrbelUserCC"), QString("100200300"));
    QCOMPARE(stored("OrbelUserToken"), QString("5f0c3d1e9a7b4c2d8e6f1a3b5c7d9e0f"));
    QCOMPARE(stored("OrbelUserSN"), QString("981190000401"));
    QCOMPARE(stored("OrbelUserPassword"), QString()); // never in settings.dat
    QString secret;
    if (remember) {
        QCOMPARE(m_keyring->read("Orbel", "demo", &secret), CredentialBackend::Ok);
        QCOMPARE(secret, QString("demo1234"));
    } else {
        QCOMPARE(m_keyring->read("Orbel", "demo", &secret), CredentialBackend::NotFound);
    }
    // Only this account's entry remains: the old secret was overwritten when remembered and
    // removed when not.
    QCOMPARE(m_keyring->entryCount(), remember ? 1 : 0);
    QCOMPARE(currentSerialNo, QString("981190000401"));
    QCOMPARE(currentProductType, 4);
    QCOMPARE(page->serialNumbers(), QStringList{ "981190000401" });

    // The login request: the password's digest, never the password.
    const QJsonObject login = lastLogEntry("userLogin");
    QCOMPARE(login.value("outcome").toString(), QString("ok"));
    const QString body = login.value("body").toString();
    QVERIFY(body.contains("<loginKey>demo</loginKey>"));
    QVERIFY(body.contains("<mobileAppVersion>V1.0</mobileAppVersion>"));
    QVERIFY(body.contains("<password>" + md5("demo1234") + "</password>"));
    QVERIFY(!body.contains("demo1234"));
    // The login request has no cc header, since no cc exists before sign-in.
    QVERIFY(login.value("cc").isNull());
    // The server logged no wire issues for the request.
    QCOMPARE(login.value("wireIssues").toArray().size(), 0);
}

void TestLogin::productsRequestSigned()
{
    CLogin* page = newPage();
    fill(page, "MekorIII", "demo", "demo1234", false);
    ModalBoxWatcher watcher;
    page->onlogin();
    const QJsonObject products = lastLogEntry("getRegisteredProductsForJox");
    QVERIFY(!products.isEmpty());
    QCOMPARE(products.value("path").toString(), QString("/services/productService"));
    QCOMPARE(products.value("cc").toString(), QString("100200300"));
    // The products request is signed with MD5 over cc, product name and token, concatenated in
    // that order.
    QCOMPARE(products.value("sign").toString(), md5("100200300MekorIII5f0c3d1e9a7b4c2d8e6f1a3b5c7d9e0f"));
    QCOMPARE(products.value("outcome").toString(), QString("ok"));
    QCOMPARE(products.value("wireIssues").toArray().size(), 0);
    const QString body = products.value("body").toString();
    QVERIFY(body.contains("<cc>100200300</cc>"));
    QVERIFY(body.contains("<productType>MekorIII</productType>"));
}

void TestLogin::failureCodes_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("faultMode"); // empty: the stand-in answers from its data
    QTest::addColumn<QString>("faultValue");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus"); // object name of the field focused, or empty

    // Codes 383, 384 and 398 come from the demo data. The other rows force a failure with
    // setFault: a reply code, an HTTP status, a SOAP fault, a dropped connection or a reply in
    // another namespace.
    const QString user = "qrxlineedit_username", pass = "qrxlineedit_password";
    const QString network = u("网络有故障，请检查网络连接！");
    // Each known code has its own message and focuses the field to correct. Unknown codes and
    // transport failures share the network message, and their focus is not checked.
    QTest::newRow("383 wrong password") << "demo" << "wrongpass" << "" << "" << u("密码错误！") << pass;
    QTest::newRow("384 no such user") << "nobody1" << "demo1234" << "" << "" << u("用户不存在！") << user;
    QTest::newRow("398 reserved") << "system" << "system01" << "" << "" << u("该用户号被系统保留！") << user;
    QTest::newRow("399") << "demo" << "demo1234" << "code" << "399" << u("用户名或密码错误！") << pass;
    QTest::newRow("401") << "demo" << "demo1234" << "code" << "401" << u("用户名或密码不能为空！") << user;
    QTest::newRow("500") << "demo" << "demo1234" << "code" << "500" << u("服务器端命令执行异常！") << user;
    QTest::newRow("501") << "demo" << "demo1234" << "code" << "501" << network << user;
    QTest::newRow("other code") << "demo" << "demo1234" << "code" << "777" << network << "";
    QTest::newRow("http 503") << "demo" << "demo1234" << "status" << "503" << network << "";
    QTest::newRow("soap fault") << "demo" << "demo1234" << "fault" << "" << network << "";
    QTest::newRow("connection dropped") << "demo" << "demo1234" << "drop" << "0" << network << "";
    QTest::newRow("foreign namespace") << "demo" << "demo1234" << "foreign" << "" << network << "";
}

void TestLogin::failureCodes()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, faultMode);
    QFETCH(QString, faultValue);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    // An earlier login's values, which a failed login must leave alone.
    put("OrbelUserName", "old");
    put("OrbelUserCC", "555");
    put("OrbelUserToken", "oldtoken");
    put("OrbelUserSN", "old-serial");
    QVERIFY(m_keyring->write("Orbel", "old", "oldsecret") == CredentialBackend::Ok);
    if (!faultMode.isEmpty())
        QVERIFY(m_standin.setFault("userLogin", faultMode, faultValue));
    // Taken after the setup above, so the comparison covers only what the login changes.
    const QMap<QString, QString> before = accountSnapshot();

    CLogin* page = newPage();
    // Shown so that focusWidget() reports where focus went.
    page->show();
    fill(page, "TavroIV", user, password, true);
    QSignalSpy done(page, SIGNAL(loginDone(int)));
    QSignalSpy result(page, SIGNAL(result(int, QString)));
    QList<Box> boxes;
    ModalBoxWatcher watcher;
    watcher.answerDialog(recordBox(&boxes));
    page->onlogin();

    QCOMPARE(done.count(), 0);
    QCOMPARE(result.count(), 1);
    // result carries the nonzero failure code, and loginDone is not emitted.
    QVERIFY(result.at(0).at(0).toInt() != 0);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).text, message);
    QCOMPARE(boxes.at(0).icon, QMessageBox::Critical);
    QCOMPARE(boxes.at(0).format, Qt::PlainText);
    if (!focus.isEmpty())
        QCOMPARE(page->focusWidget() ? page->focusWidget()->objectName() : QString(), focus);
    QCOMPARE(accountSnapshot(), before);
    // Still only the old account's entry: a failed login with remember ticked neither stores nor
    // removes a password.
    QCOMPARE(m_keyring->entryCount(), 1);
    QCOMPARE(currentSerialNo, QString("stale-serial"));
    QVERIFY(lastLogEntry("getRegisteredProductsForJox").isEmpty()); // no products request after a failed login
}

void TestLogin::malformedLoginReplies_data()
{
    QTest::addColumn<QByteArray>("result"); // the return element, or empty for none
    QTest::newRow("no result") << QByteArray();
    QTest::newRow("nil result") << QByteArray("<return xsi:nil=\"true\"/>");
    QTest::newRow("result without code") << QByteArray("<return><cc>1</cc><token>t</token></return>");
    QTest::newRow("letters for a code") << QByteArray("<return><code>abc</code></return>");
    QTest::newRow("code with trailing text") << QByteArray("<return><code>384x</code></return>");
    // A success must read exactly 0; 00 counts as unrecognised.
    QTest::newRow("zero written otherwise") << QByteArray("<return><code>00</code><cc>1</cc><token>t</token></return>");
    // Success needs both cc and token; a reply missing either is rejected as a whole.
    QTest::newRow("success without token") << QByteArray("<return><code>0</code><cc>100</cc></return>");
    QTest::newRow("success without cc") << QByteArray("<return><code>0</code><token>t</token></return>");
}

void TestLogin::malformedLoginReplies()
{
    QFETCH(QByteArray, result);
    // A server with one canned reply stands in for the login service, so any reply shape can be
    // sent.
    SoapReplyServer server;
    server.setSoapReply(envelope("<ns1:userLoginResponse>" + result + "</ns1:userLoginResponse>"));
    server.start();
    put("OrbelUserCenterSite", QString::fromLatin1(server.url()));
    put("OrbelUserName", "old");
    put("OrbelUserCC", "555");
    const QMap<QString, QString> before = accountSnapshot();

    CLogin* page = newPage();
    fill(page, "TavroIV", "demo", "demo1234", true);
    QSignalSpy done(page, SIGNAL(loginDone(int)));
    QList<Box> boxes;
    ModalBoxWatcher watcher;
    watcher.answerDialog(recordBox(&boxes));

    // One request and one box; the call is not retried.
    QCOMPARE(page->loginAndSave(), false);
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).text, u("服务器的登录回复无法识别，请稍后再试！"));
    QCOMPARE(boxes.at(0).format, Qt::PlainText);
    QCOMPARE(accountSnapshot(), before);
    // remember is ticked, yet nothing reaches the keyring.
    QCOMPARE(m_keyring->entryCount(), 0);
    QCOMPARE(done.count(), 0);
}

// Servers write the result's children with prefixes of their own or in a
// default namespace; the login reads them all the same.
void TestLogin::prefixedLoginReplySignsIn_data()
{
    QTest::addColumn<QByteArray>("result");
    QTest::newRow("ns1 children") << QByteArray(
        "<ns1:return><ns1:code>0</ns1:code><ns1:cc>4711</ns1:cc><ns1:token>tok9</ns1:token></ns1:return>");
    QTest::newRow("ax21 children") << QByteArray(
        "<ns1:return xmlns:ax21=\"http://result.example/xsd\"><ax21:code>0</ax21:code><ax21:cc>4711</ax21:cc>"
        "<ax21:token>tok9</ax21:token></ns1:return>");
    QTest::newRow("default namespace") << QByteArray(
        "<return xmlns=\"http://result.example/xsd\"><code>0</code><cc>4711</cc><token>tok9</token></return>");
}

void TestLogin::prefixedLoginReplySignsIn()
{
    QFETCH(QByteArray, result);
    SoapReplyServer server;
    server.setSoapReply(envelope("<ns1:userLoginResponse>" + result + "</ns1:userLoginResponse>"));
    server.start();
    put("OrbelUserCenterSite", QString::fromLatin1(server.url()));

    CLogin* page = newPage();
    fill(page, "TavroIV", "demo", "demo1234", false);
    QList<Box> boxes;
    ModalBoxWatcher watcher;
    watcher.answerDialog(recordBox(&boxes));

    QVERIFY(page->loginAndSave());
    QCOMPARE(boxes.size(), 0);
    // The cc and token from the prefixed or default-namespace children are stored as in a normal
    // sign-in.
    QCOMPARE(stored("OrbelUserCC"), QString("4711"));
    QCOMPARE(stored("OrbelUserToken"), QString("tok9"));
    QCOMPARE(stored("OrbelUserName"), QString("demo"));
}

void TestLogin::refusedInstallRoot_data()
{
    QTest::addColumn<QString>("product");
    QTest::newRow("web service") << "TavroIV";
    QTest::newRow("old web service") << "Other Products";
}

// $ORBEL_ROOT at a folder every user can write, sticky or not: another user
// may have made settings.dat there first, naming the sites the account goes
// to. Nothing is read there and nothing sent; the box says why.
void TestLogin::refusedInstallRoot()
{
    QFETCH(QString, product);
    // The store names the stand-in (init()); its folder turns into one like
    // /tmp.
    const QString root = m_root->path();
    // 01777 makes the root writable by every user, with the sticky bit set.
    QVERIFY(::chmod(QFile::encodeName(root).constData(), 01777) == 0);
    LogCapture log; // the store's refusals are logged
    CLogin* page = newPage();
    fill(page, product, "demo", "demo1234", false);
    QList<Box> boxes;
    ModalBoxWatcher watcher;
    watcher.answerDialog(recordBox(&boxes));
    page->onlogin();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).text, u("登录错误：拒绝使用 安装根目录 %1：所有用户都能写入它").arg(root));
    QCOMPARE(boxes.at(0).icon, QMessageBox::Warning);
    // The page refuses before sending, so the log stays empty.
    QCOMPARE(m_standin.requestLog().size(), 0);
    // Nothing was created under the refused root either.
    QVERIFY(!QFileInfo::exists(root + "/Update"));
}

namespace {
// The default rows of a new store in missingInstallRoot().
QList<QRXSettingsPrivate::Row> s_sites;
} // namespace

void TestLogin::missingInstallRoot_data()
{
    QTest::addColumn<bool>("underAFile"); // where no folder can be made
    QTest::addColumn<QString>("reason");  // %1: the root; empty: signed in
    QTest::newRow("made") << false << QString();
    QTest::newRow("under a file") << true << u("无法创建 安装根目录 %1：路径中有一处不是文件夹");
}

// $ORBEL_ROOT at a folder not there yet: made owner-only, and the account
// signs in, as in the library's sign-in; where it cannot be made, the box
// says why in the interface language, the system's reason too.
void TestLogin::missingInstallRoot()
{
    QFETCH(bool, underAFile);
    QFETCH(QString, reason);
    // A new store names the stand-in.
    s_sites = { { "OrbelUserCenterSite", m_standin.baseUrl() }, { "OrbelProductSite", m_standin.baseUrl() } };
    // The lambda captures nothing, so it reads the rows from the file-level s_sites.
    QRXSettingsPrivate::SetDefaultRowsSource([] { return s_sites; });
    // Clears the source on every way out of the case, including an early return from a failed
    // check.
    const auto restore = qScopeGuard([] { QRXSettingsPrivate::SetDefaultRowsSource(nullptr); });
    QTemporaryDir room;
    // A plain file named new makes any folder under it impossible to create.
    if (underAFile)
        QVERIFY(QFile(room.filePath("new")).open(QIODevice::WriteOnly));
    const QString root = room.filePath("new/Orbel");
    // The page takes the sites of the run's store (init()) as it opens; the
    // root then goes missing.
    CLogin* page = newPage();
    fill(page, "MekorIII", "demo", "demo1234", false);
    // Set after the page has opened, so only the login sees the missing root.
    qputenv("ORBEL_ROOT", QFile::encodeName(root));
    QSignalSpy done(page, SIGNAL(loginDone(int)));
    QList<Box> boxes;
    ModalBoxWatcher watcher;
    watcher.answerDialog(recordBox(&boxes));
    page->onlogin();
    if (reason.isEmpty()) {
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toInt(), 0);
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(root).constData(), &st) == 0 && S_ISDIR(st.st_mode));
        // Owner read, write and search only, with no other permission bits.
        QCOMPARE(st.st_mode & 07777, mode_t(0700));
        return;
    }
    QCOMPARE(boxes.size(), 1);
    // The reason carries the root path after the login-error prefix.
    QCOMPARE(boxes.at(0).text, u("登录错误：") + reason.arg(root));
    QCOMPARE(m_standin.requestLog().size(), 0);
}

void TestLogin::emptyFields_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no user name") << "" << "demo1234" << u("用户名不能为空，请输入！") << "qrxlineedit_username";
    QTest::newRow("no password") << "demo" << "" << u("密码不能为空，请输入！") << "qrxlineedit_password";
}

void TestLogin::emptyFields()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    CLogin* page = newPage();
    page->show();
    fill(page, "TavroIV", user, password, false);
    QList<Box> boxes;
    ModalBoxWatcher watcher;
    watcher.answerDialog(recordBox(&boxes));
    page->onlogin();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).text, message);
    QCOMPARE(boxes.at(0).icon, QMessageBox::Critical);
    QCOMPARE(page->focusWidget()->objectName(), focus);
    QCOMPARE(m_standin.requestLog().size(), 0);
}

void TestLogin::hashFailureSendsNothing()
{
    CLogin* page = newPage();
    fill(page, "TavroIV", "demo", "demo1234", false);
    Md5Context::setAvailable(false);
    // Called directly first: with MD5 off, requestUserLogin returns HashFailed without sending
    // anything.
    char code[260] = "x";
    QCOMPARE(page->requestUserLogin("demo", "demo1234", m_standin.baseUrl(), 80, code, nullptr, nullptr),
             int(CLogin::HashFailed));
    QList<Box> boxes;
    ModalBoxWatcher watcher;
    watcher.answerDialog(recordBox(&boxes));
    page->onlogin();
    QCOMPARE(boxes.size(), 1);
    // Through onlogin the same failure shows the network message.
    QCOMPARE(boxes.at(0).text, u("网络有故障，请检查网络连接！"));
    QCOMPARE(m_standin.requestLog().size(), 0);
}

void TestLogin::severalSerials()
{
    CLogin* page = newPage();
    fill(page, "TavroIV", "demo", "demo1234", false);
    QSignalSpy done(page, SIGNAL(loginDone(int)));
    QStringList shown;
    ModalBoxWatcher watcher;
    // Reads every row the pick list shows, then picks row 1.
    watcher.answerDialog([&shown](QDialog* dialog) {
        QAbstractItemView* view = dialog->findChild<QAbstractItemView*>();
        for (int r = 0; r < view->model()->rowCount(); ++r)
            shown << view->model()->index(r, 0).data().toString();
        dialog->done(1);
    });
    page->onlogin();
    QCOMPARE(watcher.seen().size(), 1);
    QCOMPARE(watcher.seen().at(0).className, QString("DisplayList"));
    QCOMPARE(shown, (QStringList{ "980490000301", "980490000302" })); // reply order
    QCOMPARE(done.count(), 1);
    // Row 1 is the second serial, which goes both to the global and to the settings.
    QCOMPARE(currentSerialNo, QString("980490000302"));
    QCOMPARE(stored("OrbelUserSN"), QString("980490000302"));
    // The product chosen in fill() maps to type 3, as in productTypes.
    QCOMPARE(currentProductType, 3);
}

void TestLogin::serialPickCancelled()
{
    put("OrbelUserSN", "old-serial");
    CLogin* page = newPage();
    fill(page, "TavroIV", "demo", "demo1234", false);
    QSignalSpy done(page, SIGNAL(loginDone(int)));
    ModalBoxWatcher watcher;
    // Closing the pick list cancels it, so exec() returns -1.
    watcher.clickButton("displaylist_close");
    page->onlogin();
    QVERIFY(watcher.waitAllAnswered());
    QCOMPARE(watcher.seen().size(), 1); // the pick list and nothing else
    QCOMPARE(done.count(), 0);          // no login with an earlier device
    QCOMPARE(currentSerialNo, QString("stale-serial"));
    QCOMPARE(stored("OrbelUserSN"), QString("old-serial"));
    // The sign-in itself went through and stays stored.
    QCOMPARE(stored("OrbelUserCC"), QString("100200300"));

    // A second try that picks a device completes.
    watcher.answerDialog(pickRow(0));
    // The watcher now picks row 0, the first serial in reply order.
    page->onlogin();
    QCOMPARE(done.count(), 1);
    QCOMPARE(currentSerialNo, QString("980490000301"));
}

void TestLogin::noSerials_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("faultMode");
    QTest::addColumn<QString>("faultValue");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");
    const QString warning = u("还未获取到产品注册信息！请确认您选择了正确的产品类型！");
    QTest::newRow("no device of the type") << "garage2" << "garage2pw" << "" << "" << warning
                                           << int(QMessageBox::Warning);
    QTest::newRow("code not 0") << "demo" << "demo1234" << "code" << "402" << warning << int(QMessageBox::Warning);
    // A failed call or a reply in another namespace shows the timeout message as Critical; a reply
    // without devices, or with code 402, shows the warning.
    QTest::newRow("call failed") << "demo" << "demo1234" << "status" << "503" << u("连接服务器超时！")
                                 << int(QMessageBox::Critical);
    QTest::newRow("reply in a foreign namespace") << "demo" << "demo1234" << "foreign" << "" << u("连接服务器超时！")
                                        << int(QMessageBox::Critical);
}

void TestLogin::noSerials()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, faultMode);
    QFETCH(QString, faultValue);
    QFETCH(QString, message);
    QFETCH(int, icon);
    if (!faultMode.isEmpty())
        QVERIFY(m_standin.setFault("getRegisteredProductsForJox", faultMode, faultValue));
    CLogin* page = newPage();
    fill(page, "TavroIV", user, password, false);
    QSignalSpy done(page, SIGNAL(loginDone(int)));
    QList<Box> boxes;
    ModalBoxWatcher watcher;
    watcher.answerDialog(recordBox(&boxes));
    page->onlogin();
    QCOMPARE(done.count(), 0);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).text, message);
    QCOMPARE(int(boxes.at(0).icon), icon);
    QCOMPARE(boxes.at(0).format, Qt::PlainText);
    QCOMPARE(currentSerialNo, QString("stale-serial"));
    QCOMPARE(stored("OrbelUserName"), user); // the sign-in stays stored
}

void TestLogin::nilProductEntriesSkipped()
{
    // Two nil entries and one without a serialNo are dropped, leaving one serial number.
    SoapReplyServer products;
    products.setSoapReply(envelope(
        "<ns1:getRegisteredProductsForJoxResponse><return><code>0</code><message></message>"
        "<productDTOs xsi:nil=\"true\"/>"
        "<productDTOs><productConfigName>no number</productConfigName></productDTOs>"
        "<productDTOs><serialNo>980490000777</serialNo></productDTOs>"
        "<productDTOs xsi:nil=\"true\"/>"
        "</return></ns1:getRegisteredProductsForJoxResponse>"));
    products.start();
    put("OrbelProductSite", QString::fromLatin1(products.url()));

    CLogin* page = newPage();
    fill(page, "TavroIV", "demo", "demo1234", false);
    QSignalSpy done(page, SIGNAL(loginDone(int)));
    ModalBoxWatcher watcher;
    watcher.answerDialog(pickRow(0));
    page->onlogin();
    QCOMPARE(products.requestCount(), 1);
    QCOMPARE(page->serialNumbers(), QStringList{ "980490000777" });
    QCOMPARE(watcher.pending(), 1); // one device left: taken without the pick list
    QCOMPARE(done.count(), 1);
    QCOMPARE(currentSerialNo, QString("980490000777"));
}

// 400 entries that each name one 64 KB serial number (href): copied for
// each, they would make 25 MB of a 82 KB reply. The call is refused, and the
// box says why.
void TestLogin::productsReplyTooMuch()
{
    // One 64 KB serial with id s, followed by 399 entries that refer to it by href.
    QByteArray entries = "<productDTOs><serialNo id=\"s\">" + QByteArray(64 * 1024, '7') + "</serialNo></productDTOs>";
    entries += QByteArray("<productDTOs><serialNo href=\"#s\"/></productDTOs>").repeated(399);
    SoapReplyServer products;
    products.setSoapReply(envelope("<ns1:getRegisteredProductsForJoxResponse><return><code>0</code>" + entries
                                   + "</return></ns1:getRegisteredProductsForJoxResponse>"));
    products.start();
    put("OrbelProductSite", QString::fromLatin1(products.url()));

    CLogin* page = newPage();
    fill(page, "TavroIV", "demo", "demo1234", false);
    QSignalSpy done(page, SIGNAL(loginDone(int)));
    QList<Box> boxes;
    ModalBoxWatcher watcher;
    watcher.answerDialog(recordBox(&boxes));
    page->onlogin();
    QCOMPARE(products.requestCount(), 1);
    QCOMPARE(done.count(), 0);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).text, u("服务器回复的数据过多，无法处理！"));
    QCOMPARE(int(boxes.at(0).icon), int(QMessageBox::Critical));
    // Nothing is kept from the refused reply.
    QVERIFY(page->serialNumbers().isEmpty());
}

void TestLogin::keyringUnavailableToldOnce()
{
    // Every keyring read and write now fails, so the password field starts empty.
    m_keyring->setAvailable(false);
    CLogin* page = newPage();
    QVERIFY(page->findChild<QRXLineEdit*>("qrxlineedit_password")->text().isEmpty());
    fill(page, "MekorIII", "demo", "demo1234", true);
    QSignalSpy done(page, SIGNAL(loginDone(int)));
    QList<Box> boxes;
    ModalBoxWatcher watcher;
    watcher.answerDialog(recordBox(&boxes));
    page->onlogin();
    QCOMPARE(done.count(), 1); // the login works all the same
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).text, u("无法访问系统的密钥环，密码不会被记住。登录不受影响。"));
    QCOMPARE(boxes.at(0).icon, QMessageBox::Information);
    // Without a keyring the password is not kept in the settings either.
    QCOMPARE(stored("OrbelUserPassword"), QString());

    // A second login on the same page adds no box.
    watcher.answerDialog(recordBox(&boxes));
    page->onlogin();
    QCOMPARE(done.count(), 2);
    QCOMPARE(boxes.size(), 1); // told once
}

void TestLogin::laterVersionButtons()
{
    CLogin* page = newPage();
    fill(page, "MekorIII", "demo", "demo1234", false);
    QSignalSpy done(page, SIGNAL(loginDone(int)));
    QList<Box> boxes;
    ModalBoxWatcher watcher;
    watcher.answerDialog(recordBox(&boxes));
    // The sign-up button opens a product-choice dialog and sends no request.
    page->findChild<QPushButton*>("pushButton_register")->click();
    QVERIFY(watcher.waitAllAnswered());
    QCOMPARE(done.count(), 0);
    QCOMPARE(boxes.size(), 0);
    QCOMPARE(watcher.seen().at(0).className, QString("CRegisterChoice")); // the sign-up asks for the product
    QCOMPARE(m_standin.requestLog().size(), 0);

    // The language button opens the language dialog.
    watcher.clickButton("pushButton_cancel");
    page->findChild<QPushButton*>("pushButton_setting")->click();
    QVERIFY(watcher.waitAllAnswered());
    QCOMPARE(watcher.seen().last().className, QString("CLanguageType"));
}

void TestLogin::hiddenInstance()
{
    // getInstance returns the same page every time, with no parent and never shown.
    CLogin* first = CLogin::getInstance(nullptr);
    QVERIFY(first);
    QCOMPARE(CLogin::getInstance(nullptr), first);
    QVERIFY(!first->parent());
    QVERIFY(!first->isVisible());

    // The sign-up wizard signs in through it with its own site and buffers.
    char code[260], token[260], cc[260];
    // Only the port is taken from the server's address; the host goes as its own argument.
    const QUrl site(m_standin.baseUrl());
    // Returns the reply code as an int and writes code, token and cc into the caller's buffers as
    // zero-terminated texts.
    QCOMPARE(first->requestUserLogin("demo", "demo1234", "http://127.0.0.1", site.port(), code, token, cc), 0);
    QCOMPARE(QByteArray(code), QByteArray("0"));
    QCOMPARE(QByteArray(cc), QByteArray("100200300"));
    QCOMPARE(QByteArray(token), QByteArray("5f0c3d1e9a7b4c2d8e6f1a3b5c7d9e0f"));
    // Token and cc buffers may be null. A wrong password returns 383 and also writes it into code.
    QCOMPARE(first->requestUserLogin("demo", "nothispw", "http://127.0.0.1", site.port(), code, nullptr, nullptr), 383);
    QCOMPARE(QByteArray(code), QByteArray("383"));
}

// The busy overlay of the login call: built by the first request, not with
// the page, and then as the page always had it: hidden at 30 % and 35 % of
// the form (177, 118), grey, with its caption and a stopped animation.
void TestLogin::busyOverlayOnFirstRequest()
{
    CLogin* page = newPage();
    QVERIFY(!page->findChild<QLabelRefresh*>());

    char code[260] = {};
    char token[260] = {};
    // Even a failed request builds the overlay.
    QVERIFY(page->requestUserLogin("demo", "wrongpass", m_standin.baseUrl(), 0, code, token, nullptr) != 0);
    const QList<QLabelRefresh*> overlays = page->findChildren<QLabelRefresh*>();
    QCOMPARE(overlays.size(), 1);
    QLabelRefresh* overlay = overlays.first();
    QCOMPARE(overlay->parentWidget(), static_cast<QWidget*>(page));
    QVERIFY(overlay->isHidden());
    // 30 % of 591 is 177.3 and 35 % of 339 is 118.65, both rounded down.
    QCOMPARE(overlay->pos(), QPoint(177, 118));
    QCOMPARE(overlay->styleSheet(), QString("background-color: rgb( 127, 127, 127)"));
    QCOMPARE(overlay->textLabel()->text(), u("正在登录，请稍等……"));
    QMovie* movie = overlay->imageLabel()->movie();
    QVERIFY(movie);
    QCOMPARE(movie->fileName(), QString(":/images/loading.gif"));
    // Hidden again after the call, with the animation stopped.
    QCOMPARE(movie->state(), QMovie::NotRunning);

    // Later requests use the same overlay.
    QVERIFY(page->requestUserLogin("demo", "demo1234", m_standin.baseUrl(), 0, code, token, nullptr) == 0);
    // The second request reuses the first overlay instead of adding another.
    QCOMPARE(page->findChildren<QLabelRefresh*>(), overlays);
    QVERIFY(overlay->isHidden());
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
