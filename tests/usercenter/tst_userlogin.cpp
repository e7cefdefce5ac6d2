// The library's login dialog and its automatic login, against reply servers
// on 127.0.0.1 and a settings store in a fresh install root.

#include "credentialstore.h"
#include "memorycredentialbackend.h"
#include "logcapture.h"
#include "modalboxwatcher.h"
#include "qrxcheckbox.h"
#include "qrxlineedit.h"
#include "qrxsettings_p.h"
#include "qrxuserlogin.h"
#include "storedsettings.h"
#include "usercenterfixture.h"
#include "usercentersoap.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace {

const QByteArray URI = UserCenterSoap::ServiceNamespace;

// The row's translation (none: the library's own Chinese texts), in use as
// long as the translator lives.
bool useTranslation(QTranslator &translator, const QString &translation)
{
    // An empty path means no translator is needed; the library's Chinese texts are expected as
    // they are.
    if (translation.isEmpty())
        return true;
    if (!translator.load(translation))
        return false;
    // Stays installed until it is removed or the QTranslator is destroyed, so the caller's
    // translator must outlive the dialog it checks.
    QCoreApplication::installTranslator(&translator);
    return true;
}

QByteArray response(const QByteArray &operation, const QByteArray &content, const QByteArray &header = QByteArray())
{
    // Builds a whole service reply for the operation from the body content and an optional SOAP
    // header.
    return serviceReply(operation, content, header);
}

QByteArray loginOk()
{
    // A successful login returning cc 777 and token T; the tests expect those two values in the
    // store afterwards.
    return response("userLogin", "<return><code>0</code><cc>777</cc><serverSystemTime>55</serverSystemTime>"
                                 "<token>T</token><userName>Ann</userName></return>");
}

QByteArray products(const QByteArray &serials)
{
    // Comma-separated serials, with empty pieces skipped: "B2,C3" gives two product entries, while
    // "" gives a successful reply listing no product.
    QByteArray entries;
    for (const QByteArray &s : serials.split(','))
        if (!s.isEmpty())
            entries += "<productDTOs><serialNo>" + s + "</serialNo></productDTOs>";
    return response("getRegisteredProductsForJox", "<return><code>0</code>" + entries + "</return>");
}

QByteArray venderExpired()
{
    // An empty vendor reply whose header marks the login as expired.
    return response("getVender", "", expiredHeader());
}

QString t(const char *text)
{
    return QString::fromUtf8(text);
}

template <typename T>
T *child(QWidget *dialog, const char *name)
{
    // Looks the widget up by object name and returns null when none of that type has it.
    return dialog->findChild<T *>(QLatin1String(name));
}

// The default rows of a new store in missingInstallRoot().
QList<QRXSettingsPrivate::Row> s_sites;

} // namespace

class TestUserLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Starts the reply servers and the settings store, with this in-memory keyring as the
        // credential backend.
        m_sites.start(&m_keyring);
    }

    void cleanupTestCase()
    {
        m_sites.finish();
    }

    void init()
    {
        // Resets the fixture's servers and store; the remembered password is removed separately
        // below.
        m_sites.reset();
        m_keyring.remove(QLatin1String(CredentialStore::Service), QStringLiteral("Ann"));
    }

    void registerButton_data()
    {
        // The register button is hidden only when a cc is stored without a serial.
        QTest::addColumn<QString>("cc");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("visible");
        QTest::newRow("cc without serial") << "10086" << "" << false;
        QTest::newRow("no cc") << "" << "" << true;
        QTest::newRow("cc with serial") << "10086" << "S1" << true;
    }

    void registerButton()
    {
        QFETCH(QString, cc);
        QFETCH(QString, serial);
        QFETCH(bool, visible);
        StoredSettings::put(QStringLiteral("OrbelUserCC"), cc);
        StoredSettings::put(QStringLiteral("OrbelUserSN"), serial);
        QString prompt;
        QRXUserLogin dialog(nullptr, prompt);
        // isHidden rather than isVisible: the dialog is never shown, so isVisible would be false
        // in every row.
        QCOMPARE(!child<QPushButton>(&dialog, "btnRegister")->isHidden(), visible);
    }

    void storedLoginFillsTheForm()
    {
        StoredSettings::put(QStringLiteral("OrbelUserCC"), QStringLiteral("10086"));
        StoredSettings::put(QStringLiteral("OrbelUserName"), QStringLiteral("Ann"));
        m_keyring.write(QLatin1String(CredentialStore::Service), QStringLiteral("Ann"), QStringLiteral("pw"));
        QString prompt;
        QRXUserLogin dialog(nullptr, prompt);
        // The account field shows the stored cc, not the stored user name.
        QCOMPARE(child<QRXLineEdit>(&dialog, "txtAccount")->text(), QStringLiteral("10086"));
        // The password comes from the keyring under the stored user name, and finding it ticks the
        // remember box.
        QCOMPARE(child<QRXLineEdit>(&dialog, "txtPassword")->text(), QStringLiteral("pw"));
        QVERIFY(child<QRXCheckBox>(&dialog, "chkRemember")->isChecked());
        QCOMPARE(child<QRXLineEdit>(&dialog, "txtPassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.windowTitle(), t("通行证"));
    }

    void withoutPasswordUnticked()
    {
        StoredSettings::put(QStringLiteral("OrbelUserCC"), QStringLiteral("10086"));
        StoredSettings::put(QStringLiteral("OrbelUserName"), QStringLiteral("Ann"));
        QString prompt;
        QRXUserLogin dialog(nullptr, prompt);
        QVERIFY(!child<QRXCheckBox>(&dialog, "chkRemember")->isChecked());
    }

    void fieldLengths()
    {
        QString prompt;
        QRXUserLogin dialog(nullptr, prompt);
        auto *account = child<QRXLineEdit>(&dialog, "txtAccount");
        auto *password = child<QRXLineEdit>(&dialog, "txtPassword");
        // Cleared first, as the fields may be filled from the store.
        account->clear();
        password->clear();
        QTest::keyClicks(account, QString(60, QLatin1Char('a')));
        QTest::keyClicks(password, QString(30, QLatin1Char('b')));
        // Typing stops at the field limits: of 60 characters typed, 50 are kept, and of 30 only
        // 20.
        QCOMPARE(account->text().size(), 50);
        QCOMPARE(password->text().size(), 20);
    }

    void longPromptIsCut()
    {
        QString prompt(400, QLatin1Char('W'));
        QRXUserLogin dialog(nullptr, prompt);
        auto *label = child<QLabel>(&dialog, "lblPrompt");
        // A 400-character prompt is elided with an ellipsis to the dialog width less 20 pixels.
        QVERIFY(label->text().endsWith(QChar(0x2026)));
        QVERIFY(dialog.fontMetrics().horizontalAdvance(label->text()) <= dialog.width() - 20);
        // The caller's prompt string, passed by reference, is left as it was.
        QCOMPARE(prompt, QString(400, QLatin1Char('W')));
    }

    void emptyPasswordSendsNothing_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::newRow("empty password") << "ann" << "";
        QTest::newRow("empty account") << "" << "pw";
    }

    void emptyPasswordSendsNothing()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QString prompt;
        QRXUserLogin dialog(nullptr, prompt);
        child<QRXLineEdit>(&dialog, "txtAccount")->setText(account);
        child<QRXLineEdit>(&dialog, "txtPassword")->setText(password);
        // The request count before the click; it must not change, as no login request may be sent.
        const int before = m_login.requestCount();
        QTest::mouseClick(child<QPushButton>(&dialog, "btnLogin"), Qt::LeftButton);
        QCOMPARE(child<QLabel>(&dialog, "lblPrompt")->text(), t("用户名或密码不能为空"));
        QCOMPARE(m_login.requestCount(), before);
    }

    void loginAccepted()
    {
        m_login.setSoapReply(loginOk());
        m_product.setSoapReply(products("S1"));
        // Stored in lower case while the reply lists it in upper case; the login is still
        // accepted.
        StoredSettings::put(QStringLiteral("OrbelUserSN"), QStringLiteral("s1"));
        QString prompt;
        QRXUserLogin dialog(nullptr, prompt);
        child<QRXLineEdit>(&dialog, "txtAccount")->setText(QStringLiteral("ann@x"));
        child<QRXLineEdit>(&dialog, "txtPassword")->setText(QStringLiteral("pw"));
        child<QRXCheckBox>(&dialog, "chkRemember")->setChecked(true);
        QTest::mouseClick(child<QPushButton>(&dialog, "btnLogin"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserCC")), QStringLiteral("777"));
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserLoginAccount")), QStringLiteral("ann@x"));
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserToken")), QStringLiteral("T"));
        // No password goes into the settings table even when remembering is ticked; it goes to the
        // keyring instead.
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserPassword")), QString());
        QString remembered;
        // Kept under the user name from the reply, not under the account typed.
        QCOMPARE(m_keyring.read(QLatin1String(CredentialStore::Service), QStringLiteral("Ann"), &remembered),
                 CredentialBackend::Ok);
        QCOMPARE(remembered, QStringLiteral("pw"));
    }

    // Rows run in order: the notice is given once per process, so the
    // unticked row must come before the one that spends it.
    void keyringUnavailableNotice_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::addColumn<int>("boxes");
        QTest::newRow("not asked to remember: not told") << false << 0;
        QTest::newRow("asked to remember: told once") << true << 1;
    }

    void keyringUnavailableNotice()
    {
        QFETCH(bool, remember);
        QFETCH(int, boxes);
        m_login.setSoapReply(loginOk());
        m_product.setSoapReply(products(""));
        // Every keyring call now fails, so a password asked to be remembered cannot be kept.
        m_keyring.setAvailable(false);
        QString prompt;
        QRXUserLogin dialog(nullptr, prompt);
        child<QRXLineEdit>(&dialog, "txtAccount")->setText(QStringLiteral("ann"));
        child<QRXLineEdit>(&dialog, "txtPassword")->setText(QStringLiteral("pw"));
        child<QRXCheckBox>(&dialog, "chkRemember")->setChecked(remember);
        ModalBoxWatcher watcher;
        watcher.answerMessageBox(QMessageBox::Ok);
        QTest::mouseClick(child<QPushButton>(&dialog, "btnLogin"), Qt::LeftButton);
        // Only waited for when a box is expected, as waiting on none would hold the test until the
        // watcher gives up.
        if (boxes > 0)
            QVERIFY(watcher.waitAllAnswered());
        QCOMPARE(watcher.seen().size(), boxes);
        if (boxes > 0)
            QCOMPARE(watcher.seen().first().title, t("提示"));
        // A second login does not tell it again.
        QTest::mouseClick(child<QPushButton>(&dialog, "btnLogin"), Qt::LeftButton);
        QCOMPARE(watcher.seen().size(), boxes);
        m_keyring.setAvailable(true);
        // With the keyring down, the password does not fall back to the settings table.
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserPassword")), QString());
    }

    void noProductsKeepsTheDialogOpen()
    {
        m_login.setSoapReply(loginOk());
        m_product.setSoapReply(products(""));
        QString prompt;
        QRXUserLogin dialog(nullptr, prompt);
        child<QRXLineEdit>(&dialog, "txtAccount")->setText(QStringLiteral("ann"));
        child<QRXLineEdit>(&dialog, "txtPassword")->setText(QStringLiteral("pw"));
        child<QRXCheckBox>(&dialog, "chkRemember")->setChecked(false);
        QTest::mouseClick(child<QPushButton>(&dialog, "btnLogin"), Qt::LeftButton);
        // The login itself succeeded, but with no product the dialog stays open and rejected.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(child<QLabel>(&dialog, "lblPrompt")->text(), t("账号跟序列号不匹配"));
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserCC")), QStringLiteral("777"));
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserName")), QStringLiteral("Ann"));
        // The token and server time are cleared to empty and "0", while the cc and name from the
        // login remain.
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserToken")), QString());
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserServerSystemTime")), QStringLiteral("0"));
        // Unticked: no password remembered, so no automatic login either.
        const int before = m_login.requestCount();
        QString error = QStringLiteral("untouched");
        // With no password remembered, the automatic login fails at once: no request is sent and
        // the error text is left alone.
        QVERIFY(!QRXUserLogin::AutoLogin(error));
        QCOMPARE(error, QStringLiteral("untouched"));
        QCOMPARE(m_login.requestCount(), before);
    }

    void newlyBoundSerialKept()
    {
        StoredSettings::put(QStringLiteral("OrbelUserSN"), QStringLiteral("OLD"));
        m_login.setSoapReply(loginOk());
        // The stored serial is not listed, so the first listed serial, B2, is bound.
        m_product.setSoapReply(products("B2,C3"));
        // The vendor request goes to the message site's server, which answers that the login has
        // expired.
        m_message.setSoapReply(venderExpired());
        QString prompt;
        QRXUserLogin dialog(nullptr, prompt);
        child<QRXLineEdit>(&dialog, "txtAccount")->setText(QStringLiteral("ann"));
        child<QRXLineEdit>(&dialog, "txtPassword")->setText(QStringLiteral("pw"));
        QTest::mouseClick(child<QPushButton>(&dialog, "btnLogin"), Qt::LeftButton);
        // The expired vendor reply ends the login with the generic error and the token cleared,
        // but the newly bound serial is kept.
        QCOMPARE(child<QLabel>(&dialog, "lblPrompt")->text(), t("请求服务出错"));
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserSN")), QStringLiteral("B2"));
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserToken")), QString());
    }

    void returnStartsOneLogin()
    {
        // Result code 383 gives the wrong-password text.
        m_login.setSoapReply(response("userLogin", "<return><code>383</code></return>"));
        QString prompt;
        QRXUserLogin dialog(nullptr, prompt);
        // Shown and exposed, so the key press reaches a focused field in a live window.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *password = child<QRXLineEdit>(&dialog, "txtPassword");
        child<QRXLineEdit>(&dialog, "txtAccount")->setText(QStringLiteral("ann"));
        password->setText(QStringLiteral("pw"));
        password->setFocus();
        const int before = m_login.requestCount();
        QTest::keyClick(password, Qt::Key_Return);
        // Return starts exactly one request, not one for the field and another for a default
        // button.
        QCOMPARE(m_login.requestCount(), before + 1);
        QCOMPARE(child<QLabel>(&dialog, "lblPrompt")->text(), t("密码错误"));
        QVERIFY(dialog.isVisible());
    }

    void autoLoginWithRememberedPassword()
    {
        StoredSettings::put(QStringLiteral("OrbelUserName"), QStringLiteral("Ann"));
        StoredSettings::put(QStringLiteral("OrbelUserSN"), QStringLiteral("S1"));
        m_keyring.write(QLatin1String(CredentialStore::Service), QStringLiteral("Ann"), QStringLiteral("pw"));
        m_login.setSoapReply(loginOk());
        m_product.setSoapReply(products("S1"));
        QString error;
        QVERIFY(QRXUserLogin::AutoLogin(error));
        // The automatic login sends the stored user name as the login key.
        QVERIFY(m_login.requestBody().contains("<loginKey>Ann</loginKey>"));
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserToken")), QStringLiteral("T"));
        // The automatic login does not store a login account.
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserLoginAccount")), QString());
    }

    void buttonWidthsAfterShow_data()
    {
        QTest::addColumn<QString>("translation");
        // Each language is checked both as the dialog first styles itself and after a sheet is
        // applied again once it is shown.
        QTest::addColumn<bool>("restyle");
        const QString english = QStringLiteral(TAVRO_BINARY_DIR "/bin/langs/orbel_en.qm");
        QTest::newRow("Chinese") << QString() << false;
        QTest::newRow("English") << english << false;
        QTest::newRow("Chinese, sheet applied again") << QString() << true;
        QTest::newRow("English, sheet applied again") << english << true;
    }

    // The style sheet's own button width must not replace the one the
    // dialog gives its buttons from their texts.
    void buttonWidthsAfterShow()
    {
        QFETCH(QString, translation);
        QFETCH(bool, restyle);
        QTranslator translator;
        QVERIFY2(useTranslation(translator, translation), qPrintable(translation));
        QString prompt;
        QRXUserLogin dialog(nullptr, prompt);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (restyle) // as a module program applying its own sheet does
            dialog.setStyleSheet(dialog.styleSheet() + QStringLiteral("\nQLabel { }"));
        for (const char *name : {"btnRegister", "btnLogin", "btnCancel"}) {
            QPushButton *button = child<QPushButton>(&dialog, name);
            QVERIFY(!button->isHidden());
            if (!translation.isEmpty())
                QVERIFY2(!button->text().contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))),
                         qPrintable(button->text()));
            // The text's width plus 16, but at least 150: a 100-pixel text gives 150 and a
            // 200-pixel one gives 216.
            const int expected = qMax(dialog.fontMetrics().horizontalAdvance(button->text()) + 16, 150);
            QCOMPARE(button->minimumWidth(), expected);
            QCOMPARE(button->maximumWidth(), expected);
            // Retried, as the width takes effect only after the layout has handled its events.
            QTRY_COMPARE(button->width(), expected);
        }
        QCoreApplication::removeTranslator(&translator);
    }

    void refusedInstallRoot_data()
    {
        QTest::addColumn<QString>("translation");
        QTest::addColumn<QString>("reason"); // %1: the root
        // Rows without a log use a sticky folder any user can write; rows with a log use an
        // owner-only folder holding a log file any user can write.
        QTest::addColumn<bool>("withLog"); // the root owner-only, a log beside settings.dat any user can write
        QTest::newRow("Chinese") << QString() << t("拒绝使用 安装根目录 %1：所有用户都能写入它") << false;
        QTest::newRow("English") << QStringLiteral(TAVRO_BINARY_DIR "/bin/langs/orbel_en.qm")
                                 << QStringLiteral("refused to use the install root %1: any user can write it") << false;
        QTest::newRow("a log, Chinese") << QString() << t("拒绝使用 %1/settings.dat-wal：所有用户都能写入它") << true;
        QTest::newRow("a log, English") << QStringLiteral(TAVRO_BINARY_DIR "/bin/langs/orbel_en.qm")
                                        << QStringLiteral("refused to use %1/settings.dat-wal: any user can write it") << true;
    }

    // $ORBEL_ROOT at a folder every user can write, sticky or not: another
    // user may have made settings.dat there first, naming the sites the
    // account goes to; or in an owner-only one, a log beside settings.dat
    // another user could have written. Nothing is read there and nothing
    // sent; a box says why in the library's language.
    void refusedInstallRoot()
    {
        QFETCH(QString, translation);
        QFETCH(QString, reason);
        QFETCH(bool, withLog);
        QTranslator translator;
        QVERIFY2(useTranslation(translator, translation), qPrintable(translation));
        const QByteArray fixtureRoot = qgetenv("ORBEL_ROOT");
        // Puts the fixture's root back even when a check fails part way.
        const auto restore = qScopeGuard([&] { qputenv("ORBEL_ROOT", fixtureRoot); });
        // The run's store, naming the reply servers, in a folder like /tmp.
        QTemporaryDir room;
        const QString root = room.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkdir(root) && ::chmod(QFile::encodeName(root).constData(), withLog ? 0700 : 01777) == 0);
        // A copy of the run's own store, so only the permissions differ from a root that works.
        QVERIFY(QFile::copy(QFile::decodeName(fixtureRoot) + QStringLiteral("/settings.dat"),
                            root + QStringLiteral("/settings.dat")));
        if (withLog) {
            const QString wal = root + QStringLiteral("/settings.dat-wal");
            QFile file(wal);
            // A log file with content, made writable by any user below.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(4096, 'x')) == 4096);
            file.close();
            QVERIFY(::chmod(QFile::encodeName(wal).constData(), 0666) == 0);
        }
        qputenv("ORBEL_ROOT", QFile::encodeName(root));
        m_login.setSoapReply(loginOk());
        m_product.setSoapReply(products("S1"));
        LogCapture log; // the store's refusals are logged
        QString prompt;
        QRXUserLogin dialog(nullptr, prompt);
        child<QRXLineEdit>(&dialog, "txtAccount")->setText(QStringLiteral("ann"));
        child<QRXLineEdit>(&dialog, "txtPassword")->setText(QStringLiteral("pw"));
        ModalBoxWatcher watcher;
        watcher.answerMessageBox(QMessageBox::Ok);
        const int before = m_login.requestCount();
        QTest::mouseClick(child<QPushButton>(&dialog, "btnLogin"), Qt::LeftButton);
        QVERIFY(watcher.waitAllAnswered());
        QCOMPARE(watcher.seen().size(), 1);
        // The box gives the login-failed prefix in the row's language, followed by the reason with
        // the root path filled in.
        QCOMPARE(watcher.seen().first().text, (translation.isEmpty() ? t("登录失败：") : QStringLiteral("Login failed: "))
                                                  + reason.arg(root));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Nor without a window.
        QString error;
        QVERIFY(!QRXUserLogin::AutoLogin(error));
        // Without a window the error text is the bare reason, without the prefix.
        QCOMPARE(error, reason.arg(root));
        // The login server saw no request from either attempt.
        QCOMPARE(m_login.requestCount(), before);
    }

    void missingInstallRoot_data()
    {
        QTest::addColumn<QString>("translation");
        QTest::addColumn<bool>("underAFile"); // where no folder can be made
        // An empty reason marks the row where the root can be made and the sign-in goes through.
        QTest::addColumn<QString>("reason");   // %1: the root; empty: signed in
        QTest::newRow("made") << QString() << false << QString();
        QTest::newRow("under a file, Chinese") << QString() << true
                                               << t("无法创建 安装根目录 %1：路径中有一处不是文件夹");
        QTest::newRow("under a file, English")
            << QStringLiteral(TAVRO_BINARY_DIR "/bin/langs/orbel_en.qm") << true
            << QStringLiteral("cannot create the install root %1: a part of the path is not a folder");
    }

    // $ORBEL_ROOT at a folder not there yet: the sign-in makes it, owner-only,
    // and signs in (the login and the product requests are sent), as
    // TavroDiag's does; where it cannot be made, the box says
    // why in the library's language, the system's reason too.
    void missingInstallRoot()
    {
        QFETCH(QString, translation);
        QFETCH(bool, underAFile);
        QFETCH(QString, reason);
        QTranslator translator;
        QVERIFY2(useTranslation(translator, translation), qPrintable(translation));
        const QByteArray fixtureRoot = qgetenv("ORBEL_ROOT");
        const auto restore = qScopeGuard([&] {
            qputenv("ORBEL_ROOT", fixtureRoot);
            // Also drops the row source, so later stores get their normal default rows.
            QRXSettingsPrivate::SetDefaultRowsSource(nullptr);
        });
        // A new store names the reply servers.
        s_sites = { { "OrbelUserCenterSite", QString::fromLatin1(m_login.url()) },
                    { "OrbelProductSite", QString::fromLatin1(m_product.url()) },
                    { "OrbelSite", QString::fromLatin1(m_message.url()) } };
        // A captureless source, which is why the rows live in a global.
        QRXSettingsPrivate::SetDefaultRowsSource([] { return s_sites; });
        QTemporaryDir room;
        if (underAFile)
            QVERIFY(QFile(room.filePath(QStringLiteral("new"))).open(QIODevice::WriteOnly));
        const QString root = room.filePath(QStringLiteral("new/Orbel"));
        qputenv("ORBEL_ROOT", QFile::encodeName(root));
        m_login.setSoapReply(loginOk());
        m_product.setSoapReply(products("S1"));
        QString prompt;
        QRXUserLogin dialog(nullptr, prompt);
        child<QRXLineEdit>(&dialog, "txtAccount")->setText(QStringLiteral("ann"));
        child<QRXLineEdit>(&dialog, "txtPassword")->setText(QStringLiteral("pw"));
        ModalBoxWatcher watcher;
        watcher.answerMessageBox(QMessageBox::Ok);
        const int before = m_login.requestCount();
        const int productsBefore = m_product.requestCount();
        QTest::mouseClick(child<QPushButton>(&dialog, "btnLogin"), Qt::LeftButton);
        if (reason.isEmpty()) {
            // Made and signed in: no box is shown, and one login request and one product request
            // were sent.
            QCOMPARE(watcher.seen().size(), 0);
            QCOMPARE(m_login.requestCount(), before + 1);
            QCOMPARE(m_product.requestCount(), productsBefore + 1);
            struct stat st;
            QVERIFY(::stat(QFile::encodeName(root).constData(), &st) == 0 && S_ISDIR(st.st_mode));
            // Compares all permission bits, including the special ones: the new root must be
            // exactly owner-only.
            QCOMPARE(st.st_mode & 07777, mode_t(0700));
            return;
        }
        QVERIFY(watcher.waitAllAnswered());
        QCOMPARE(watcher.seen().size(), 1);
        QCOMPARE(watcher.seen().first().text, (translation.isEmpty() ? t("登录失败：") : QStringLiteral("Login failed: "))
                                                  + reason.arg(root));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QString error;
        // The automatic login fails for the same reason and returns it without the box's prefix.
        QVERIFY(!QRXUserLogin::AutoLogin(error));
        QCOMPARE(error, reason.arg(root));
        QCOMPARE(m_login.requestCount(), before);
    }

    void failedSwitchBox()
    {
        QString prompt;
        QWidget parent;
        // The dialog has a parent; clicking the register button then shows a system-error box
        // whose text contains "(id:4)".
        QRXUserLogin dialog(&parent, prompt);
        ModalBoxWatcher watcher;
        watcher.answerMessageBox(QMessageBox::Ok);
        QTest::mouseClick(child<QPushButton>(&dialog, "btnRegister"), Qt::LeftButton);
        QVERIFY(watcher.waitAllAnswered());
        QCOMPARE(watcher.seen().size(), 1);
        QCOMPARE(watcher.seen().first().title, t("系统错误"));
        QVERIFY2(watcher.seen().first().text.contains(QStringLiteral("(id:4)")),
                 qPrintable(watcher.seen().first().text));
    }

private:
    UserCenterFixture m_sites;
    // References to the fixture's three reply servers; declared after m_sites, so they are bound
    // once it exists.
    SoapReplyServer &m_login = m_sites.login;
    SoapReplyServer &m_product = m_sites.product;
    SoapReplyServer &m_message = m_sites.message;
    MemoryCredentialBackend m_keyring;
};

// A widget application, which the dialog and its message boxes need.
QTEST_MAIN(TestUserLogin)
#include "tst_userlogin.moc"
