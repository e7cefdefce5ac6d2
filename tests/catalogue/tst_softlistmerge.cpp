// The merge of offers with the device storage and the profile, installed
// version discovery, and the device folders of each device kind.
#include "catalogue_fixture.h"

#include "devicefolders.h"
#include "installroot.h"
#include "parallelindexes.h"
#include "recordlistorder.h"
#include "softlistmerge.h"
#include "tempinstallroot.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace Fixture;

// Checks how DeviceFolders builds device paths and finds installed versions, how SoftListMerge
// builds its four lists from offers, storage and profile, and the list-order helpers and
// BackgroundIndexes the merge relies on.
class TestSoftListMerge : public QObject
{
    Q_OBJECT
private slots:
    void deviceSoftDir_data();
    void deviceSoftDir();
    void vehiclesDir_data();
    void vehiclesDir();
    void installedDiagVersion_data();
    void installedDiagVersion();
    void installedPublicVersion_data();
    void installedPublicVersion();
    void codesAndSuffixes();
    void merge_data();
    void merge();
    void mergeKeepsUnreadableProfile();
    void mergeMatchesReference();
    void lookupsAgreeWithFileSystem();
    void everyIndexOnce_data();
    void everyIndexOnce();
    void sortIsStableByUpperCaseName();
    void recordListOrderAsStdAlgorithms();
};

void TestSoftListMerge::deviceSoftDir_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<int>("area");
    QTest::addColumn<QString>("pkg");
    QTest::addColumn<QString>("serial");
    // A path relative to the temporary drive; create builds it, and expected gives the path
    // deviceSoftDir must return.
    QTest::addColumn<QString>("create");   // folder made on the drive ("" none)
    QTest::addColumn<QString>("expected"); // below the drive, "" for none
    // The install root's last folder name is "Orbel" in this test.
    QTest::newRow("kind 1, area 3") << 1 << 1 << 3 << "ABC" << "" << "Orbel/Diagnostic/Vehicles/USA/ABC"
                                   << "Orbel/Diagnostic/Vehicles/USA/ABC";
    QTest::newRow("kind 1, area 5") << 1 << 2 << 5 << "ABC" << "" << "Orbel/Diagnostic/Vehicles/Common/ABC"
                                   << "Orbel/Diagnostic/Vehicles/Common/ABC";
    QTest::newRow("kind 1, area 9: no area folder") << 1 << 2 << 9 << "ABC" << "" << "Orbel/Diagnostic/Vehicles/ABC"
                                                   << "Orbel/Diagnostic/Vehicles/ABC";
    // Kind 2 places software under cnostrel and the device serial.
    QTest::newRow("kind 2") << 2 << 1 << 3 << "ABC" << "98051" << "cnostrel/98051/Diagnostic/Vehicles/ABC"
                           << "cnostrel/98051/Diagnostic/Vehicles/ABC";
    QTest::newRow("kind 3") << 3 << 3 << 1 << "ABC" << "" << "HUX/VORNDALE/Vehicles/ABC" << "HUX/VORNDALE/Vehicles/ABC";
    // Kind 4 prefixes MK to the package id, so a package ABC is found in a folder named MKABC.
    QTest::newRow("kind 4: MK prefix") << 4 << 1 << 1 << "ABC" << "" << "HUX/Vehicles/MKABC" << "HUX/Vehicles/MKABC";
    // For kind 3 the area adds no folder, so a path with USA in it is not the one looked for and
    // nothing is returned.
    QTest::newRow("kind 3 ignores area") << 3 << 1 << 3 << "ABC" << "" << "HUX/VORNDALE/Vehicles/USA/ABC" << "";
    // Only an existing package folder is returned; a missing folder gives an empty string.
    QTest::newRow("missing package folder") << 3 << 1 << 1 << "ABC" << "" << "HUX/VORNDALE/Vehicles" << "";
    QTest::newRow("missing base folder") << 4 << 1 << 1 << "ABC" << "" << "" << "";
    // Vehicle types 0 and 4 are refused even though the folder exists, while other rows accept 1
    // to 3; the area 0 row and the kind 0 and kind 5 rows are refused the same way.
    QTest::newRow("vehicle type 0") << 3 << 0 << 1 << "ABC" << "" << "HUX/VORNDALE/Vehicles/ABC" << "";
    QTest::newRow("vehicle type 4") << 3 << 4 << 1 << "ABC" << "" << "HUX/VORNDALE/Vehicles/ABC" << "";
    QTest::newRow("area 0") << 3 << 1 << 0 << "ABC" << "" << "HUX/VORNDALE/Vehicles/ABC" << "";
    QTest::newRow("empty package id") << 3 << 1 << 1 << "" << "" << "HUX/VORNDALE/Vehicles" << "";
    QTest::newRow("kind 0") << 0 << 1 << 1 << "ABC" << "" << "HUX/VORNDALE/Vehicles/ABC" << "";
    QTest::newRow("kind 5") << 5 << 1 << 1 << "ABC" << "" << "HUX/VORNDALE/Vehicles/ABC" << "";
    // Names from the server never move the path.
    QTest::newRow("package id ..") << 3 << 1 << 1 << ".." << "" << "HUX/VORNDALE/Vehicles" << "";
    QTest::newRow("package id with separator") << 3 << 1 << 1 << "../../HUX" << "" << "HUX/VORNDALE/Vehicles/ABC"
                                              << "";
    QTest::newRow("package id with backslash") << 3 << 1 << 1 << "x\\..\\ABC" << "" << "HUX/VORNDALE/Vehicles/ABC"
                                              << "";
    // "../98051" would leave cnostrel for a folder the test creates next to it, so a serial with a
    // separator must give nothing.
    QTest::newRow("serial with separator") << 2 << 1 << 1 << "ABC" << "../98051" << "98051/Diagnostic/Vehicles/ABC"
                                          << "";
    // A serial of ".." would turn cnostrel/.. into the drive itself, where the test makes
    // Diagnostic/Vehicles/ABC; it is refused.
    QTest::newRow("serial ..") << 2 << 1 << 1 << "ABC" << ".." << "Diagnostic/Vehicles/ABC" << "";
}

