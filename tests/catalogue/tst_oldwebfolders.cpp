// The old web service's folders on the device storage: names matched to
// existing folders whatever their letter case, codes that would leave their
// folder name none, and the installed versions read there.
#include "oldweblanguage.h"
#include "oldwebfolders.h"
#include "oldwebmerge.h"
#include "fixedtext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Makes any missing parent folders, then writes the file with the given bytes, or leaves it empty.
// If the open fails, QVERIFY marks the running test failed and returns from this helper only, so
// the caller carries on.
void touch(const QString& path, const QByteArray& content = QByteArray())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

class TestOldWebFolders : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void diagFolders_data();
    void diagFolders();
    void installPath_data();
    void installPath();
    void publicVersion_data();
    void publicVersion();
    void noDrive();
    void language_data();
    void language();
    void upToDate_data();
    void upToDate();

private:
    // Each init() replaces this with a fresh temporary folder, and the old one is deleted with its
    // files, so every test starts from the same tree.
    QScopedPointer<QTemporaryDir> m_dir;
};

// Builds a drive tree whose spellings differ in case from the Windows-style names the tests pass
// in, so every lookup must match folders whatever their letter case.
void TestOldWebFolders::init()
{
    m_dir.reset(new QTemporaryDir);
    const QString d = m_dir->path();
    touch(d + "/hux/Vehicles/Bmw/V20.00/INI_EN");
    // The lower-case "v" and the V9.00 folder check two rules: a lookup still finds this folder,
    // and versions sort naturally, so 21.10 beats 20.00 and 9.00 ranks below both.
    touch(d + "/hux/Vehicles/Bmw/v21.10/INI_EN");
    touch(d + "/hux/Vehicles/Bmw/V9.00/INI_EN");
    // This folder has only a Chinese INI, so it counts for the "CN" suffix and is ignored for
    // "EN".
    touch(d + "/hux/Vehicles/Bmw/V30.00/INI_CN");
    // This is a plain file, so the highest-looking version is not taken unless it is a folder.
    touch(d + "/hux/Vehicles/Bmw/V40.00"); // a file, not a folder
    // publicVersion expects this "v 2.5" to come back as "V2.5", with the space dropped and the
    // letter upper-cased.
    touch(d + "/HelpDocs/configure/DOWNLOAD/DOWNLOAD.ini", "[Info]\nVersion=v 2.5\n");
    // Sits beside hux, not under it, so a code that climbs out of the vehicles folder would reach
    // it.
    touch(d + "/outside/V99.00/INI_EN");
}

void TestOldWebFolders::diagFolders_data()
{
    QTest::addColumn<QString>("vehicleFolder");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("version");
    // Under "EN", V21.10 wins over V20.00 and V9.00. It is reported with an upper-case V although
    // the folder is "v21.10".
    QTest::newRow("other case, natural order") << "HUX\\VEHICLES\\" << "BMW" << "EN" << "V21.10";
    QTest::newRow("language suffix") << "HUX\\VEHICLES\\" << "bmw" << "CN" << "V30.00";
    QTest::newRow("missing software") << "HUX\\VEHICLES\\" << "FORD" << "EN" << "";
    // The vehicles folder does not exist on this drive, so nothing is installed and the version is
    // empty.
    QTest::newRow("missing vehicles folder") << "TAVROZALT\\DIAGNOSE\\VEHICLES\\" << "BMW" << "EN" << "";
    // The rows from here on give codes that name no single folder under the vehicles folder,
    // including an empty one. Each must give an empty version rather than reach ../outside/V99.00.
    QTest::newRow("parent code") << "HUX\\VEHICLES\\" << ".." << "EN" << "";
    QTest::newRow("path code") << "HUX\\VEHICLES\\" << "..\\..\\outside" << "EN" << "";
    QTest::newRow("slash code") << "HUX\\VEHICLES\\" << "../../outside" << "EN" << "";
    QTest::newRow("empty code") << "HUX\\VEHICLES\\" << "" << "EN" << "";
}

void TestOldWebFolders::diagFolders()
{
    QFETCH(QString, vehicleFolder);
    QFETCH(QString, code);
    QFETCH(QString, suffix);
    QFETCH(QString, version);
    const OldWebFolders folders(m_dir->path(), vehicleFolder, suffix);
    QCOMPARE(folders.installedDiagVersion(code), version);
    // The folder is checked only when a version was found. It must come back in the spelling it
    // has on disk, not the upper-case spelling that was asked for.
    if (!version.isEmpty())
        QCOMPARE(folders.deviceSoftDir(code), m_dir->path() + "/hux/Vehicles/Bmw");
}

void TestOldWebFolders::installPath_data()
{
    QTest::addColumn<QString>("vehicleFolder");
    QTest::addColumn<QString>("code");
    // A null QString means no path is expected at all. QString::isNull tells it apart from an
    // empty path below the drive.
    QTest::addColumn<QString>("path"); // below the drive; null: none
    QTest::newRow("existing, other case") << "HUX\\VEHICLES\\" << "BMW" << "hux/Vehicles/Bmw";
    // Parts that already exist keep their disk spelling, here hux/Vehicles. The new part is added
    // as the code spells it.
    QTest::newRow("new software, existing vehicles folder") << "HUX\\VEHICLES\\" << "MKFORD" << "hux/Vehicles/MKFORD";
    // When nothing exists yet, the given folder is used as written, with its backslashes turned
    // into slashes.
    QTest::newRow("nothing there yet") << "TAVROZALT\\DIAGNOSE\\VEHICLES\\" << "MKBMW"
                                       << "TAVROZALT/DIAGNOSE/VEHICLES/MKBMW";
    QTest::newRow("code leaving its folder") << "HUX\\VEHICLES\\" << "../outside" << QString();
    QTest::newRow("code with a separator") << "HUX\\VEHICLES\\" << "a\\b" << QString();
    QTest::newRow("no vehicles folder") << "" << "BMW" << QString();
    QTest::newRow("no code") << "HUX\\VEHICLES\\" << "" << QString();
}

