/*
 * Tests CUserSettings, the record of the user's login state and service sites, against a
 * TempInstallRoot and the in-memory keyring m_keyring. initTestCase points the default rows at an
 * empty list and CredentialStore at m_keyring, and cleanupTestCase undoes both so that no pointer
 * to the test object outlives it. Each test builds its own root, whose folder holds settings.dat.
 * A record loads when it is constructed and writes with save(). The helper store() writes one raw
 * value before a record loads, and stored() reads one back after a save.
 */
#include "storedsettings.h"
#include "builtins.h"
#include "credentialstore.h"
#include "cusersettings.h"
#include "qrxsettings.h"
#include "qrxsettings_p.h"

#include "memorycredentialbackend.h"
#include "tempinstallroot.h"

#include <QtTest>

using StoredSettings::stored;

namespace {
// With this as the default rows source, a key absent from the store takes the value CUserSettings
// sets itself, which emptyStore checks against Builtins.
QList<QRXSettingsPrivate::Row> noRows() { return {}; }

// A QVERIFY that fails here returns only from this helper; QtTest still marks the calling test
// failed, but the caller runs on.
void store(const QString& key, const QString& value)
{
    QRXSettings s;
    QVERIFY(s.OpenSettingFile());
    QVERIFY(s.SetCustomValue(key, value));
}

} // namespace

class TestCUserSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void emptyStore();
    void roundTrip();
    void passwordOnlyInKeyring();
    void untickedSaveDeletesEntry();
    void keyringUnavailable();
    void unreadKeyringIsNotCleared();
    void sites_data();
    void sites();
    void storeCannotBeOpened();

private:
    // The one backend for every test; a test that turns it off must turn it back on before any
    // check that could return early.
    MemoryCredentialBackend m_keyring;
};

void TestCUserSettings::initTestCase()
{
    QRXSettingsPrivate::SetDefaultRowsSource(&noRows);
    CredentialStore::setBackend(&m_keyring);
}

void TestCUserSettings::cleanupTestCase()
{
    CredentialStore::setBackend(nullptr);
    QRXSettingsPrivate::SetDefaultRowsSource(nullptr);
}

void TestCUserSettings::emptyStore()
{
    TempInstallRoot root;
    CUserSettings rec;
    QVERIFY(rec.userName.isEmpty() && rec.password.isEmpty() && rec.serialNo.isEmpty());
    QVERIFY(rec.cc.isEmpty() && rec.email.isEmpty() && rec.token.isEmpty());
    QCOMPARE(rec.serverSystemTime, qint64(0));
    QCOMPARE(rec.productSite, QString(Builtins::DefaultProductSite));
    QCOMPARE(rec.userCenterSite, QString(Builtins::DefaultUserCenterSite));
    QCOMPARE(rec.downloadSite, QString(Builtins::DefaultDownloadSite));
    QCOMPARE(rec.productPort, 80);
    QCOMPARE(rec.userCenterPort, 80);
    QCOMPARE(rec.downloadPort, 80);
    // Product and user-centre sites carry a scheme by default, and the download site is a bare
    // host.
    QVERIFY(rec.productSite.startsWith("http://"));
    QVERIFY(rec.userCenterSite.startsWith("http://"));
    QVERIFY(!rec.downloadSite.contains("://"));
}

void TestCUserSettings::roundTrip()
{
    TempInstallRoot root;
    {
        CUserSettings rec;
        rec.userName = QString::fromUtf8("张三");
        rec.serialNo = "980012345678";
        rec.cc = "CC10001";
        rec.email = "zs@example.com";
        rec.token = "tok-'\"-1";
        rec.serverSystemTime = 1765700000123LL; // milliseconds, beyond 32 bits
        QVERIFY(rec.save());
    }
    CUserSettings back;
    QCOMPARE(back.userName, QString::fromUtf8("张三"));
    QCOMPARE(back.serialNo, QString("980012345678"));
    QCOMPARE(back.cc, QString("CC10001"));
    QCOMPARE(back.email, QString("zs@example.com"));
    QCOMPARE(back.token, QString("tok-'\"-1"));
    // The 64-bit millisecond value survives a save and a load.
    QCOMPARE(back.serverSystemTime, 1765700000123LL);
    QVERIFY(back.save());
    // Written as the decimal text of the milliseconds.
    QCOMPARE(stored("OrbelUserServerSystemTime"), QString("1765700000123"));
    // Sites are read, never written.
    QCOMPARE(stored("OrbelProductSite"), QString());
}