void TestSoftListMerge::deviceSoftDir()
{
    QFETCH(int, kind);
    QFETCH(int, vehicleType);
    QFETCH(int, area);
    QFETCH(QString, pkg);
    QFETCH(QString, serial);
    QFETCH(QString, create);
    QFETCH(QString, expected);

    QTemporaryDir usb;
    QTemporaryDir rootParent;
    // The root folder is never created; kind 1 paths on the drive only take its last name, Orbel.
    const QString root = rootParent.filePath("Orbel");
    if (!create.isEmpty())
        QVERIFY(QDir().mkpath(usb.filePath(create)));
    QVERIFY(QDir().mkpath(usb.filePath("cnostrel"))); // so "cnostrel/.." would resolve
    const DeviceFolders folders(usb.path(), kind, serial, root);
    // An expected "" stands for a null QString, the value deviceSoftDir returns when nothing is
    // found.
    QCOMPARE(folders.deviceSoftDir(vehicleType, area, pkg), expected.isEmpty() ? QString() : usb.filePath(expected));

    // Without a USB disk nothing is found.
    QCOMPARE(DeviceFolders(QString(), kind, serial, root).deviceSoftDir(vehicleType, area, pkg), QString());
}

void TestSoftListMerge::vehiclesDir_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("create");
    QTest::addColumn<QString>("expected");
    // Kind 1 has no vehicles folder on the drive, even when Orbel/Diagnostic/Vehicles exists
    // there.
    QTest::newRow("kind 1 has none") << 1 << "" << "Orbel/Diagnostic/Vehicles" << "";
    QTest::newRow("kind 2") << 2 << "98051" << "cnostrel/98051/Diagnostic/Vehicles"
                           << "cnostrel/98051/Diagnostic/Vehicles";
    QTest::newRow("kind 3") << 3 << "" << "HUX/VORNDALE/Vehicles" << "HUX/VORNDALE/Vehicles";
    QTest::newRow("kind 4") << 4 << "" << "HUX/Vehicles" << "HUX/Vehicles";
    QTest::newRow("missing") << 4 << "" << "HUX" << "";
    QTest::newRow("unsafe serial") << 2 << ".." << "cnostrel/Diagnostic/Vehicles" << "";
}

void TestSoftListMerge::vehiclesDir()
{
    QFETCH(int, kind);
    QFETCH(QString, serial);
    QFETCH(QString, create);
    QFETCH(QString, expected);
    QTemporaryDir usb;
    QVERIFY(QDir().mkpath(usb.filePath(create)));
    // The drive path ends in a separator, while the expected path has a single one, so the
    // separator must not be doubled.
    const DeviceFolders folders(usb.path() + "/", kind, serial, "/srv/Orbel");
    QCOMPARE(folders.vehiclesDir(), expected.isEmpty() ? QString() : usb.filePath(expected));
}

void TestSoftListMerge::installedDiagVersion_data()
{
    QTest::addColumn<QStringList>("versions"); // "name" or "name:suffix" (suffix "-" for a bare folder)
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("expected");
    // V3.00 has only a CN file, so for language 1001 (EN) the highest match is V2.00, and the
    // lower-case v is returned upper-cased.
    QTest::newRow("highest with language file") << QStringList{ "V1.00", "v2.00", "V3.00:CN" } << 1001 << "V2.00";
    // Versions compare by number, not as text: V10.00 ranks above V9.00.
    QTest::newRow("V10 above V9") << QStringList{ "V9.00", "V10.00" } << 1001 << "V10.00";
    QTest::newRow("other language") << QStringList{ "V1.00:CN", "V2.00:CN" } << 1002 << "V2.00";
    // A version folder without a language file never counts.
    QTest::newRow("no language file") << QStringList{ "V1.00:-" } << 1001 << "";
    // Only names starting with V followed by a version count; X9.00 and Download are skipped.
    QTest::newRow("not a version folder") << QStringList{ "X9.00", "Download" } << 1001 << "";
    // 777 has no language suffix, so only the version with a bare INI_ file qualifies and V5.00
    // with EN does not.
    QTest::newRow("unknown language: INI_ alone") << QStringList{ "V4.00:", "V5.00:EN" } << 777 << "V4.00";
    QTest::newRow("no versions") << QStringList{} << 1001 << "";
}

void TestSoftListMerge::installedDiagVersion()
{
    QFETCH(QStringList, versions);
    QFETCH(int, lang);
    QFETCH(QString, expected);
    QTemporaryDir usb;
    const QString soft = usb.filePath("HUX/VORNDALE/Vehicles/BENZ");
    QVERIFY(QDir().mkpath(soft));
    for (const QString& v : versions) {
        const QStringList parts = v.split(':');
        // An entry without a colon gets an EN file; an empty part after the colon, as in "V4.00:",
        // stays an empty but non-null string, unlike "-".
        QString suffix = parts.size() > 1 ? parts.at(1) : QStringLiteral("EN");
        if (suffix == "-")
            suffix = QString(); // a bare folder
        QVERIFY(makeVersion(soft, parts.at(0), suffix));
    }
    // A file named like a version folder does not count.
    QVERIFY(makeFile(soft + "/V99.00"));
    const DeviceFolders folders(usb.path(), 3, QString(), "/srv/Orbel");
    // Vehicle type 1 and area 1 are in range; kind 3 ignores the area anyway.
    QCOMPARE(folders.installedDiagVersion(1, 1, "BENZ", lang), expected);
}

void TestSoftListMerge::installedPublicVersion_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("folder"); // where DOWNLOAD.ini lies; "ROOT/..." below the install root
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("expected");
    // The DOWNLOAD.ini value is returned with a lower-case v raised to V and the space removed: "v
    // 1.2" gives V1.2.
    QTest::newRow("lower-case v and a space") << 3 << "TOOLS/Configure/Download" << "v 1.2" << "V1.2";
    // A value without a leading V gets one: "2.0.1" gives V2.0.1.
    QTest::newRow("V added") << 4 << "TOOLS/Configure/Download" << "2.0.1" << "V2.0.1";
    QTest::newRow("comma kept") << 3 << "TOOLS/Configure/Download" << "V1,5" << "V1,5";
    // Kind 2 keeps public software on the drive under cnostrel/newestDownload/Mirun.
    QTest::newRow("kind 2") << 2 << "cnostrel/newestDownload/Mirun/TOOLS/Configure/Download" << "V3" << "V3";
    // Kind 1 reads public software from the install root, not the drive.
    QTest::newRow("kind 1: below the install root") << 1 << "ROOT/TOOLS/Configure/Download" << "V4" << "V4";
    QTest::newRow("kind 0") << 0 << "TOOLS/Configure/Download" << "V1" << "";
    QTest::newRow("empty value") << 3 << "TOOLS/Configure/Download" << "" << "";
}

