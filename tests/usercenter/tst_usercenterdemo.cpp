// The user-centre demo (tools/usercenterdemo): it starts in the library's
// language as a module of the suite does, and its printed reports say when
// the detector logged in again and, for state 2, why the automatic login
// could not help. Against the platform stand-in, with a keyring in memory.

#include "demoreport.h"

#include "credentialstore.h"
#include "guionlykeyring.h"
#include "logininformation.h"
#include "qrxnewsemaildetectthread.h"
#include "qrxuserlogin.h"
#include "standinprocess.h"
#include "storedsettings.h"
#include "systemlanguage.h"
#include "tempinstallroot.h"
#include "translators.h"
#include "usercenterrequests.h"

#include <QApplication>
#include <QLabel>
#include <QTextStream>
#include <QtTest>

#include <memory>

class TestUserCenterDemo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void startsInTheLibraryLanguage_data();
    void startsInTheLibraryLanguage();
    void reportsTheAutomaticLogin();
    void explainsState2_data();
    void explainsState2();

private:
    void signIn(bool remember);

    StandinProcess m_standin;
    GuiOnlyKeyring m_keyring;
    std::unique_ptr<TempInstallRoot> m_root;
};

void TestUserCenterDemo::initTestCase()
{
    QVERIFY2(m_standin.start(StandinProcess::demoDataPath()), qPrintable(m_standin.errorString()));
    // Every CredentialStore call in the cases below goes to m_keyring. cleanupTestCase sets the
    // backend back to nullptr so it does not outlive the test object.
    CredentialStore::setBackend(&m_keyring);
}

void TestUserCenterDemo::cleanupTestCase()
{
    CredentialStore::setBackend(nullptr);
}

void TestUserCenterDemo::init()
{
    // A new temporary install root for each case; cleanup drops it.
    m_root.reset(new TempInstallRoot);
    QVERIFY(m_standin.reset());
    // The keyring is reachable and holds no password for demo at the start of each case.
    // explainsState2 may switch it off, which is why this resets it.
    m_keyring.setAvailable(true);
    m_keyring.remove(QLatin1String(CredentialStore::Service), QStringLiteral("demo"));
    for (const char* key : { "OrbelUserCenterSite", "OrbelProductSite", "OrbelSite" })
        StoredSettings::put(QLatin1String(key), m_standin.baseUrl());
}

void TestUserCenterDemo::cleanup()
{
    // Unloads translators and sets the language override back to 0, so the next row of
    // startsInTheLibraryLanguage starts from no language state.
    unloadTranslators();
    SystemLanguage::setOverride(0);
    m_root.reset();
}

// A stored language wins over the system language: stored "en" with the id named as a Chinese
// system still gives English. An empty stored value writes no setting, so the system id named in
// the row decides.
void TestUserCenterDemo::startsInTheLibraryLanguage_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("systemLangId");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("account");
    QTest::newRow("English setting") << "en" << 0x0409 << "Passport" << "User/CC No./E-mail (verified)";
    QTest::newRow("English setting, Chinese system") << "en" << 0x0804 << "Passport"
                                                     << "User/CC No./E-mail (verified)";
    QTest::newRow("no setting, English system") << "" << 0x0409 << "Passport" << "User/CC No./E-mail (verified)";
    QTest::newRow("Chinese setting, Chinese system")
        << "zh_CN" << 0x0804 << QString::fromUtf8("通行证") << QString::fromUtf8("用户/CC号/邮箱（已验证）");
}

void TestUserCenterDemo::startsInTheLibraryLanguage()
{
    QFETCH(QString, stored);
    QFETCH(int, systemLangId);
    QFETCH(QString, title);
    QFETCH(QString, account);
    if (!stored.isEmpty())
        StoredSettings::put(QStringLiteral("OrbelLanguage"), stored);
    SystemLanguage::setOverride(quint16(systemLangId));

    // Runs before the dialog is built, because the dialog takes its texts from whatever
    // translators are loaded when it is constructed.
    StartAsModule(*qApp);
    QString prompt;
    QRXUserLogin login(nullptr, prompt);
    QCOMPARE(login.windowTitle(), title);
    // The account label is found by its object name, lblAccount; a missing label fails the case
    // before its text is compared.
    QLabel* label = login.findChild<QLabel*>(QStringLiteral("lblAccount"));
    QVERIFY(label);
    QCOMPARE(label->text(), account);
}