void TestCUserSettings::passwordOnlyInKeyring()
{
    TempInstallRoot root;
    CUserSettings rec;
    rec.userName = "alice";
    rec.password = "pa55word";
    QVERIFY(rec.save());
    // The password key of the store stays empty, and the password goes to the keyring under the
    // user name.
    QCOMPARE(stored("OrbelUserPassword"), QString());
    QVERIFY(CredentialStore::exists("alice"));

    // The raw bytes of settings.dat are searched, so the password must not appear as plain text
    // under any key.
    QFile f(root.filePath("settings.dat"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(!f.readAll().contains("pa55word"));

    CUserSettings back;
    QCOMPARE(back.password, QString("pa55word"));
}

void TestCUserSettings::untickedSaveDeletesEntry()
{
    TempInstallRoot root;
    QCOMPARE(CredentialStore::write("bob", "old"), CredentialBackend::Ok);
    CUserSettings rec;
    rec.userName = "bob";
    // An empty password on save removes the keyring entry written just above.
    rec.password.clear(); // "remember me" unticked
    QVERIFY(rec.save());
    QVERIFY(!CredentialStore::exists("bob"));
    CUserSettings back;
    QVERIFY(back.password.isEmpty());
}

void TestCUserSettings::keyringUnavailable()
{
    TempInstallRoot root;
    m_keyring.setAvailable(false);
    CUserSettings rec;
    rec.userName = "carol";
    rec.password = "pw";
    const bool saved = rec.save();
    // Read before the keyring is turned back on; save() keeps its report of the keyring in
    // credentialStatus.
    const CredentialBackend::Status status = rec.credentialStatus;
    // Restored before the checks, since a failing QVERIFY would return and leave the keyring off
    // for the later tests.
    m_keyring.setAvailable(true);
    QVERIFY(saved); // the login state is kept; only the password is not
    QCOMPARE(status, CredentialBackend::Unavailable);
    QCOMPARE(stored("OrbelUserName"), QString("carol"));
    QCOMPARE(stored("OrbelUserPassword"), QString());
}

void TestCUserSettings::unreadKeyringIsNotCleared()
{
    TempInstallRoot root;
    QCOMPARE(CredentialStore::write("dave", "kept"), CredentialBackend::Ok);
    store("OrbelUserName", "dave");
    m_keyring.setAvailable(false);
    // Loaded while the keyring is off, so the password comes back empty although the entry exists;
    // the save below must not take that as "remember me" unticked and delete "kept".
    CUserSettings rec; // loads without reaching the keyring
    m_keyring.setAvailable(true);
    QVERIFY(rec.password.isEmpty());
    rec.serialNo = "980012345678";
    QVERIFY(rec.save());
    QString pw;
    QCOMPARE(CredentialStore::read("dave", &pw), CredentialBackend::Ok);
    QCOMPARE(pw, QString("kept"));
    QCOMPARE(stored("OrbelUserSN"), QString("980012345678"));
}

void TestCUserSettings::sites_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("site");
    QTest::addColumn<int>("port");

    QTest::newRow("user centre host:8080") << "OrbelUserCenterSite" << "uc.example.net:8080" << "http://uc.example.net" << 8080;
    QTest::newRow("product scheme no port") << "OrbelProductSite" << "http://pd.example.net" << "http://pd.example.net" << 80;
    QTest::newRow("product scheme, port, path") << "OrbelProductSite" << "http://127.0.0.1:5080" << "http://127.0.0.1" << 5080;
    QTest::newRow("download host:81") << "OrbelDownloadSite" << "dl.example.net:81" << "dl.example.net" << 81;
    QTest::newRow("capital scheme kept") << "OrbelProductSite" << "HTTP://pd.example.net" << "HTTP://pd.example.net" << 80;
    // A port is taken only when digits run from the colon to the end: "uc.example.net:" and
    // "pd.example.net:90/svc" are kept whole with port 80.
    QTest::newRow("colon without number") << "OrbelUserCenterSite" << "uc.example.net:" << "http://uc.example.net:" << 80;
    QTest::newRow("path after port is no port") << "OrbelProductSite" << "pd.example.net:90/svc" << "http://pd.example.net:90/svc" << 80;
    QTest::newRow("download plain host") << "OrbelDownloadSite" << "dl.example.net" << "dl.example.net" << 80;
}

void TestCUserSettings::sites()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, site);
    QFETCH(int, port);
    TempInstallRoot root;
    store(key, value);
    CUserSettings rec;
    // Each row sets one key, and only the matching pair of fields is compared; the last branch
    // covers the download site.
    if (key == "OrbelProductSite") {
        QCOMPARE(rec.productSite, site);
        QCOMPARE(rec.productPort, port);
    } else if (key == "OrbelUserCenterSite") {
        QCOMPARE(rec.userCenterSite, site);
        QCOMPARE(rec.userCenterPort, port);
    } else {
        QCOMPARE(rec.downloadSite, site);
        QCOMPARE(rec.downloadPort, port);
    }
}

void TestCUserSettings::storeCannotBeOpened()
{
    TempInstallRoot root;
    // Points the install root at a folder that does not exist, so the store cannot be opened.
    qputenv("ORBEL_ROOT", QFile::encodeName(root.filePath("missing")));
    CUserSettings rec;
    QVERIFY(rec.productSite.isEmpty()); // nothing loaded
    rec.userName = "x";
    // A failed load leaves the fields as they were, so the "x" set before it survives.
    QVERIFY(!rec.load());
    QCOMPARE(rec.userName, QString("x"));
    QVERIFY(!rec.save());
}

QTEST_GUILESS_MAIN(TestCUserSettings)
#include "tst_cusersettings.moc"