void TestSoftListMerge::installedPublicVersion()
{
    QFETCH(int, kind);
    QFETCH(QString, folder);
    QFETCH(QString, content);
    QFETCH(QString, expected);
    QTemporaryDir usb;
    QTemporaryDir root;
    // "ROOT/" is five characters, so mid(5) leaves the part below the install root.
    const QString dir = folder.startsWith("ROOT/") ? root.filePath(folder.mid(5)) : usb.filePath(folder);
    QVERIFY(makeDownloadIni(dir, content));
    const DeviceFolders folders(usb.path(), kind, "98051", root.path());
    QCOMPARE(folders.installedVersion("TOOLS"), expected);
    // Another package id, an empty one and ".." give nothing; so does a missing drive, even for
    // kind 1, whose file lies below the install root.
    QCOMPARE(folders.installedVersion("OTHER"), QString());
    QCOMPARE(folders.installedVersion(""), QString());
    QCOMPARE(folders.installedVersion(".."), QString());
    QCOMPARE(DeviceFolders(QString(), kind, "98051", root.path()).installedVersion("TOOLS"), QString());
}

void TestSoftListMerge::codesAndSuffixes()
{
    // Language codes map to file suffixes; code 0 gives an empty suffix.
    QCOMPARE(DeviceFolders::langFileSuffix(1001), QStringLiteral("EN"));
    QCOMPARE(DeviceFolders::langFileSuffix(1002), QStringLiteral("CN"));
    QCOMPARE(DeviceFolders::langFileSuffix(221), QStringLiteral("HK"));
    QCOMPARE(DeviceFolders::langFileSuffix(20), QStringLiteral("CS"));
    QCOMPARE(DeviceFolders::langFileSuffix(0), QString());
    // leadingNumber skips leading spaces, accepts a sign, stops at the first non-digit, gives 0
    // when no digit comes first and clamps overflow to INT_MAX.
    QCOMPARE(DeviceFolders::leadingNumber("3"), 3);
    QCOMPARE(DeviceFolders::leadingNumber(" 12abc"), 12);
    QCOMPARE(DeviceFolders::leadingNumber("-2"), -2);
    QCOMPARE(DeviceFolders::leadingNumber("abc"), 0);
    QCOMPARE(DeviceFolders::leadingNumber(""), 0);
    QCOMPARE(DeviceFolders::leadingNumber("99999999999999"), INT_MAX);
}