void TestUserCenterDemo::signIn(bool remember)
{
    LoginInformation info;
    QString error;
    QVERIFY2(RequestUserLogin(QStringLiteral("demo"), QStringLiteral("demo1234"), info, error), qPrintable(error));
    info.loginAccount = QStringLiteral("demo");
    info.serialNo = QStringLiteral("986590000101");
    info.password = remember ? QStringLiteral("demo1234") : QString();
    SaveLoginInformation(info);
}

void TestUserCenterDemo::reportsTheAutomaticLogin()
{
    signIn(true);
    QString printed;
    QTextStream out(&printed);
    DetectorReport report(out);
    // An interval of 100 gives many polls within the ten-second waits.
    QRXNewsEmailDetectThread detector(100);
    connect(&detector, &QRXNewsEmailDetectThread::ReportNesEmailDetectState, &report, &DetectorReport::Report);
    QTRY_VERIFY_WITH_TIMEOUT(printed.contains(QLatin1String("report: state 0, new messages 3")), 10000);
    QVERIFY(!printed.contains(QLatin1String("re-login")));

    QVERIFY(m_standin.expireLogin(QStringLiteral("demo")));
    QTRY_VERIFY_WITH_TIMEOUT(printed.contains(QLatin1String("re-login")), 10000);
    // A state 0 report must come after the "re-login" line, which shows the retry after the new
    // login succeeded.
    QTRY_VERIFY_WITH_TIMEOUT(printed.section(QLatin1String("re-login"), 1).contains(QLatin1String("report: state 0, new messages 3")),
                             10000);
    // One line for the one new login, however many polls follow.
    QTRY_VERIFY_WITH_TIMEOUT(printed.count(QLatin1String("report: state 0")) >= 4, 10000);
    // By now at least four state 0 reports have been printed, yet there is still one "re-login"
    // line.
    QCOMPARE(printed.count(QLatin1String("re-login")), 1);
    QVERIFY(!printed.contains(QLatin1String("state 2")));
}

void TestUserCenterDemo::explainsState2_data()
{
    // Columns: remember decides whether signIn saves the password, keyring whether the keyring is
    // reachable, password is an optional value written over demo's entry, and why is the reason
    // expected in the state 2 line.
    QTest::addColumn<bool>("remember");
    QTest::addColumn<bool>("keyring");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("why");
    QTest::newRow("not remembered") << false << true << "" << "no password is remembered for demo";
    QTest::newRow("no keyring") << true << false << "" << "no desktop keyring is reachable";
    QTest::newRow("password no longer valid") << true << true << "changed"
                                              << "the platform refused the automatic login of demo";
}

void TestUserCenterDemo::explainsState2()
{
    QFETCH(bool, remember);
    QFETCH(bool, keyring);
    QFETCH(QString, password);
    QFETCH(QString, why);
    signIn(remember);
    if (!password.isEmpty())
        m_keyring.write(QLatin1String(CredentialStore::Service), QStringLiteral("demo"), password);
    // Set after signIn and after the write, so only the detector's login sees the unreachable
    // keyring.
    m_keyring.setAvailable(keyring);
    QVERIFY(m_standin.expireLogin(QStringLiteral("demo")));

    QString printed;
    QTextStream out(&printed);
    DetectorReport report(out);
    QRXNewsEmailDetectThread detector(100);
    connect(&detector, &QRXNewsEmailDetectThread::ReportNesEmailDetectState, &report, &DetectorReport::Report);
    // Waits for three state 2 reports, so that the single explanation checked next is tested
    // across repeated polls.
    QTRY_VERIFY_WITH_TIMEOUT(printed.count(QLatin1String("report: state 2")) >= 3, 10000);
    // The reason is printed once however many state 2 reports follow.
    QCOMPARE(printed.count(QLatin1String("state 2: the login expired and the automatic login failed: ") + why), 1);
    QVERIFY(!printed.contains(QLatin1String("re-login")));
    // No printed output may contain the password used to sign in.
    QVERIFY(!printed.contains(QLatin1String("demo1234")));
}

// A full application, since QRXUserLogin is a widget whose QLabel children are inspected.
QTEST_MAIN(TestUserCenterDemo)
#include "tst_usercenterdemo.moc"
