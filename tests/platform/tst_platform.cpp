/*
 * Tests the platform layer: the install root read from ORBEL_ROOT or made under XDG_DATA_HOME, the
 * mapping of Windows paths onto that root, Windows language ids taken from locale names, and the
 * credential store with a memory backend or the real keyring. TempInstallRoot guards each test
 * that changes the root. Tests that set a backend, mapping, override or environment value reset it
 * at their end.
 */
#include "credentialstore.h"
#include "installroottrust.h"
#include "rootkeeper.h"
#include "systemlanguage.h"
#include "winpath.h"

#include "memorycredentialbackend.h"
#include "tempinstallroot.h"

#include <QThread>
#include <QtTest>

class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    void rootFromEnvironment_data();
    void rootFromEnvironment();
    void defaultRootIsOwnerOnly();
    void winPath_data();
    void winPath();
    void winPathOverrides();
    void langId_data();
    void langId();
    void langIdOverride();
    void credentialStore();
    void credentialStoreUnavailable();
    void keyringOnlyFromGuiThread();
};

void TestPlatform::rootFromEnvironment_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "/srv/orbel" << "/srv/orbel";
    QTest::newRow("trailing separator") << "/srv/orbel/" << "/srv/orbel";
    QTest::newRow("dots") << "/srv/x/../orbel/." << "/srv/orbel";
    // A relative value is made absolute against the current folder.
    QTest::newRow("relative") << "rel/root" << QDir::current().absoluteFilePath("rel/root");
}

void TestPlatform::rootFromEnvironment()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    TempInstallRoot guard;
    qputenv("ORBEL_ROOT", value.toUtf8());
    QCOMPARE(Rootkeeper().GetRootDir(), expected);
    // Reading the root from the environment must not create a folder at the relative path.
    QVERIFY(!QFileInfo::exists("rel/root"));
}

void TestPlatform::defaultRootIsOwnerOnly()
{
    TempInstallRoot guard;
    QTemporaryDir home;
    // The default root is steered into a fresh temporary folder, and the old value is restored
    // before any check that could end the test early.
    const QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    qunsetenv("ORBEL_ROOT");
    const QString root = Rootkeeper().GetRootDir();
    // Naming it makes nothing: it is made once the way to it is judged.
    const bool namedOnly = !QFileInfo::exists(root);
    QString why;
    const bool made = InstallRootTrust::ensureRoot(&why);
    qputenv("XDG_DATA_HOME", oldXdg);
    QCOMPARE(root, home.path() + "/Orbel");
    QVERIFY(namedOnly);
    QVERIFY2(made, qPrintable(why));
    QVERIFY(QFileInfo(root).isDir());
    // Only the owner's bits may remain: neither the group nor others may read or write the root.
    QCOMPARE(QFile::permissions(root) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
}

void TestPlatform::winPath_data()
{
    QTest::addColumn<QString>("windows");
    QTest::addColumn<QString>("relativeToRoot"); // "" prefix means absolute expected
    QTest::addColumn<QString>("expected");

    // "ROOT" in a row stands for the temporary root. In the Windows form its leading slash is
    // dropped and its separators become backslashes, so a joined native root maps back onto
    // itself.
    QTest::newRow("joined native root") << "\\ROOT\\settings.dat" << "" << "ROOT/settings.dat";
    // Rows marked "r" expect a path under the root: C:\Orbel maps to the root itself, D:\Orbel to
    // root/D, and other drives to root/drives/ with the letter in upper case.
    QTest::newRow("orbel on C") << "C:\\Orbel\\temp\\Setup.exe" << "r" << "/temp/Setup.exe";
    QTest::newRow("orbel on c lower case") << "c:/orbel/Update" << "r" << "/Update";
    QTest::newRow("orbel root itself") << "C:\\Orbel" << "r" << "";
    QTest::newRow("orbel on D") << "D:\\Orbel\\Diagnostic\\x.ini" << "r" << "/D/Diagnostic/x.ini";
    QTest::newRow("version file") << "C:\\Version.txt" << "r" << "/Version.txt";
    // OrbelX starts with "Orbel" but is a different folder, so it takes the drives/C form.
    QTest::newRow("prefix needs boundary") << "C:\\OrbelX\\a" << "r" << "/drives/C/OrbelX/a";
    QTest::newRow("other drive") << "e:\\Orbel\\vehicles" << "r" << "/drives/E/Orbel/vehicles";
    QTest::newRow("mount path drive") << "/media/usb\\Orbel\\vehicles" << "" << "/media/usb/Orbel/vehicles";
    QTest::newRow("relative") << "languages\\x.qm" << "" << "languages/x.qm";
}

void TestPlatform::winPath()
{
    QFETCH(QString, windows);
    QFETCH(QString, relativeToRoot);
    QFETCH(QString, expected);
    TempInstallRoot root;
    // Example: with a root of /tmp/r, "\ROOT\settings.dat" becomes "\tmp\r\settings.dat" and is
    // expected to map to "/tmp/r/settings.dat".
    windows.replace("ROOT", root.path().mid(1).replace('/', '\\'));
    expected.replace("ROOT", root.path());
    if (!relativeToRoot.isEmpty())
        expected.prepend(root.path());
    QCOMPARE(WinPath::toNative(windows), expected);
}

void TestPlatform::winPathOverrides()
{
    TempInstallRoot root;
    // A mapping set in code applies first. The mapping from ORBEL_PATHMAP then applies to
    // C:\Orbel, and its entry with no "=" does not stop the valid one.
    WinPath::setMapping("D:\\Orbel\\", "/mnt/d-orbel");
    QCOMPARE(WinPath::toNative("D:\\Orbel\\Diagnostic"), QString("/mnt/d-orbel/Diagnostic"));
    qputenv("ORBEL_PATHMAP", "C:\\Orbel=/opt/c-orbel;bad-entry");
    QCOMPARE(WinPath::toNative("C:\\Orbel\\temp"), QString("/opt/c-orbel/temp"));
    qunsetenv("ORBEL_PATHMAP");
    // After clearMappings and the unset, D:\Orbel falls back to root/D.
    WinPath::clearMappings();
    QCOMPARE(WinPath::toNative("D:\\Orbel\\Diagnostic"), root.path() + "/D/Diagnostic");
}

void TestPlatform::langId_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("id");
    // The expected ids are Windows LCIDs: 0x0804 for Chinese (PRC), including bare "zh"; 0x0404
    // for Taiwan; and 0x0409 for US English, which C and POSIX also give.
    QTest::newRow("zh_CN utf8") << "zh_CN.UTF-8" << 0x0804;
    QTest::newRow("zh bare") << "zh" << 0x0804;
    QTest::newRow("zh_TW") << "zh_TW.UTF-8" << 0x0404;
    QTest::newRow("en_US") << "en_US.UTF-8" << 0x0409;
    QTest::newRow("en_GB") << "en_GB" << 0x0809;
    // The encoding and the @modifier do not change the id.
    QTest::newRow("de_DE modifier") << "de_DE.UTF-8@euro" << 0x0407;
    QTest::newRow("ja") << "ja_JP.UTF-8" << 0x0411;
    QTest::newRow("pt_BR") << "pt_BR" << 0x0416;
    QTest::newRow("C") << "C" << 0x0409;
    QTest::newRow("POSIX") << "POSIX" << 0x0409;
}