// Offers: "P|id|name|pkg|version[|lang]" or "D|id|name|pkg|version[|lang]";
// installed: "D|pkg|version|suffix" or "P|pkg|DOWNLOAD.ini version";
// profile: "id|type|name|select", or "<missing>".
// Expected rows: "name:installed>upgrade" (upgradable), "name:installed"
// (updated, history), "name:select:currentVersion" (profile).
void TestSoftListMerge::merge_data()
{
    QTest::addColumn<QStringList>("offers");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("profile");
    QTest::addColumn<bool>("usb");
    QTest::addColumn<QStringList>("upgradable");
    QTest::addColumn<QStringList>("updated");
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QStringList>("profileOut");
    // Value merge returns: -2 where no profile file is written, -1 for an unreadable one (see
    // mergeKeepsUnreadableProfile), otherwise the number of profile entries read, such as 3 for
    // three stored entries.
    QTest::addColumn<int>("profileRead");

    QTest::newRow("nothing offered") << QStringList{} << QStringList{} << QStringList{ "<missing>" } << true
                                     << QStringList{} << QStringList{} << QStringList{} << QStringList{} << -2;
    // "v 1.2" normalises to V1.2, equal to the offer, so Alpha is only in updated; public software
    // never enters history or the profile.
    QTest::newRow("public v 1.2 is up to date with V1.2")
        << QStringList{ "P|1|Alpha|ALPHA|V1.2" } << QStringList{ "P|ALPHA|v 1.2" } << QStringList{ "<missing>" } << true
        << QStringList{} << QStringList{ "Alpha:V1.2" } << QStringList{} << QStringList{} << -2;
    // An installed version below the offer is both upgradable and updated, and the new profile
    // entry is ticked (select 1) with V9.00 as its current version.
    QTest::newRow("installed V9.00, offered V10.00: upgradable")
        << QStringList{ "D|7|Benz|BENZ|V10.00" } << QStringList{ "D|BENZ|V9.00|EN" } << QStringList{ "<missing>" }
        << true << QStringList{ "Benz:V9.00>V10.00" } << QStringList{ "Benz:V9.00" } << QStringList{ "Benz:V9.00" }
        << QStringList{ "Benz:1:V9.00" } << -2;
    QTest::newRow("installed V10.00, offered V9.00: up to date")
        << QStringList{ "D|7|Benz|BENZ|V9.00" } << QStringList{ "D|BENZ|V10.00|EN" } << QStringList{ "<missing>" }
        << true << QStringList{} << QStringList{ "Benz:V10.00" } << QStringList{ "Benz:V10.00" }
        << QStringList{ "Benz:1:V10.00" } << -2;
    QTest::newRow("equal versions: up to date")
        << QStringList{ "D|7|Benz|BENZ|V2.00" } << QStringList{ "D|BENZ|v2.00|EN" } << QStringList{ "<missing>" }
        << true << QStringList{} << QStringList{ "Benz:V2.00" } << QStringList{ "Benz:V2.00" }
        << QStringList{ "Benz:1:V2.00" } << -2;
    // Language 1001 looks for EN files, so V3.00 with only CN is passed over and V2.00 counts as
    // installed.
    QTest::newRow("highest version with the language file")
        << QStringList{ "D|7|Benz|BENZ|V3.00" } << QStringList{ "D|BENZ|V1.00|EN", "D|BENZ|v2.00|EN", "D|BENZ|V3.00|CN" }
        << QStringList{ "<missing>" } << true << QStringList{ "Benz:V2.00>V3.00" } << QStringList{ "Benz:V2.00" }
        << QStringList{ "Benz:V2.00" } << QStringList{ "Benz:1:V2.00" } << -2;
    // Without a version in the offer's language the software counts as not installed: upgradable
    // with an empty installed version, and absent from updated.
    QTest::newRow("other language installed: not installed")
        << QStringList{ "D|7|Benz|BENZ|V2.00|1001" } << QStringList{ "D|BENZ|V1.00|CN" } << QStringList{ "<missing>" }
        << true << QStringList{ "Benz:>V2.00" } << QStringList{} << QStringList{ "Benz:" } << QStringList{ "Benz:1:" }
        << -2;
    // Without a drive nothing is found installed, so every offer is upgradable; the public one
    // comes first.
    QTest::newRow("no USB disk")
        << QStringList{ "D|7|Benz|BENZ|V10.00", "P|1|Alpha|ALPHA|V1.2" }
        << QStringList{ "D|BENZ|V9.00|EN", "P|ALPHA|V1.2" } << QStringList{ "<missing>" } << false
        << QStringList{ "Alpha:>V1.2", "Benz:>V10.00" } << QStringList{} << QStringList{ "Benz:" }
        << QStringList{ "Benz:1:" } << -2;
    // Public offers come first, each group sorted by upper-cased name; the entry with id 0 and no
    // package appears only in upgradable.
    QTest::newRow("public first, names in upper-case order")
        << QStringList{ "D|1|beta|B|V1", "D|2|Alpha|A|V1", "P|3|Zed|Z|V1", "P|0|Tavro mirun app||V2.0" }
        << QStringList{} << QStringList{ "<missing>" } << true
        << QStringList{ "Tavro mirun app:>V2.0", "Zed:>V1", "Alpha:>V1", "beta:>V1" } << QStringList{}
        << QStringList{ "Alpha:", "beta:" } << QStringList{ "Alpha:1:", "beta:1:" } << -2;
    QTest::newRow("updated: public first")
        << QStringList{ "D|7|Benz|BENZ|V10.00", "P|1|Zulu|ZULU|V1.2" }
        << QStringList{ "D|BENZ|V9.00|EN", "P|ZULU|v1.2" } << QStringList{ "<missing>" } << true
        << QStringList{ "Benz:V9.00>V10.00" } << QStringList{ "Zulu:V1.2", "Benz:V9.00" }
        << QStringList{ "Benz:V9.00" } << QStringList{ "Benz:1:V9.00" } << -2;
    // Benz keeps its stored tick 0, the type-2 Pub entry leaves, Gone (not offered) stays, and
    // Audi is appended ticked.
    QTest::newRow("profile ticks survive, public entries leave, new ones ticked")
        << QStringList{ "D|7|Benz|BENZ|V2", "D|5|Audi|AUDI|V1" } << QStringList{}
        << QStringList{ "7|1|Benz|0", "9|2|Pub|0", "8|1|Gone|0" } << true
        << QStringList{ "Audi:>V1", "Benz:>V2" } << QStringList{} << QStringList{ "Audi:", "Benz:" }
        << QStringList{ "Benz:0:", "Gone:0:", "Audi:1:" } << 3;
    // The stored entry has type 3, so it does not match the offer: its tick is lost, it leaves the
    // profile, and Benz enters as a new, ticked entry.
    QTest::newRow("profile match needs the same type")
        << QStringList{ "D|7|Benz|BENZ|V2" } << QStringList{} << QStringList{ "7|3|Benz|0" } << true
        << QStringList{ "Benz:>V2" } << QStringList{} << QStringList{ "Benz:" } << QStringList{ "Benz:1:" } << 1;
    // Each offer makes its own row in upgradable and history, but the stored profile entry of id 7
    // and type 1 is kept once, with its tick 0.
    QTest::newRow("duplicate offers stay listed twice")
        << QStringList{ "D|7|Benz|BENZ|V2", "D|7|Benz|BENZ|V2" } << QStringList{} << QStringList{ "7|1|Benz|0" } << true
        << QStringList{ "Benz:>V2", "Benz:>V2" } << QStringList{} << QStringList{ "Benz:", "Benz:" }
        << QStringList{ "Benz:0:" } << 1;
    // The EN install counts for Benz (1001) but not for Benz CN (1002); both share id 7 and type
    // 1, so the profile holds one entry, carrying Benz CN's name and empty version.
    QTest::newRow("installed versions match id, type and language")
        << QStringList{ "D|7|Benz|BENZ|V2|1001", "D|7|Benz CN|BENZ|V2|1002" } << QStringList{ "D|BENZ|V1|EN" }
        << QStringList{ "<missing>" } << true << QStringList{ "Benz:V1>V2", "Benz CN:>V2" } << QStringList{ "Benz:V1" }
        << QStringList{ "Benz:V1", "Benz CN:" } << QStringList{ "Benz CN:1:" } << -2;
    // Lookups find the first entry a search from the list's start finds.
    QTest::newRow("profile: the first entry of an id and type is replaced")
        << QStringList{ "D|7|Benz|BENZ|V2" } << QStringList{} << QStringList{ "7|1|Old|0", "7|1|Older|1" } << true
        << QStringList{ "Benz:>V2" } << QStringList{} << QStringList{ "Benz:" } << QStringList{ "Benz:0:", "Older:1:" }
        << 2;
    QTest::newRow("profile: a new offer listed twice enters once")
        << QStringList{ "D|7|Benz|BENZ|V2", "D|7|Benz|BENZ|V2" } << QStringList{} << QStringList{ "<missing>" } << true
        << QStringList{ "Benz:>V2", "Benz:>V2" } << QStringList{} << QStringList{ "Benz:", "Benz:" }
        << QStringList{ "Benz:1:" } << -2;
    // Sorted, Benz comes first; its V1 is the installed version found for id 7, type 1 and EN, so
    // Cenz is also shown with V1 in upgradable, history and the profile, while updated keeps each
    // package's own version.
    QTest::newRow("installed version of the first updated entry of an id, type and language")
        << QStringList{ "D|7|Cenz|CENZ|V5", "D|7|Benz|BENZ|V5" } << QStringList{ "D|BENZ|V1|EN", "D|CENZ|V2|EN" }
        << QStringList{ "<missing>" } << true << QStringList{ "Benz:V1>V5", "Cenz:V1>V5" }
        << QStringList{ "Benz:V1", "Cenz:V2" } << QStringList{ "Benz:V1", "Cenz:V1" } << QStringList{ "Cenz:1:V1" }
        << -2;
    // The stored entry matches regardless of language and keeps tick 0, but the EN install does
    // not count for language 1002.
    QTest::newRow("profile replacement ignores the language, installed versions do not")
        << QStringList{ "D|7|Benz|BENZ|V2|1002" } << QStringList{ "D|BENZ|V1|EN" } << QStringList{ "7|1|Benz|0" }
        << true << QStringList{ "Benz:>V2" } << QStringList{} << QStringList{ "Benz:" } << QStringList{ "Benz:0:" } << 1;
    // An offer with id 0 and no package id never counts as installed and stays out of history and
    // the profile.
    QTest::newRow("mobile application is never installed")
        << QStringList{ "P|0|App||V1.0" } << QStringList{} << QStringList{ "<missing>" } << true
        << QStringList{ "App:>V1.0" } << QStringList{} << QStringList{} << QStringList{} << -2;
}