void TestOldWebFolders::installPath()
{
    QFETCH(QString, vehicleFolder);
    QFETCH(QString, code);
    QFETCH(QString, path);
    const OldWebFolders folders(m_dir->path(), vehicleFolder, "EN");
    const QString got = folders.deviceSoftPath(code);
    if (path.isNull())
        QCOMPARE(got, QString());
    else
        QCOMPARE(got, QDir(m_dir->path()).filePath(path));
    // With a null drive, every row must give a null path, the existing cases included.
    QCOMPARE(OldWebFolders(QString(), vehicleFolder, "EN").deviceSoftPath(code), QString());
}

void TestOldWebFolders::publicVersion_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("version");
    // "HELPDOCS" finds the HelpDocs folder, and the version is read from the DOWNLOAD.ini that
    // init() wrote.
    QTest::newRow("other case") << "HELPDOCS" << "V2.5";
    QTest::newRow("missing") << "Diagnostic" << "";
    // Even though HelpDocs exists, a code that leaves the drive root gives no version.
    QTest::newRow("unsafe") << "../HelpDocs" << "";
    QTest::newRow("empty") << "" << "";
}

void TestOldWebFolders::publicVersion()
{
    QFETCH(QString, code);
    QFETCH(QString, version);
    QCOMPARE(OldWebFolders(m_dir->path(), "HUX\\VEHICLES\\", "EN").installedVersion(code), version);
}

void TestOldWebFolders::noDrive()
{
    const OldWebFolders folders(QString(), "HUX\\VEHICLES\\", "EN");
    QCOMPARE(folders.installedDiagVersion("BMW"), QString());
    QCOMPARE(folders.installedVersion("HelpDocs"), QString());
    QCOMPARE(folders.vehiclesDir(), QString());
    // A drive with a null vehicles folder also gives no vehiclesDir.
    QCOMPARE(OldWebFolders(m_dir->path(), QString(), "EN").vehiclesDir(), QString());
}

void TestOldWebFolders::language_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("suffix");
    // Each row gives the stored setting, then the expected numeric id, list code, display name and
    // INI suffix.
    QTest::newRow("1002") << "1002" << 1002 << "1" << "Chinese(Simplified)" << "CN";
    QTest::newRow("1001") << "1001" << 1001 << "2" << "English" << "EN";
    QTest::newRow("1003") << "1003" << 1003 << "3" << "Chinese(Traditional)" << "HK";
    QTest::newRow("4") << "4" << 4 << "4" << "German" << "DE";
    QTest::newRow("15") << "15" << 15 << "15" << "Hungarian" << "HU";
    // The setting "13" gives the same English values as a missing setting, with id 1001 and suffix
    // "EN".
    QTest::newRow("13 outside") << "13" << 1001 << "2" << "English" << "EN";
    QTest::newRow("none") << QString() << 1001 << "2" << "English" << "EN";
}

void TestOldWebFolders::language()
{
    QFETCH(QString, setting);
    const OldWebLanguage l = OldWebLanguage::ofSetting(setting);
    // QTEST compares each field with the data column of the same name.
    QTEST(l.id, "id");
    QTEST(l.listCode, "code");
    QTEST(l.name, "name");
    QTEST(l.iniSuffix, "suffix");
}

void TestOldWebFolders::upToDate_data()
{
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("upToDate");
    // The installed version always carries a V. The offer may carry none, an upper-case V or a
    // lower-case v, and the result must not depend on which.
    QTest::newRow("same") << "V21.10" << "21.10" << true;
    QTest::newRow("newer offer") << "V21.10" << "21.20" << false;
    QTest::newRow("V already there") << "V21.10" << "V21.10" << true;
    QTest::newRow("lower-case v offered") << "V21.10" << "v21.20" << false;
    // This is a natural comparison: 9.00 is below 10.00, so the item needs the upgrade. A
    // character-by-character comparison would say the opposite.
    QTest::newRow("natural order") << "V9.00" << "10.00" << false;
    // An installed version above the offer still counts as up to date.
    QTest::newRow("installed newer") << "V10.00" << "9.50" << true;
    QTest::newRow("nothing installed") << "" << "1.0" << false;
}

void TestOldWebFolders::upToDate()
{
    QFETCH(QString, installed);
    QFETCH(QString, offered);
    SoftItem item;
    // SoftItem holds fixed-size text fields, so values go in through FixedText::set rather than by
    // assignment.
    FixedText::set(item.installedVersion, installed);
    FixedText::set(item.upgradeVersion, offered);
    QTEST(OldWebMerge::isUpToDate(item), "upToDate");
}

// QTEST_GUILESS_MAIN runs without a widget application, since no test here creates widgets.
QTEST_GUILESS_MAIN(TestOldWebFolders)
#include "tst_oldwebfolders.moc"