void TestPlatform::langId()
{
    QFETCH(QString, locale);
    QFETCH(int, id);
    QCOMPARE(int(SystemLanguage::langIdOfLocaleName(locale)), id);
}

void TestPlatform::langIdOverride()
{
    // An override wins over the locale. Setting it to 0 clears it, so LC_ALL then decides.
    SystemLanguage::setOverride(0x0804);
    QCOMPARE(int(SystemLanguage::defaultLangId()), 0x0804);
    SystemLanguage::setOverride(0);
    qputenv("LC_ALL", "de_DE.UTF-8");
    QCOMPARE(int(SystemLanguage::defaultLangId()), 0x0407);
    qunsetenv("LC_ALL");
}

void TestPlatform::credentialStore()
{
    MemoryCredentialBackend memory;
    CredentialStore::setBackend(&memory);
    QVERIFY(!CredentialStore::exists("alice"));
    QCOMPARE(CredentialStore::write("alice", "s3cret"), CredentialBackend::Ok);
    QVERIFY(CredentialStore::exists("alice"));
    QVERIFY(!CredentialStore::exists("bob"));
    QString pw;
    QCOMPARE(CredentialStore::read("alice", &pw), CredentialBackend::Ok);
    QCOMPARE(pw, QString("s3cret"));
    QCOMPARE(CredentialStore::remove("alice"), CredentialBackend::Ok);
    QVERIFY(!CredentialStore::exists("alice"));
    // Removing an account that is already gone reports NotFound, not Ok.
    QCOMPARE(CredentialStore::remove("alice"), CredentialBackend::NotFound);
    // No account, no entry.
    QCOMPARE(CredentialStore::write("", "x"), CredentialBackend::Failed);
    // The refused write left the backend with no entries.
    QCOMPARE(memory.entryCount(), 0);
    CredentialStore::setBackend(nullptr);
}

void TestPlatform::credentialStoreUnavailable()
{
    MemoryCredentialBackend memory;
    memory.setAvailable(false);
    CredentialStore::setBackend(&memory);
    QCOMPARE(CredentialStore::write("alice", "pw"), CredentialBackend::Unavailable);
    // The first Unavailable raises a notice, and taking it clears the notice.
    QVERIFY(CredentialStore::takeUnavailableNotice());
    QCOMPARE(CredentialStore::write("alice", "pw"), CredentialBackend::Unavailable);
    QVERIFY(!CredentialStore::takeUnavailableNotice()); // told once
    CredentialStore::setBackend(nullptr);
}

void TestPlatform::keyringOnlyFromGuiThread()
{
    // The real keyring backend: another thread never reaches it, and that
    // raises no "keyring unreachable" notice.
    CredentialStore::setBackend(nullptr);
    // Takes any notice left by an earlier test, so the last check sees only what the worker
    // raises.
    CredentialStore::takeUnavailableNotice();
    CredentialBackend::Status read = CredentialBackend::Ok, write = CredentialBackend::Ok;
    // Both calls from the worker thread must return Unavailable without reaching the keyring.
    QThread* worker = QThread::create([&] {
        QString pw;
        read = CredentialStore::read("alice", &pw);
        write = CredentialStore::write("alice", "pw");
    });
    worker->start();
    // The 5000 ms bound makes a blocked keyring call fail the test instead of hanging it.
    QVERIFY(worker->wait(5000));
    delete worker;
    QCOMPARE(read, CredentialBackend::Unavailable);
    QCOMPARE(write, CredentialBackend::Unavailable);
    QVERIFY(!CredentialStore::takeUnavailableNotice());
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