namespace {

// Kind-3 path of a package, the layout merge uses; vehicle type and area add no folder there.
QString softDir(const QString& drive, const QString& pkg)
{
    return drive + "/HUX/VORNDALE/Vehicles/" + pkg;
}

} // namespace

void TestSoftListMerge::merge()
{
    QFETCH(QStringList, offers);
    QFETCH(QStringList, installed);
    QFETCH(QStringList, profile);
    QFETCH(bool, usb);
    QFETCH(QStringList, upgradable);
    QFETCH(QStringList, updated);
    QFETCH(QStringList, history);
    QFETCH(QStringList, profileOut);
    QFETCH(int, profileRead);

    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    QTemporaryDir drive;
    for (const QString& line : installed) {
        const QStringList f = line.split('|');
        if (f.at(0) == "D")
            QVERIFY(makeVersion(softDir(drive.path(), f.at(1)), f.at(2), f.at(3)));
        else
            QVERIFY(makeDownloadIni(drive.path() + "/" + f.at(1) + "/Configure/Download", f.at(2)));
    }
    // Only rows with a profile write one; the others leave no file, which merge reports as -2.
    if (profile != QStringList{ "<missing>" }) {
        QList<ProfileSoft> stored;
        for (const QString& line : profile) {
            const QStringList f = line.split('|');
            stored.append(Fixture::profile(f.at(0).toInt(), f.at(1).toInt(), f.at(2), f.at(3).toInt()));
        }
        QCOMPARE(writeUpdateProfileList(&stored, InstallRoot::profilePath()), 0);
    }

    // Without a USB disk the DeviceFolders gets a null drive path, so the files written above are
    // not seen.
    SoftListMerge merge(DeviceFolders(usb ? drive.path() : QString(), 3, "98051", root.path()));
    for (const QString& line : offers) {
        const QStringList f = line.split('|');
        // Offers without a language field get 1001, which looks for EN files.
        const int lang = f.size() > 5 ? f.at(5).toInt() : 1001;
        const WebSoft w = offer(f.at(1).toInt(), f.at(0) == "D" ? 1 : 2, f.at(2), f.at(3), f.at(4), lang);
        (f.at(0) == "D" ? merge.latestDiagList : merge.publicList).append(w);
    }
    QCOMPARE(merge.merge(InstallRoot::profilePath()), profileRead);

    QStringList gotUpgradable;
    for (const SoftItem& i : merge.upgradableList) {
        gotUpgradable << FixedText::text(i.softName) + ":" + FixedText::text(i.installedVersion) + ">"
                             + FixedText::text(i.upgradeVersion);
        // Each upgradable item must carry a versionDetailId of softId × 100 and a topVersion equal
        // to its upgradeVersion; updated items carry 0.
        QCOMPARE(i.versionDetailId, i.softId * 100);
        QCOMPARE(FixedText::text(i.topVersion), FixedText::text(i.upgradeVersion));
    }
    QCOMPARE(gotUpgradable, upgradable);

    QStringList gotUpdated;
    for (const SoftItem& i : merge.updatedList) {
        gotUpdated << FixedText::text(i.softName) + ":" + FixedText::text(i.installedVersion);
        QCOMPARE(i.versionDetailId, 0);
    }
    QCOMPARE(gotUpdated, updated);

    QStringList gotHistory;
    for (const SoftItem& i : merge.diagList) {
        gotHistory << FixedText::text(i.softName) + ":" + FixedText::text(i.installedVersion);
        // History holds diagnostic software only.
        QCOMPARE(i.type, 1);
    }
    QCOMPARE(gotHistory, history);

    QStringList gotProfile;
    for (const ProfileSoft& p : merge.profileList)
        gotProfile << FixedText::text(p.softName) + ":" + QString::number(p.select) + ":"
                          + FixedText::text(p.currentVersion);
    QCOMPARE(gotProfile, profileOut);
}

// An unreadable profile gives -1; the profile list is built from the offers alone with new entries
// ticked, and the file on disk is left unchanged.
void TestSoftListMerge::mergeKeepsUnreadableProfile()
{
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    // A truncated document: the soft and profile elements are never closed.
    const QByteArray garbage = "<profile><soft softId=\"7\">";
    QVERIFY(makeFile(InstallRoot::profilePath(), garbage));

    SoftListMerge merge(DeviceFolders(QString(), 3, QString(), root.path()));
    merge.latestDiagList.append(offer(7, 1, "Benz", "BENZ", "V2"));
    QCOMPARE(merge.merge(InstallRoot::profilePath()), -1);
    QCOMPARE(names(merge.profileList), QStringList{ "Benz" });
    QCOMPARE(merge.profileList.first().select, 1);

    // Merging reads only: the damaged file is still there as it was.
    QFile f(InstallRoot::profilePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), garbage);
}

namespace {

// Every field of a merge's four lists, one line per record, so a change in
// any value or order shows.
QString text(const char* buffer, std::size_t size)
{
    return QString::fromUtf8(FixedText::bytes(buffer, size));
}

// Passes an array member with its full size, so the whole fixed buffer goes through
// FixedText::bytes; it only works for array members.
#define FIELD(record, name) text((record).name, sizeof (record).name)

// Tags U, I, H and P mark upgradable, updated, history and profile records.
QStringList dumpMerge(const SoftListMerge& merge)
{
    QStringList out;
    const auto items = [&](const char* tag, const QList<SoftItem>& list) {
        for (const SoftItem& i : list)
            out << QStringList{ tag, QString::number(i.softId), FIELD(i, softName), FIELD(i, softPackageID),
                                FIELD(i, upgradeVersion), QString::number(i.versionDetailId),
                                FIELD(i, installedVersion), FIELD(i, topVersion), QString::number(i.type),
                                QString::number(i.lang), FIELD(i, diagVehicleType), FIELD(i, softApplicableArea),
                                FIELD(i, softDescription) }
                       .join('|');
    };
    items("U", merge.upgradableList);
    items("I", merge.updatedList);
    items("H", merge.diagList);
    for (const ProfileSoft& p : merge.profileList)
        out << QStringList{ "P", QString::number(p.softId), FIELD(p, softName), FIELD(p, softPackageID),
                            FIELD(p, availableVersion), FIELD(p, currentVersion), FIELD(p, topVersion),
                            QString::number(p.type), QString::number(p.lang), QString::number(p.select),
                            FIELD(p, diagVehicleType), FIELD(p, softApplicableArea), FIELD(p, softDescription) }
                   .join('|');
    return out;
}

#undef FIELD

// Offers of every kind the merge tells apart: shared packages in two
// languages, vehicle types and areas in and out of range, unsafe and empty
// package ids, names that sort by case, duplicates, the mobile application.
void referenceOffers(SoftListMerge* merge)
{
    struct Diag
    {
        int id;
        const char* name;
        const char* pkg;
        const char* version;
        int lang;
        const char* vehicleType;
        const char* area;
    };
    // Beside normal rows: the duplicate of id 7, vehicle type " 2x" read as 2, type and area
    // values of 0 and 4, the languages 221 and 777, the package ids "..", "a/b" and "", names
    // differing only in case and one starting with "_".
    const Diag diag[] = {
        { 7, "Benz", "BENZ", "V10.00", 1001, "1", "1" },    { 8, "benz CN", "BENZ", "V3.00", 1002, "1", "1" },
        { 9, "Audi", "AUDI", "V2.01", 1001, "2", "3" },     { 10, "audi", "AUDI2", "v2.0", 221, "3", "5" },
        { 11, "Ford", "FORD", "V1.5", 1001, " 2x", "2" },   { 12, "Volvo", "VOLVO", "V4", 1001, "4", "1" },
        { 13, "Opel", "OPEL", "V1", 1001, "0", "1" },       { 14, "Kia", "KIA", "V1", 1001, "1", "0" },
        { 15, "Up", "..", "V1", 1001, "1", "1" },           { 16, "Slash", "a/b", "V1", 1001, "1", "1" },
        { 17, "NoPkg", "", "V1", 1001, "1", "1" },          { 18, "Mazda", "MAZDA", "V9.9", 777, "1", "4" },
        { 19, "Tavro", "TAVRO", "V2", 1001, "1", "9" },     { 7, "Benz", "BENZ", "V10.00", 1001, "1", "1" },
        { 20, "Case", "CASE", "V1", 1001, "1", "1" },       { 21, "Seat", "SEAT", "V0.9", 1002, "2", "2" },
        { 22, "_under", "UNDER", "V1", 1001, "1", "1" },    { 23, "zeta", "ZETA", "V5.0", 1001, "1", "1" },
    };
    for (const Diag& d : diag)
        merge->latestDiagList.append(offer(d.id, 1, d.name, d.pkg, d.version, d.lang, d.vehicleType, d.area));
    merge->publicList.append(offer(1, 2, "Tools", "TOOLS", "V1.2"));
    merge->publicList.append(offer(2, 2, "comma", "COMMA", "V1,5"));
    merge->publicList.append(offer(3, 2, "Newer", "NEWER", "V3"));
    merge->publicList.append(offer(4, 2, "absent", "ABSENT", "V1"));
    merge->publicList.append(offer(5, 2, "Bad", "..", "V1"));
    // The entry with id 0 and no package id; Tools is then offered a second time.
    merge->publicList.append(offer(0, 2, "Tavro mirun app", "", "V2.0"));
    merge->publicList.append(offer(1, 2, "Tools", "TOOLS", "V1.2"));
}

// The same software on the storage of each device kind.
bool referenceStorage(const DeviceFolders& folders, int kind, const QString& drive, const QString& root)
{
    const auto soft = [&](const char* pkg, int vehicleType, int area) {
        return folders.deviceSoftPath(vehicleType, area, QString::fromLatin1(pkg));
    };
    // Besides matching versions: versions in other languages, a bare folder, a file named like a
    // version, a non-version folder (Download, X1) and two spellings of one version (V5.0 and
    // V5.00).
    bool ok = makeVersion(soft("BENZ", 1, 1), "V9.00") && makeVersion(soft("BENZ", 1, 1), "v10.00", "CN")
              && makeVersion(soft("BENZ", 1, 1), "V2.00", "CN") && makeVersion(soft("BENZ", 1, 1), "V8", QString())
              && makeFile(soft("BENZ", 1, 1) + "/V99.00") && makeVersion(soft("AUDI", 2, 3), "V2.1")
              && makeVersion(soft("AUDI", 2, 3), "Download") && makeVersion(soft("AUDI2", 3, 5), "v1.0", "HK")
              && makeVersion(soft("FORD", 2, 2), "V1.5") && makeVersion(soft("MAZDA", 1, 4), "V1.0", "")
              && makeVersion(soft("SEAT", 2, 2), "V1.0", "CN") && makeVersion(soft("ZETA", 1, 1), "V5.0")
              && makeVersion(soft("ZETA", 1, 1), "V5.00") && makeVersion(soft("UNDER", 1, 1), "X1");
    // A folder named in another case is another folder.
    const QString upper = soft("CASE", 1, 1);
    // cut is the index just past the last separator, so only the package folder name is
    // lower-cased.
    const int cut = upper.lastIndexOf('/') + 1;
    ok = ok && makeVersion(upper.left(cut) + upper.mid(cut).toLower(), "V1");
    // The vehicle type and area texts pick the folder only through their leading number.
    ok = ok && makeVersion(soft("TAVRO", 1, 9), "V1");
    // Public software lies below the install root for kind 1, under cnostrel/newestDownload/Mirun
    // for kind 2, and on the drive itself for other kinds.
    const QString publicBase = kind == 1   ? root
                               : kind == 2 ? drive + "/cnostrel/newestDownload/Mirun"
                                           : drive;
    ok = ok && makeDownloadIni(publicBase + "/TOOLS/Configure/Download", "v 1.2")
         && makeDownloadIni(publicBase + "/COMMA/Configure/Download", "V1,5")
         && makeDownloadIni(publicBase + "/NEWER/Configure/Download", "2.0");
    return ok;
}

} // namespace

// The whole result of merges on each device kind, with and without a USB
// disk and a profile, against the reference the merge has always given.
void TestSoftListMerge::mergeMatchesReference()
{
    // 4 kinds × profile or not × drive or not give 16 merges, each headed by a line with the read
    // result and followed by its dump.
    QStringList got;
    for (int kind = 1; kind <= 4; ++kind) {
        for (const bool withProfile : { true, false }) {
            for (const bool usb : { true, false }) {
                TempInstallRoot root;
                QVERIFY(InstallRoot::ensureUpdateFolder());
                QTemporaryDir drive;
                const QString rootPath = root.filePath("Orbel");
                const DeviceFolders folders(usb ? drive.path() : QString(), kind, "98051", rootPath);
                // Storage is always written to the drive, so the runs without a USB disk check
                // that the merge then finds none of it.
                QVERIFY(referenceStorage(DeviceFolders(drive.path(), kind, "98051", rootPath), kind, drive.path(),
                                         rootPath));
                if (withProfile) {
                    // Entries meant to hit the matching rules: two of id 7 and type 1, one with
                    // language 1002, a public type-2 entry, an id no offer has, a type-3 entry and
                    // one stored ticked.
                    QList<ProfileSoft> stored{ profile(7, 1, "Old Benz", 0), profile(7, 1, "Older Benz", 1),
                                               profile(9, 1, "Audi", 0, 1002), profile(3, 2, "Newer", 0),
                                               profile(40, 1, "Gone", 1), profile(12, 3, "Volvo", 0),
                                               profile(23, 1, "zeta", 0) };
                    QCOMPARE(writeUpdateProfileList(&stored, InstallRoot::profilePath()), 0);
                }
                SoftListMerge merge(folders);
                referenceOffers(&merge);
                const int read = merge.merge(InstallRoot::profilePath());
                got << QStringLiteral("# kind %1, %2, %3: %4")
                           .arg(kind)
                           .arg(withProfile ? "profile" : "no profile", usb ? "USB disk" : "no USB disk")
                           .arg(read);
                got << dumpMerge(merge);
            }
        }
    }

    QFile file(QStringLiteral(MERGE_REFERENCE));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // SkipEmptyParts drops the empty string after the file's last newline, as well as any blank
    // line.
    const QStringList expected = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    if (got != expected) {
        // The actual result goes to the temporary folder so it can be compared with the reference.
        QFile out(QDir::temp().filePath("merge_reference.actual.txt"));
        if (out.open(QIODevice::WriteOnly | QIODevice::Text))
            out.write(got.join('\n').toUtf8() + '\n');
        qWarning() << "actual result written to" << out.fileName();
    }
    // Comparing the size first, then line by line, makes a failure name the first line that
    // differs.
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i)
        QCOMPARE(got.at(i), expected.at(i));
}

void TestSoftListMerge::sortIsStableByUpperCaseName()
{
    QList<WebSoft> list{ offer(1, 1, "b", "", ""), offer(2, 1, "A", "", ""), offer(3, 1, "B", "", ""),
                         offer(4, 1, "a", "", ""), offer(5, 1, "_", "", "") };
    // Upper-case keys are A, A, B, B and _, so equal keys keep their input order: 2 before 4 and 1
    // before 3.
    SoftListMerge::sortByName(&list);
    QStringList ids;
    for (const WebSoft& w : list)
        ids << QString::number(w.softId);
    // "A" < "B" < "_" in UTF-16 code order; equal keys keep their order.
    QCOMPARE(ids, QStringList({ "2", "4", "1", "3", "5" }));
}

void TestSoftListMerge::recordListOrderAsStdAlgorithms()
{
    struct Record
    {
        int id;
        int type;
        // Records are large (2048-byte payload), so each one moved in the list is a large block of
        // memory.
        char payload[2048];
    };
    QList<Record> list;
    std::vector<Record> expected;
    for (int i = 0; i < 200; ++i) {
        Record r{};
        r.id = i;
        // Spreads types 1 to 3 unevenly over the 200 records.
        r.type = (i * 7919 % 13) % 3 + 1;
        list.append(r);
        expected.push_back(r);
    }
    // Folds id and type into one number: id 12 with type 3 gives 123, so both order and content
    // are compared.
    const auto ids = [](const auto& records) {
        QList<int> out;
        for (const Record& r : records)
            out << r.id * 10 + r.type;
        return out;
    };

    // moveType2First must give the same order as a stable partition: type-2 records first, each
    // group in its former order.
    SoftListMerge::moveType2First(&list);
    std::stable_partition(expected.begin(), expected.end(), [](const Record& r) { return r.type == 2; });
    QCOMPARE(ids(list), ids(expected));

    // removeIf must drop the same records as remove_if followed by erase, keeping the order of the
    // rest.
    RecordListOrder::removeIf(&list, [](const Record& r) { return r.type == 3; });
    expected.erase(std::remove_if(expected.begin(), expected.end(), [](const Record& r) { return r.type == 3; }),
                   expected.end());
    QCOMPARE(ids(list), ids(expected));

    QVector<int> order;
    for (int i = list.size() - 1; i >= 0; --i)
        order << (i * 37) % list.size(); // a permutation: 37 is prime to the size
    QVERIFY(list.size() % 37 != 0);
    std::vector<Record> reordered;
    for (int from : qAsConst(order))
        reordered.push_back(expected.at(from));
    RecordListOrder::reorder(&list, order);
    QCOMPARE(ids(list), ids(reordered));
}

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestSoftListMerge)
#include "tst_softlistmerge.moc"

// The merge asks the storage from several threads and through listings
// and kept folder handles; every answer must be the one the file system
// gives a single caller, links and odd entries included.
void TestSoftListMerge::lookupsAgreeWithFileSystem()
{
    QTemporaryDir usb;
    // Kind 3 layout; the install root plays no part in diagnostic lookups.
    const DeviceFolders folders(usb.path(), 3, QString(), "/srv/Orbel");
    SoftListMerge merge(folders);
    const QString vehicles = usb.filePath("HUX/VORNDALE/Vehicles");
    QTemporaryDir elsewhere;
    QVERIFY(makeVersion(elsewhere.filePath("REAL"), "V7.00"));
    QVERIFY(makeVersion(elsewhere.filePath("VERSION"), "INI_EN", QString()));
    // Enough plain packages that the lookups are shared out.
    for (int i = 0; i < 300; ++i) {
        const QString pkg = QStringLiteral("P%1").arg(i);
        // Two of every three packages get a version, V1.0 to V7.0 from i % 7 + 1, with a CN file
        // when i is a multiple of 5 and EN otherwise; for example i = 1 gets V2.0 with EN.
        if (i % 3 != 0)
            QVERIFY(makeVersion(vehicles + '/' + pkg, QStringLiteral("V%1.0").arg(i % 7 + 1), i % 5 ? "EN" : "CN"));
        // Odd i asks for 1001 (EN), even i for 1002 (CN), so i = 1 finds its V2.0 while i = 5, a
        // CN install, finds nothing.
        merge.latestDiagList.append(offer(1000 + i, 1, pkg, pkg, "V9.0", i % 2 ? 1001 : 1002, "1", "1"));
    }
    // A package folder that is a link, version folders that are links
    // (one dangling), a file in a package's place, a name in other case.
    QVERIFY(QFile::link(elsewhere.filePath("REAL"), vehicles + "/LINKED"));
    QVERIFY(makeVersion(vehicles + "/VLINKS", "V1.00"));
    // V8.00 links to the real V7.00 folder and counts; the dangling V9.00 must be skipped, so
    // VLINKS reports V8.00.
    QVERIFY(QFile::link(elsewhere.filePath("REAL/V7.00"), vehicles + "/VLINKS/V8.00"));
    QVERIFY(QFile::link(elsewhere.filePath("gone"), vehicles + "/VLINKS/V9.00"));
    QVERIFY(makeFile(vehicles + "/AFILE"));
    QVERIFY(makeVersion(vehicles + "/lower", "V2.00"));
    for (const char* pkg : { "LINKED", "VLINKS", "AFILE", "LOWER", "lower", "MISSING" })
        merge.latestDiagList.append(offer(qHash(QByteArray(pkg)) % 100000, 1, pkg, pkg, "V9.0", 1001, "1", "1"));

    // Only the updated list is built here; its installed versions are compared with one
    // installedDiagVersion call per offer.
    merge.buildUpdatedList();

    QMap<int, QString> found;
    for (const SoftItem& item : qAsConst(merge.updatedList))
        found.insert(item.softId, FixedText::text(item.installedVersion));
    QMap<int, QString> expected;
    for (const WebSoft& soft : qAsConst(merge.latestDiagList)) {
        const QString v = folders.installedDiagVersion(1, 1, FixedText::text(soft.softPackageID), soft.lanId);
        if (!v.isEmpty())
            expected.insert(soft.softId, v);
    }
    // More than 80 packages must be found installed, so the lookups are really shared out.
    QVERIFY(expected.size() > 80);
    QCOMPARE(expected.value(qHash(QByteArray("LINKED")) % 100000), QStringLiteral("V7.00"));
    QCOMPARE(expected.value(qHash(QByteArray("VLINKS")) % 100000), QStringLiteral("V8.00"));
    QCOMPARE(found, expected);
}

void TestSoftListMerge::everyIndexOnce_data()
{
    // Index counts of 0, 1, 16, 17 and 1000, each with 0, 1 and 3 helpers.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("helpers");
    for (const int count : { 0, 1, 16, 17, 1000 })
        for (const int helpers : { 0, 1, 3 })
            QTest::addRow("%d indexes, %d helpers", count, helpers) << count << helpers;
}

void TestSoftListMerge::everyIndexOnce()
{
    QFETCH(int, count);
    QFETCH(int, helpers);
    // One slot past the last index catches a call with index count, which must never happen.
    std::vector<std::atomic<int>> calls(std::size_t(count) + 1);
    for (auto& c : calls)
        c = 0;
    {
        // Each run must call the function once per index, so after the two runs below every slot
        // holds 2.
        BackgroundIndexes work(count, helpers, [&](int i) { ++calls.at(std::size_t(i)); });
        work.finish();
        work.finish(); // a second finish finds nothing left
    }
    {
        // A thread that only helps, as the merge's profile reader does.
        BackgroundIndexes work(count, helpers, [&](int i) { ++calls.at(std::size_t(i)); });
        // An outside thread joins through help() while finish() runs, and each index must still be
        // handled only once.
        std::thread outside([&work] { work.help(); });
        work.finish();
        outside.join();
    }
    for (int i = 0; i < count; ++i)
        QCOMPARE(calls.at(std::size_t(i)).load(), 2);
    QCOMPARE(calls.at(std::size_t(count)).load(), 0);
    // Left without finish: the destructor waits for every call.
    std::atomic<int> done{ 0 };
    {
        BackgroundIndexes unfinished(count, helpers, [&](int) { ++done; });
    }
    QCOMPARE(done.load(), count);
}
