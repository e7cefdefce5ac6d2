/*
 * Tests for downloading and installing packages: file names taken from a Content-Disposition
 * header and made safe, copying and merging folders, installing the mobile application, and
 * unpacking zip archives on one thread or spread over several. They also cover archives that
 * declare more than the drive holds or share data, symbolic links on install paths, and staging
 * folders or temporaries that a killed run leaves behind. Most tests build a QTemporaryDir and
 * write an archive into it, with DownloadFixture::storedZip or the deflatedZip below. They then
 * call CPackageInstaller's install, installOntoDrive, unpack or moveInto, and check the result,
 * the error text and every entry left on disk. The free-room and made-temporary hooks are
 * process-wide, so each test that sets one restores the default through a scope guard before any
 * later test runs.
 */
#include "copydirectory.h"
#include "cpackageinstaller.h"
#include "fixedtext.h"
#include "downloadfixture.h"
#include "packagefilename.h"
#include "machineskip.h"
#include "staletemporaries.h"
#include "temporarylock.h"

#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>
#include <zlib.h>

using DownloadFixture::entriesBelow;
using DownloadFixture::filesBelow;

// QTest runs the private slots in the order they are declared. A slot with a _data twin runs once
// for each row that the twin adds.
class TestPackageInstall : public QObject
{
    Q_OBJECT
private slots:
    void fileNameFromDisposition_data();
    void fileNameFromDisposition();
    void sanitisedName_data();
    void sanitisedName();
    void copyReplacesReadOnlyFiles();
    void copyTreeSkipsDownloadFolders();
    void copiesGoThroughATemporaryOfOurs_data();
    void copiesGoThroughATemporaryOfOurs();
    void copyNeedsTheTargetParent();
    void moveIntoMerges();
    void moveIntoRefusesFileOverFolder();
    void mobileApplicationIsNotReplaced();
    void mobileApplicationOnAFullDriveIsNamed();
    void largePackageUnpacksWhole();
    void largePackageBadEntryFails();
    void largePackageSameNamesInOrder();
    void largePackageNamesMeetingInCaseInOrder();
    void namesMeetingOnTheDrive_data();
    void namesMeetingOnTheDrive();
    void linkOnTheDrivePathIsRefused_data();
    void linkOnTheDrivePathIsRefused();
    void failedPublicInstallKeepsTheEarlierVersion();
    void publicInstallReplacesTheEarlierVersion();
    void moveIntoRefusesLinkWhereFolderGoes();
    void archiveLargerThanTheRoomIsRefused();
    void entriesSharingDataAreRefused();
    void entryLongerThanDeclaredIsStopped();
    void declaredCountBeyondTheArchiveIsRefused_data();
    void declaredCountBeyondTheArchiveIsRefused();
    void entryListGrowsByEntriesRead_data();
    void entryListGrowsByEntriesRead();
    void namesInReportsShowControlsEscaped_data();
    void namesInReportsShowControlsEscaped();
    void killedInstallationGoesAtTheNext();
    void stagingFolderTakenAwayFailsTheInstall_data();
    void stagingFolderTakenAwayFailsTheInstall();

private:
    // Helper used by every test to lay out files. It creates the parent folders the path needs
    // before writing.
    static void write(const QString& path, const QByteArray& bytes);
    // The mobile application, and a device of its kind whose drive is usb/
    // below dir, its install root dir.
    static SoftItem mobileApplication();
    static CPackageInstaller::Device mobileDevice(const QTemporaryDir& dir);
};

// Creating the parent folders first lets callers name a deep path, such as "c/sub/b.txt", inside a
// fresh temporary folder. Opening WriteOnly truncates any earlier content, so a second write
// replaces the file.
void TestPackageInstall::write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// These softId and type values match the "phone application" row of
// linkOnTheDrivePathIsRefused_data, which sends the install to its own folder on the drive.
SoftItem TestPackageInstall::mobileApplication()
{
    SoftItem app;
    app.softId = 0;
    app.type = 2;
    return app;
}

// Only kind, drive and installRoot are set, so every other Device field keeps its default.
CPackageInstaller::Device TestPackageInstall::mobileDevice(const QTemporaryDir& dir)
{
    CPackageInstaller::Device device;
    device.kind = 2;
    device.drive = dir.filePath("usb");
    device.installRoot = dir.path();
    return device;
}

// Each row pairs a raw header value with the name expected from it. An empty name means no file
// name was found.
void TestPackageInstall::fileNameFromDisposition_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("name");
    QTest::newRow("quoted") << QByteArray("attachment;filename=\"pkg.zip\"") << "pkg.zip";
    // Parameters after the file name are ignored: the unquoted value stops at its ";".
    QTest::newRow("unquoted") << QByteArray("attachment; filename=pkg.zip; size=3") << "pkg.zip";
    // A ";" inside quotes belongs to the name and does not end it.
    QTest::newRow("semicolon inside quotes") << QByteArray("attachment;filename=\"a;b.zip\"") << "a;b.zip";
    // The raw header bytes are read as UTF-8, giving the name in the second column.
    QTest::newRow("UTF-8") << QByteArray("attachment;filename=\"\xe5\xae\x9d\xe9\xa9\xac.zip\"") << "宝马.zip";
    QTest::newRow("no name") << QByteArray("attachment") << "";
    QTest::newRow("empty") << QByteArray() << "";
}

// QTEST compares the result with the row's "name" column.
void TestPackageInstall::fileNameFromDisposition()
{
    QFETCH(QByteArray, value);
    QTEST(PackageFileName::fromContentDisposition(value), "name");
}

void TestPackageInstall::sanitisedName_data()
{
    // "stored" holds the name kept on disk. An empty string means the name is refused.
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << "BMW_V2.00.zip" << "BMW_V2.00.zip";
    // Only the last path component is kept, whether the separators are slashes or backslashes. A
    // drive prefix is dropped too, as the next rows show.
    QTest::newRow("traversal") << "../../evil.zip" << "evil.zip";
    QTest::newRow("backslash traversal") << "..\\..\\evil.zip" << "evil.zip";
    QTest::newRow("absolute") << "/etc/cron.d/job" << "job";
    QTest::newRow("drive") << "C:evil.zip" << "evil.zip";
    QTest::newRow("drive and root") << "C:\\Windows\\evil.zip" << "evil.zip";
    // A name that reduces to nothing, or to "..", is refused rather than stored as an empty name.
    QTest::newRow("dot dot") << ".." << "";
    QTest::newRow("folder only") << "dir/" << "";
    // The program's list and profile names are refused in any letter case, and so are the same
    // names with ".lock" added.
    QTest::newRow("installed list") << "Setup.xml" << "";
    QTest::newRow("waiting list, other case") << "../waitsetup.XML" << "";
    QTest::newRow("profile") << "UpdateProfile.xml" << "";
    QTest::newRow("a list's lock") << "Setup.xml.lock" << "";
    QTest::newRow("a list's lock, other case") << "WAITSETUP.xml.Lock" << "";
    // ".lock" followed by more text is not a lock name, so the name is kept as given.
    QTest::newRow("like a lock") << "Setup.xml.lock.zip" << "Setup.xml.lock.zip";
    QTest::newRow("hidden") << ".tavro-download-abc" << "";
    // A control character anywhere in the name refuses it.
    QTest::newRow("control character") << "a\nb.zip" << "";
    QTest::newRow("Chinese") << "宝马.zip" << "宝马.zip";
    // Names of the program's own files in "Update", as FAT and exFAT
    // compare them: refused, or, shaped like what a write leaves beside a
    // list (and the next write removes), kept under another name.
    QTest::newRow("a waiting list's leftover") << "WaitSetup.xml.abcdef" << "_WaitSetup.xml.abcdef";
    // Every leftover-shaped row carries exactly six characters after the list name. Such names get
    // a leading "_" so they no longer match what the program later removes.
    QTest::newRow("a list's leftover, other case") << "setup.XML.Abc123" << "_setup.XML.Abc123";
    QTest::newRow("a profile's leftover") << "UpdateProfile.xml.QwErTy" << "_UpdateProfile.xml.QwErTy";
    QTest::newRow("a list kept aside") << "Setup.xml.unreadable-20260101-000000"
                                       << "_Setup.xml.unreadable-20260101-000000";
    QTest::newRow("a reply") << "sn.xml" << "";
    QTest::newRow("a reply, other case") << "DiagnosticList.XML" << "";
    QTest::newRow("a reply's leftover") << "publicsoftlist.xml.ABCDEF" << "_publicsoftlist.xml.ABCDEF";
    QTest::newRow("a reply's lock") << "sn.xml.lock" << "";
    // Trailing dots and spaces do not make a name distinct, so these still count as the list's own
    // name.
    QTest::newRow("a list with a trailing dot") << "Setup.xml." << "";
    QTest::newRow("a list with trailing dots and spaces") << "WaitSetup.xml. ." << "";
    // The long s counts as "s" here, so this name is refused like "Setup.xml".
    QTest::newRow("a list with a long s") << QString::fromUtf8("\u017Fetup.xml") << "";
    // The dotless i counts as "i", so this is taken for the waiting list's leftover and prefixed.
    QTest::newRow("a leftover with a dotless i") << QString::fromUtf8("Wa\u0131tSetup.xml.abcdef") << QString::fromUtf8("_Wa\u0131tSetup.xml.abcdef");
    // Names shaped like the program's own temporaries and staging folders are refused, so a
    // download can never take one of their names.
    QTest::newRow("a download temporary") << ".tavro-download-AbCdEf" << "";
    QTest::newRow("an old web download temporary") << ".oldweb-AbCdEf.part" << "";
    QTest::newRow("a keeping marker") << ".tavro-keeping-AbCdEf" << "";
    QTest::newRow("an install staging folder") << ".tavro-install-AbCdEf" << "";
    QTest::newRow("an unpacking temporary") << ".tavro-unzip-AbCdEf" << "";
    // Real names that merely begin alike stay.
    QTest::newRow("a list's name inside") << "Setup.xml.zip" << "Setup.xml.zip";
    // Seven characters after the list name do not fit the six-character leftover shape, so the
    // name is kept unchanged.
    QTest::newRow("seven letters") << "Setup.xml.abcdefg" << "Setup.xml.abcdefg";
    QTest::newRow("a stand-in package") << "Benz_V1.00.zip" << "Benz_V1.00.zip";
}

void TestPackageInstall::sanitisedName()
{
    QFETCH(QString, given);
    // QTEST compares the sanitised name with the row's "stored" column.
    QTEST(PackageFileName::sanitise(given), "stored");
}

void TestPackageInstall::copyReplacesReadOnlyFiles()
{
    QTemporaryDir dir;
    write(dir.filePath("c/a.txt"), "new");
    write(dir.filePath("c/sub/b.txt"), "bee");
    // The source file is writable by group and others, so the check at the end shows that those
    // permission bits are dropped in the copy.
    QFile::setPermissions(dir.filePath("c/sub/b.txt"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                          | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
    write(dir.filePath("d/a.txt"), "old");
    // The target's a.txt is left owner-readable only. A copy with replace must still overwrite it,
    // as the "new" content read back below shows.
    QFile::setPermissions(dir.filePath("d/a.txt"), QFile::ReadOwner);
    QVERIFY(copyDirectory(QDir(dir.filePath("c")), QDir(dir.filePath("d")), true));
    QCOMPARE(filesBelow(dir.filePath("d")), (QStringList{ "a.txt", "sub/b.txt" }));
    QFile a(dir.filePath("d/a.txt"));
    QVERIFY(a.open(QIODevice::ReadOnly));
    QCOMPARE(a.readAll(), QByteArray("new"));
    // Masking with the group and other write bits must leave nothing: the copy keeps those bits
    // off even though the source had them.
    QCOMPARE(QFile::permissions(dir.filePath("d/sub/b.txt")) & (QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    // Without replace an existing file ends the copy.
    QVERIFY(!copyDirectory(QDir(dir.filePath("c")), QDir(dir.filePath("d")), false));
}

void TestPackageInstall::copyTreeSkipsDownloadFolders()
{
    QTemporaryDir dir;
    write(dir.filePath("c/a.txt"), "a");
    write(dir.filePath("c/Download/x.txt"), "x");
    write(dir.filePath("c/Vehicles/DOWNLOAD/y.txt"), "y");
    write(dir.filePath("c/Vehicles/BMW/z.txt"), "z");
    // Folders named "Download" are skipped whatever their letter case and at any depth, so only
    // the two other files reach d.
    QVERIFY(copyDirectoryTree(QDir(dir.filePath("c")), QDir(dir.filePath("d")), "Download", true));
    QCOMPARE(filesBelow(dir.filePath("d")), (QStringList{ "Vehicles/BMW/z.txt", "a.txt" }));
    // When the source itself is a skipped folder, the call still succeeds but creates no target
    // folder at all.
    QVERIFY(copyDirectoryTree(QDir(dir.filePath("c/Download")), QDir(dir.filePath("e")), "Download", true));
    QVERIFY(!QFile::exists(dir.filePath("e")));
}

void TestPackageInstall::copiesGoThroughATemporaryOfOurs_data()
{
    // One row copies through the install of the mobile application; the other goes through
    // copyDirectory.
    QTest::addColumn<bool>("application"); // the mobile application's copy, else the mirror's
    QTest::newRow("the diagnostic folder's mirror") << false;
    QTest::newRow("the mobile application") << true;
}

// A copy is written under a name of ours, locked, beside its place; what a
// killed copy left there goes with the next one, and nothing else does.
void TestPackageInstall::copiesGoThroughATemporaryOfOurs()
{
    QFETCH(bool, application);
    QTemporaryDir dir;
    // The target is the folder whose listing is checked at the end. For the mirror it is d/sub, so
    // a.txt, copied into d, does not show there.
    const QString target = dir.filePath(application ? "usb/tavroMirun" : "d/sub");
    // A killed copy's temporary, and the user's entries of like names.
    write(target + "/.tavro-copy-Old001", "half");
    write(target + "/qt_temp.AbCdEf", "the user's own");
    write(target + "/.tavro-copy-mine/kept.txt", "kept");
    QStringList made;
    // The hook records every temporary that TemporaryLock makes. The scope guard resets it so
    // later tests do not write into this local list.
    TemporaryLock::setMadeHook([&](const QString& path) { made << path; });
    const auto restore = qScopeGuard([] { TemporaryLock::setMadeHook(TemporaryLock::MadeHook()); });
    if (application) {
        write(dir.filePath("Update/app.apk"), "PK new");
        CPackageInstaller installer;
        // setPackageDeciphered(true) is set before install here, as in the other install tests.
        installer.setPackageDeciphered(true);
        QVERIFY2(installer.install(mobileApplication(), dir.filePath("Update/app.apk"), mobileDevice(dir)),
                 qPrintable(installer.errorText()));
        QCOMPARE(entriesBelow(target), (QStringList{ ".tavro-copy-mine", ".tavro-copy-mine/kept.txt",
                                                     "Tavro_Mirun.apk", "qt_temp.AbCdEf" }));
    } else {
        write(dir.filePath("c/a.txt"), "a");
        write(dir.filePath("c/sub/b.txt"), "b");
        QVERIFY(copyDirectory(QDir(dir.filePath("c")), QDir(dir.filePath("d")), true));
        QCOMPARE(entriesBelow(target), (QStringList{ ".tavro-copy-mine", ".tavro-copy-mine/kept.txt", "b.txt",
                                                     "qt_temp.AbCdEf" }));
    }
    // One temporary is made for each file copied: the single apk, or a.txt and sub/b.txt for the
    // mirror.
    QCOMPARE(made.size(), application ? 1 : 2);
    for (const QString& path : qAsConst(made))
        QVERIFY2(StaleTemporaries::hasShape(QFileInfo(path).fileName(), ".tavro-copy-*"), qPrintable(path));
    // The last temporary must sit directly inside the target, beside the file it becomes, not in
    // some other folder.
    QCOMPARE(made.last(), target + '/' + QFileInfo(made.last()).fileName());
}

void TestPackageInstall::copyNeedsTheTargetParent()
{
    QTemporaryDir dir;
    write(dir.filePath("c/a.txt"), "a");
    // The target's parent "missing" does not exist. The copy fails rather than creating the
    // missing folders.
    QVERIFY(!copyDirectory(QDir(dir.filePath("c")), QDir(dir.filePath("missing/d")), true));
    QVERIFY(!QFile::exists(dir.filePath("missing")));
}

// moveInto merges staging into the destination: same-named files are replaced, other files are
// kept, and the staging tree ends up with no files.
void TestPackageInstall::moveIntoMerges()
{
    QTemporaryDir dir;
    write(dir.filePath("stage/V2.00/INI_EN"), "new ini");
    write(dir.filePath("stage/V2.00/data.dat"), "data");
    write(dir.filePath("soft/V2.00/INI_EN"), "old ini");
    write(dir.filePath("soft/V2.00/keep.txt"), "keep");
    write(dir.filePath("soft/V1.00/INI_EN"), "v1");
    QString why;
    // why receives the reason for a failure, so QVERIFY2 prints it if the move fails.
    QVERIFY2(CPackageInstaller::moveInto(dir.filePath("stage"), dir.filePath("soft"), &why), qPrintable(why));
    QCOMPARE(filesBelow(dir.filePath("soft")),
             (QStringList{ "V1.00/INI_EN", "V2.00/INI_EN", "V2.00/data.dat", "V2.00/keep.txt" }));
    QFile ini(dir.filePath("soft/V2.00/INI_EN"));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QCOMPARE(ini.readAll(), QByteArray("new ini"));
    QCOMPARE(filesBelow(dir.filePath("stage")), QStringList());
}

void TestPackageInstall::moveIntoRefusesFileOverFolder()
{
    QTemporaryDir dir;
    // In staging, V2.00 is a file, while in the destination V2.00 is a folder with content.
    write(dir.filePath("stage/V2.00"), "a file");
    write(dir.filePath("soft/V2.00/INI_EN"), "ini");
    QString why;
    // A file may not take the place of a folder. The move fails with a reason and the folder's
    // content is left as it was.
    QVERIFY(!CPackageInstaller::moveInto(dir.filePath("stage"), dir.filePath("soft"), &why));
    QVERIFY(!why.isEmpty());
    QVERIFY(QFile::exists(dir.filePath("soft/V2.00/INI_EN")));
}

void TestPackageInstall::mobileApplicationIsNotReplaced()
{
    QTemporaryDir dir;
    write(dir.filePath("Update/app.apk"), "PK new");
    write(dir.filePath("usb/tavroMirun/Tavro_Mirun.apk"), "old");
    const SoftItem app = mobileApplication();
    const CPackageInstaller::Device device = mobileDevice(dir);
    CPackageInstaller installer;
    // An apk already at the target makes the install fail instead of overwriting it. installFolder
    // still reports where it would have gone.
    QVERIFY(!installer.install(app, dir.filePath("Update/app.apk"), device));
    QVERIFY(!installer.errorText().isEmpty());
    QCOMPARE(installer.installFolder(), dir.filePath("usb/tavroMirun"));
    // Once the old apk is removed, the same installer succeeds with the same inputs, so a failed
    // install leaves nothing that blocks a retry.
    QFile::remove(dir.filePath("usb/tavroMirun/Tavro_Mirun.apk"));
    QVERIFY(installer.install(app, dir.filePath("Update/app.apk"), device));
    QFile f(dir.filePath("usb/tavroMirun/Tavro_Mirun.apk"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("PK new"));
}

void TestPackageInstall::mobileApplicationOnAFullDriveIsNamed()
{
    QTemporaryDir dir;
    write(dir.filePath("Update/app.apk"), "PK new");
    QVERIFY(QDir().mkpath(dir.filePath("usb")));
    // The hook reports 3 bytes free, fewer than the 6 bytes of "PK new", so the install has no
    // room.
    CPackageInstaller::setFreeRoomHook([](const QString&, quint64* bytes) {
        *bytes = 3;
        return true;
    });
    auto restore = qScopeGuard([] { CPackageInstaller::setFreeRoomHook(CPackageInstaller::FreeRoomHook()); });
    const SoftItem app = mobileApplication();
    const CPackageInstaller::Device device = mobileDevice(dir);
    CPackageInstaller installer;
    QVERIFY(!installer.install(app, dir.filePath("Update/app.apk"), device));
    // The error names the drive itself, dir/usb, not the install folder below it.
    QVERIFY2(installer.errorText().contains("no space left on " + dir.filePath("usb")),
             qPrintable(installer.errorText()));
    QVERIFY(!QFile::exists(dir.filePath("usb/tavroMirun/Tavro_Mirun.apk")));
}

// QTEST_MAIN only defines main() to run every slot of the class. The slot definitions after it
// still belong to the class declared above.
QTEST_MAIN(TestPackageInstall)
// Big enough to be spread over threads.
static QList<DownloadFixture::ZipEntry> largeEntries()
{
    // There are six big entries: entry i holds 3 MiB minus i bytes of letter 'a'+i, with byte i
    // set to 'X'. Entry 0 is 3145728 bytes, entry 5 is 3145723, about 18 MiB in all, plus two
    // small files, for 8 entries.
    QList<DownloadFixture::ZipEntry> entries;
    for (int i = 0; i < 6; ++i) {
        QByteArray data(int(3 << 20) - i, char('a' + i));
        // The 'X' at a different offset in each entry means a mix-up between two entries, or a
        // shifted write, shows up in the byte comparison.
        data[i] = 'X';
        entries.append(DownloadFixture::ZipEntry{ QByteArray("L/part") + QByteArray::number(i) + ".bin", data });
    }
    entries.append(DownloadFixture::ZipEntry{ "L/small.txt", "small" });
    entries.append(DownloadFixture::ZipEntry{ "L/sub/deeper/small.txt", "deeper" });
    return entries;
}

void TestPackageInstall::largePackageUnpacksWhole()
{
    QTemporaryDir dir;
    const QList<DownloadFixture::ZipEntry> entries = largeEntries();
    write(dir.filePath("pkg.zip"), DownloadFixture::storedZip(entries));
    QList<int> reported;
    int total = 0;
    QString why;
    // The progress callback records every done count and the last total it was given.
    QVERIFY2(CPackageInstaller::unpack(dir.filePath("pkg.zip"), dir.filePath("out"),
                                       [&](int done, int all) {
                                           reported << done;
                                           total = all;
                                       },
                                       nullptr, &why),
             qPrintable(why));
    for (const DownloadFixture::ZipEntry& e : entries) {
        QFile f(dir.filePath("out/" + QString::fromUtf8(e.name)));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        // Comparing whole contents catches any chunk lost or reordered between threads.
        QVERIFY(f.readAll() == e.data);
    }
    // One report per entry, in order, from this thread.
    QCOMPARE(total, entries.size());
    // With 8 entries the expected reports are 1 through 8, one per entry and none repeated.
    QList<int> expected;
    for (int i = 1; i <= entries.size(); ++i)
        expected << i;
    QCOMPARE(reported, expected);
    QCOMPARE(filesBelow(dir.filePath("out")).size(), entries.size());
}

void TestPackageInstall::largePackageBadEntryFails()
{
    QTemporaryDir dir;
    QList<DownloadFixture::ZipEntry> entries = largeEntries();
    // Entry index 2 gets a wrong CRC, so the error must name "entry 2", counting from zero.
    entries[2].badCrc = true;
    write(dir.filePath("pkg.zip"), DownloadFixture::storedZip(entries));
    QString why;
    QVERIFY(!CPackageInstaller::unpack(dir.filePath("pkg.zip"), dir.filePath("out"), CPackageInstaller::Progress(),
                                       nullptr, &why));
    QVERIFY2(why.contains("entry 2"), qPrintable(why));
    // The broken entry never takes its name, and no temporary file stays.
    QVERIFY(!QFileInfo::exists(dir.filePath("out/L/part2.bin")));
    for (const QString& f : filesBelow(dir.filePath("out")))
        QVERIFY2(!f.contains(".tavro-unzip-"), qPrintable(f));

    // A stop asked for before the start unpacks nothing.
    QAtomicInt cancel(1);
    write(dir.filePath("good.zip"), DownloadFixture::storedZip(largeEntries()));
    QVERIFY(!CPackageInstaller::unpack(dir.filePath("good.zip"), dir.filePath("stopped"), CPackageInstaller::Progress(),
                                       &cancel, &why));
    QVERIFY(filesBelow(dir.filePath("stopped")).isEmpty());
}

void TestPackageInstall::largePackageSameNamesInOrder()
{
    // The later of two entries of one name wins, as when unpacked in order.
    QTemporaryDir dir;
    // A ninth entry repeats part0's name with 4 bytes of content. Sequential unpacking would leave
    // "last", and the spread unpack must give the same result.
    QList<DownloadFixture::ZipEntry> entries = largeEntries();
    entries.append(DownloadFixture::ZipEntry{ "L/part0.bin", "last" });
    write(dir.filePath("pkg.zip"), DownloadFixture::storedZip(entries));
    QString why;
    QVERIFY2(CPackageInstaller::unpack(dir.filePath("pkg.zip"), dir.filePath("out"), CPackageInstaller::Progress(),
                                       nullptr, &why),
             qPrintable(why));
    QFile f(dir.filePath("out/L/part0.bin"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("last"));
}

void TestPackageInstall::largePackageNamesMeetingInCaseInOrder()
{
    // TAVRO_MACHINE_SKIP skips the test when the machine cannot run threads in parallel.
    if (QThread::idealThreadCount() < 2)
        TAVRO_MACHINE_SKIP("one processor: no package is spread over threads");
    // Half files made off this thread: the package was spread.
    auto madeElsewhere = [](const QList<DownloadFixture::ZipEntry>& entries) {
        QTemporaryDir dir;
        write(dir.filePath("pkg.zip"), DownloadFixture::storedZip(entries));
        QThread* const here = QThread::currentThread();
        QAtomicInt elsewhere(0);
        // The hook runs on the thread that makes each temporary. The atomic counter lets worker
        // threads add to it at the same time.
        TemporaryLock::setMadeHook([&](const QString&) {
            if (QThread::currentThread() != here)
                elsewhere.fetchAndAddOrdered(1);
        });
        QString why;
        const bool ok = CPackageInstaller::unpack(dir.filePath("pkg.zip"), dir.filePath("out"),
                                                  CPackageInstaller::Progress(), nullptr, &why);
        // The hook is cleared here rather than by a scope guard, because the captured counter
        // lives only inside this lambda call.
        TemporaryLock::setMadeHook(TemporaryLock::MadeHook());
        return ok ? elsewhere.loadAcquire() : -1;
    };
    QList<DownloadFixture::ZipEntry> entries = largeEntries();
    QVERIFY(madeElsewhere(entries) > 0);
    // One file on a USB disk: the later must win, so all goes in order.
    entries.append(DownloadFixture::ZipEntry{ "l/PART0.BIN", "last" });
    QCOMPARE(madeElsewhere(entries), 0);
}

void TestPackageInstall::namesMeetingOnTheDrive_data()
{
    // A name ending in "/" is a folder entry.
    QTest::addColumn<QStringList>("names");
    // meet is true where two entries would land on one file or folder of a case-insensitive drive,
    // or where a file would take a folder's place.
    QTest::addColumn<bool>("meet");
    QTest::newRow("distinct") << QStringList{ "big/a.bin", "big/b.bin", "big/sub/a.bin" } << false;
    QTest::newRow("folder entries beside their files")
        << QStringList{ "big/", "big/sub/", "big/sub/a.bin", "BIG/", "Big/Sub/" } << false;
    QTest::newRow("different letters") << QStringList{ "big/a.txt", QString::fromUtf8("big/\xc3\xa1.txt") } << false;
    QTest::newRow("Chinese") << QStringList{ QString::fromUtf8("\xe5\xae\x9d/a.txt"),
                                             QString::fromUtf8("\xe9\xa9\xac/a.txt") }
                             << false;
    QTest::newRow("one name") << QStringList{ "big/a.bin", "big/a.bin" } << true;
    // Backslashes and "." components are reduced before comparing, so these two names meet.
    QTest::newRow("one name after reduction") << QStringList{ "big\\a.bin", "big/./a.bin" } << true;
    QTest::newRow("letter case") << QStringList{ "big/Data.bin", "big/data.bin" } << true;
    QTest::newRow("letter case of a folder") << QStringList{ "Big/a.bin", "big/a.bin" } << true;
    // The first name uses the precomposed accented letter, the second a plain e followed by a
    // combining accent. They meet after normalisation.
    QTest::newRow("composed and decomposed")
        << QStringList{ QString::fromUtf8("big/caf\xc3\xa9.txt"), QString::fromUtf8("big/cafe\xcc\x81.txt") } << true;
    QTest::newRow("case and decomposition")
        << QStringList{ QString::fromUtf8("big/CAF\xc3\x89.txt"), QString::fromUtf8("big/cafe\xcc\x81.txt") } << true;
    QTest::newRow("sharp s") << QStringList{ QString::fromUtf8("big/stra\xc3\x9f" "e.txt"), "big/STRASSE.txt" } << true;
    QTest::newRow("dotless i") << QStringList{ QString::fromUtf8("big/\xc4\xb1.txt"), "big/i.txt" } << true;
    QTest::newRow("Kelvin sign") << QStringList{ QString::fromUtf8("big/\xe2\x84\xaa.txt"), "big/k.txt" } << true;
    QTest::newRow("full-width letter") << QStringList{ QString::fromUtf8("big/\xef\xbc\xa1.txt"), "big/a.txt" } << true;
    QTest::newRow("black-letter capital") << QStringList{ QString::fromUtf8("big/\xe2\x84\x8c.txt"), "big/h.txt" } << true;
    QTest::newRow("mathematical bold capital")
        << QStringList{ QString::fromUtf8("big/\xf0\x9d\x90\x80.txt"), "big/a.txt" } << true;
    QTest::newRow("trailing dot and space") << QStringList{ "big/a.txt. ", "big/a.txt" } << true;
    // "big/a" is a file, while "BIG/A/b.bin" needs a folder of the same name when case is ignored.
    QTest::newRow("a file where a folder goes") << QStringList{ "big/a", "BIG/A/b.bin" } << true;
    QTest::newRow("a file where a folder entry goes") << QStringList{ "big/A/", "big/a" } << true;
    // The second name has the shape of the short 8.3 alias that a FAT drive may give the first, so
    // it could land on the same entry.
    QTest::newRow("a short name's alias") << QStringList{ "big/Long file name.bin", "big/LONGFI~1.BIN" } << true;
}

void TestPackageInstall::namesMeetingOnTheDrive()
{
    QFETCH(QStringList, names);
    QFETCH(bool, meet);
    QVector<ZipEntryInfo> infos;
    for (const QString& name : names) {
        ZipEntryInfo info;
        // index is the entry's position in the list. The name ends in "/" only for folder entries,
        // which also get the directory attribute.
        info.index = infos.size();
        info.name = name;
        if (name.endsWith('/'))
            info.attributes = ZipAttrDirectory;
        infos.append(info);
    }
    QCOMPARE(CPackageInstaller::namesMayMeet(infos), meet);
    // Whatever their order.
    std::reverse(infos.begin(), infos.end());
    QCOMPARE(CPackageInstaller::namesMayMeet(infos), meet);
}

namespace {

// A zip member for the crafted archives below: deflated data, the size it
// declares (its true size unless given), or no data of its own but the
// local entry of an earlier member (a central entry pointing there).
struct Member
{
    QByteArray name;
    QByteArray data;
    // declared below zero means the member declares its true size. sharesWith must index an
    // earlier member, because its offset and header are read from the lists built so far.
    qint64 declared = -1;
    int sharesWith = -1;
};

QByteArray deflateRaw(const QByteArray& data)
{
    z_stream z{};
    // A negative window size gives raw deflate with no zlib header, as zip entries need. Level 9
    // and memLevel 9 keep the output small. If init fails the result is empty.
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    // deflateBound sizes the buffer so a single deflate call with Z_FINISH fits all of it. The
    // buffer is then cut to total_out.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return out;
}

QByteArray deflatedZip(const QList<Member>& members)
{
    using DownloadFixture::le16;
    using DownloadFixture::le32;
    QByteArray out;
    QByteArray central;
    QVector<int> offsets;
    QVector<QByteArray> commons;
    for (const Member& m : members) {
        // A sharing member writes no local entry of its own. Its central entry takes the earlier
        // member's offset and header, so both point to the same data.
        if (m.sharesWith >= 0) {
            offsets.append(offsets.at(m.sharesWith));
            commons.append(commons.at(m.sharesWith));
        } else {
            const QByteArray packed = deflateRaw(m.data);
            const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(m.data.constData()), uInt(m.data.size())));
            // The size written into both headers is the member's declared size, which may differ
            // from the length its data inflates to.
            const quint32 declared = quint32(m.declared >= 0 ? m.declared : m.data.size());
            // Header fields in zip order: version 20, no flags, method 8 (deflate), the two time
            // fields, CRC-32 of the plain data, packed size, the size above, the name length and
            // no extra field.
            commons.append(le16(20) + le16(0) + le16(8) + le16(0) + le16(0x21) + le32(crc) + le32(quint32(packed.size()))
                           + le32(declared) + le16(m.name.size()) + le16(0));
            offsets.append(out.size());
            // This is the local header signature, followed by the shared fields, the name and the
            // packed bytes. The offset is recorded first so the central entry can point here.
            out += le32(0x04034b50) + commons.last() + m.name + packed;
        }
        // Central entry: signature, version made by, the same fields as the local header, then
        // zero comment length, disk, and internal and external attributes, then the local offset
        // and the name.
        central += le32(0x02014b50) + le16(20) + commons.last() + le16(0) + le16(0) + le16(0) + le32(0)
                   + le32(quint32(offsets.last())) + m.name;
    }
    const int cdOffset = out.size();
    out += central;
    // The end record gives the entry count, as 16-bit values, for this disk and in total, plus the
    // central directory's size and offset, with no comment.
    out += le32(0x06054b50) + le16(0) + le16(0) + le16(members.size()) + le16(members.size())
           + le32(quint32(central.size())) + le32(quint32(cdOffset)) + le16(0);
    return out;
}

// A missing or unreadable file reads as an empty array, so the comparisons fail on content instead
// of aborting.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void TestPackageInstall::linkOnTheDrivePathIsRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("softId");
    // The row's path below the drive is made a symbolic link to the folder "elsewhere", together
    // with any parent folders it needs.
    QTest::addColumn<QString>("link"); // below the drive, pointing elsewhere
    QTest::newRow("diagnostic, kind 3, HUX") << 3 << 1 << 101 << "HUX";
    QTest::newRow("diagnostic, kind 3, Vehicles") << 3 << 1 << 101 << "HUX/VORNDALE/Vehicles";
    QTest::newRow("diagnostic, kind 4, HUX") << 4 << 1 << 101 << "HUX";
    QTest::newRow("diagnostic, kind 2, cnostrel") << 2 << 1 << 101 << "cnostrel";
    QTest::newRow("public, kind 2, cnostrel") << 2 << 2 << 201 << "cnostrel";
    QTest::newRow("public, kind 2, newestDownload") << 2 << 2 << 201 << "cnostrel/newestDownload";
    QTest::newRow("public, kind 2, Mirun") << 2 << 2 << 201 << "cnostrel/newestDownload/Mirun";
    // The last row uses the softId and type of mobileApplication, to cover the folder the phone
    // application goes to.
    QTest::newRow("phone application") << 2 << 2 << 0 << "tavroMirun";
}

void TestPackageInstall::linkOnTheDrivePathIsRefused()
{
    QFETCH(int, kind);
    QFETCH(int, type);
    QFETCH(int, softId);
    QFETCH(QString, link);
    QTemporaryDir dir;
    const QString usb = dir.filePath("usb");
    const QString elsewhere = dir.filePath("elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(QDir().mkpath(QFileInfo(usb + "/" + link).absolutePath()));
    QVERIFY(QFile::link(elsewhere, usb + "/" + link));
    write(dir.filePath("Update/pkg.zip"),
          DownloadFixture::storedZip({ { "V2.00/INI_EN", "[Info]\r\n" }, { "ToolBox/a.txt", "a" } }));

    // Type 1 rows install the fixture's bmw() item and the others install toolBox(). softId then
    // takes the row's value.
    SoftItem task = type == 1 ? DownloadFixture::bmw() : DownloadFixture::toolBox();
    task.softId = softId;
    CPackageInstaller::Device device;
    device.kind = kind;
    device.drive = usb;
    device.serialNo = "SN-1";
    device.installRoot = dir.path();
    CPackageInstaller installer;
    installer.setPackageDeciphered(true);
    QVERIFY(!installer.install(task, dir.filePath("Update/pkg.zip"), device));
    // The refusal names the symbolic link, and the listing of "elsewhere" shows nothing was
    // written through it.
    QVERIFY2(installer.errorText().contains("symbolic link"), qPrintable(installer.errorText()));
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    // The same install goes through once the link is gone.
    QVERIFY(QFile::remove(usb + "/" + link));
    QVERIFY2(installer.install(task, dir.filePath("Update/pkg.zip"), device), qPrintable(installer.errorText()));
    QVERIFY(!filesBelow(usb).isEmpty());
}

void TestPackageInstall::failedPublicInstallKeepsTheEarlierVersion()
{
    QTemporaryDir dir;
    const QString usb = dir.filePath("usb");
    // An earlier version V0.9 is installed with data.bin, which the new package would replace.
    write(usb + "/Broken/Configure/Download/DOWNLOAD.ini", "[Info]\r\nVersion=V0.9\r\n");
    write(usb + "/Broken/data.bin", "old data");
    write(dir.filePath("Update/broken.zip"),
          DownloadFixture::storedZip({ { "Broken/Configure/Download/DOWNLOAD.ini", "[Info]\r\nVersion=V1.0\r\n" },
                                       { "Broken/new.txt", "new" },
                                       { "Broken/data.bin", QByteArray(3000, 'x'), true } }));
    CPackageInstaller::Device device;
    device.kind = 3;
    device.drive = usb;
    device.installRoot = dir.path();
    CPackageInstaller installer;
    installer.setPackageDeciphered(true);
    QVERIFY(!installer.install(DownloadFixture::broken(), dir.filePath("Update/broken.zip"), device));
    QVERIFY2(installer.errorText().contains("entry 2"), qPrintable(installer.errorText()));
    // Nothing of the new version shows: the refresh still sees V0.9.
    QCOMPARE(filesBelow(usb), (QStringList{ "Broken/Configure/Download/DOWNLOAD.ini", "Broken/data.bin" }));
    QCOMPARE(readFile(usb + "/Broken/Configure/Download/DOWNLOAD.ini"), QByteArray("[Info]\r\nVersion=V0.9\r\n"));
    QCOMPARE(readFile(usb + "/Broken/data.bin"), QByteArray("old data"));
    // Only "Broken" stays at the drive's top, hidden entries included, so no staging folder or
    // temporary is left after the failure.
    QCOMPARE(QDir(usb).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{ "Broken" });
}

void TestPackageInstall::publicInstallReplacesTheEarlierVersion()
{
    QTemporaryDir dir;
    const QString usb = dir.filePath("usb");
    const QString mirun = usb + "/cnostrel/newestDownload/Mirun";
    write(mirun + "/ToolBox/Configure/Download/DOWNLOAD.ini", "V0.9");
    write(mirun + "/ToolBox/keep.txt", "keep");
    write(mirun + "/ToolBox/tool.txt", "old");
    write(dir.filePath("Update/toolbox.zip"),
          DownloadFixture::storedZip({ { "ToolBox/Configure/Download/DOWNLOAD.ini", "V1.0" },
                                       { "ToolBox/tool.txt", "new" } }));
    CPackageInstaller::Device device;
    device.kind = 2;
    device.drive = usb;
    device.serialNo = "SN-1";
    device.installRoot = dir.path();
    CPackageInstaller installer;
    installer.setPackageDeciphered(true);
    QVERIFY2(installer.install(DownloadFixture::toolBox(), dir.filePath("Update/toolbox.zip"), device),
             qPrintable(installer.errorText()));
    // Install kind 2 puts public software under the Mirun folder, which installFolder reports.
    QCOMPARE(installer.installFolder(), mirun);
    // keep.txt, absent from the package, survives: the new version is merged over the old one
    // rather than replacing the folder.
    QCOMPARE(filesBelow(mirun), (QStringList{ "ToolBox/Configure/Download/DOWNLOAD.ini", "ToolBox/keep.txt", "ToolBox/tool.txt" }));
    QCOMPARE(readFile(mirun + "/ToolBox/Configure/Download/DOWNLOAD.ini"), QByteArray("V1.0"));
    QCOMPARE(readFile(mirun + "/ToolBox/tool.txt"), QByteArray("new"));
    // A single entry under mirun, hidden ones included, shows that no staging or temporary folder
    // is left after success.
    QCOMPARE(QDir(mirun).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{ "ToolBox" });
}

void TestPackageInstall::moveIntoRefusesLinkWhereFolderGoes()
{
    QTemporaryDir dir;
    write(dir.filePath("stage/a.txt"), "a");
    write(dir.filePath("stage/sub/b.txt"), "b");
    QVERIFY(QDir().mkpath(dir.filePath("elsewhere")));
    QVERIFY(QDir().mkpath(dir.filePath("soft")));
    // soft/sub is a link to elsewhere, at the place where the staged sub folder would be merged.
    QVERIFY(QFile::link(dir.filePath("elsewhere"), dir.filePath("soft/sub")));
    QString why;
    QVERIFY(!CPackageInstaller::moveInto(dir.filePath("stage"), dir.filePath("soft"), &why));
    QVERIFY2(why.contains("symbolic link"), qPrintable(why));
    // Found before anything moved.
    QCOMPARE(filesBelow(dir.filePath("stage")), (QStringList{ "a.txt", "sub/b.txt" }));
    // The link itself is left in place and nothing lands in the folder it points to.
    QVERIFY(QFileInfo(dir.filePath("soft/sub")).isSymLink());
    QCOMPARE(filesBelow(dir.filePath("elsewhere")), QStringList());
}

void TestPackageInstall::archiveLargerThanTheRoomIsRefused()
{
    // 64 entries of 1 MiB zeros: about 65 KB that would become 64 MiB.
    QList<Member> members;
    for (int i = 0; i < 64; ++i)
        members.append(Member{ QByteArray("bomb/part") + QByteArray::number(i), QByteArray(1 << 20, '\0') });
    const QByteArray archive = deflatedZip(members);
    // Sixty-four MiB of zeros deflate to under 100 KiB. The check makes sure the archive really is
    // that small before testing the refusal.
    QVERIFY2(archive.size() < 100 * 1024, QByteArray::number(archive.size()));
    QTemporaryDir dir;
    write(dir.filePath("bomb.zip"), archive);
    // A drive with 16 MiB free.
    CPackageInstaller::setFreeRoomHook([](const QString&, quint64* bytes) {
        *bytes = quint64(16) << 20;
        return true;
    });
    auto restore = qScopeGuard([] { CPackageInstaller::setFreeRoomHook(CPackageInstaller::FreeRoomHook()); });
    QString why;
    int reports = 0;
    QVERIFY(!CPackageInstaller::unpack(dir.filePath("bomb.zip"), dir.filePath("out"),
                                       [&](int, int) { ++reports; }, nullptr, &why));
    // The error names the output folder that lacks room, dir/out.
    QVERIFY2(why.contains("no space left") && why.contains(dir.filePath("out")), qPrintable(why));
    QCOMPARE(reports, 0);
    QCOMPARE(filesBelow(dir.filePath("out")), QStringList());

    // With the room, it unpacks (the check is on what it declares).
    CPackageInstaller::setFreeRoomHook([](const QString&, quint64* bytes) {
        *bytes = quint64(80) << 20;
        return true;
    });
    // The first two members are kept, part0 and part1, each 1 MiB of zeros.
    members = members.mid(0, 2);
    write(dir.filePath("two.zip"), deflatedZip(members));
    QVERIFY2(CPackageInstaller::unpack(dir.filePath("two.zip"), dir.filePath("out"), CPackageInstaller::Progress(),
                                       nullptr, &why),
             qPrintable(why));
    QCOMPARE(QFileInfo(dir.filePath("out/bomb/part1")).size(), qint64(1 << 20));
}

void TestPackageInstall::entriesSharingDataAreRefused()
{
    // One local entry of 16 MiB zeros and 16 central entries on it: about
    // 17 KB that would become 256 MiB.
    QList<Member> members;
    // Member s00 carries the data. The 15 others, s01 to s15, share its local entry through
    // sharesWith 0, making 16 central entries over one 16 MiB payload.
    members.append(Member{ "s00", QByteArray(16 << 20, '\0') });
    for (int i = 1; i < 16; ++i)
        members.append(Member{ QByteArray("s") + QByteArray::number(i).rightJustified(2, '0'), QByteArray(), -1, 0 });
    const QByteArray archive = deflatedZip(members);
    QVERIFY2(archive.size() < 20 * 1024, QByteArray::number(archive.size()));
    QTemporaryDir dir;
    write(dir.filePath("shared.zip"), archive);
    QString why;
    QVERIFY(!CPackageInstaller::unpack(dir.filePath("shared.zip"), dir.filePath("out"), CPackageInstaller::Progress(),
                                       nullptr, &why));
    // The unpack is refused for the shared data itself, not for the room it would take, and no
    // file is written.
    QVERIFY2(why.contains("share their data"), qPrintable(why));
    QCOMPARE(filesBelow(dir.filePath("out")), QStringList());
}

void TestPackageInstall::entryLongerThanDeclaredIsStopped()
{
    // Declares 4 KiB, inflates to 1 MiB.
    QTemporaryDir dir;
    // The second member declares 4096 bytes but its data inflates to 1048576. It is index 1, while
    // "ok.txt" at index 0 is valid.
    write(dir.filePath("long.zip"), deflatedZip({ Member{ "ok.txt", "fine" },
                                                  Member{ "long.bin", QByteArray(1 << 20, 'z'), 4096 } }));
    QString why;
    QVERIFY(!CPackageInstaller::unpack(dir.filePath("long.zip"), dir.filePath("out"), CPackageInstaller::Progress(),
                                       nullptr, &why));
    QVERIFY2(why.contains("entry 1"), qPrintable(why));
    // The valid entry before it stays unpacked, and the overlong one leaves no file under its
    // name.
    QCOMPARE(filesBelow(dir.filePath("out")), QStringList{ "ok.txt" });
}

namespace {

QStringList stagingFolders(const QString& drive)
{
    // Staging folders start with a dot, so QDir::Hidden is needed to list them. Sorting by name
    // makes two listings comparable.
    return QDir(drive).entryList({ ".tavro-install-*" }, QDir::Dirs | QDir::Hidden, QDir::Name);
}

} // namespace

void TestPackageInstall::declaredCountBeyondTheArchiveIsRefused_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::newRow("zip64: 0x7FFFFFFE entries") << DownloadFixture::declaringEntries(0x7FFFFFFE);
    QTest::newRow("zip64: 30 000 000 entries") << DownloadFixture::declaringEntries(30000000);
    // The false argument makes a plain, non-zip64 archive declaring the 16-bit maximum of 65535
    // entries.
    QTest::newRow("65535 entries") << DownloadFixture::declaringEntries(65535, false);
}

void TestPackageInstall::declaredCountBeyondTheArchiveIsRefused()
{
    QFETCH(QByteArray, archive);
    QTemporaryDir dir;
    write(dir.filePath("huge.zip"), archive);
    const QString drive = dir.filePath("drive");
    QVERIFY(QDir().mkpath(drive));
    CPackageInstaller installer;
    installer.setPackageDeciphered(true);
    int reports = 0;
    // The callback counts progress reports, which must stay at zero because the refusal comes
    // before unpacking.
    QVERIFY(!installer.installOntoDrive(dir.filePath("huge.zip"), drive, [&](int, int) { ++reports; }));
    // Said plainly, before anything was unpacked; no staging folder stays.
    QVERIFY2(installer.errorText().contains(dir.filePath("huge.zip"))
                 && installer.errorText().contains("declares more entries than its central directory can hold"),
             qPrintable(installer.errorText()));
    QCOMPARE(reports, 0);
    QCOMPARE(entriesBelow(drive), QStringList());
    // The refused archive itself is left in place.
    QVERIFY(QFile::exists(dir.filePath("huge.zip")));
}

void TestPackageInstall::entryListGrowsByEntriesRead_data()
{
    // Below the zip layer's check of the count: what the list holds follows
    // the entries described, whatever the archive declares.
    QTest::addColumn<int>("declared");
    // Each row declares a count of entries and how many can actually be described before a broken
    // one.
    QTest::addColumn<int>("readable"); // entries described before a broken one
    QTest::newRow("all there") << 5 << 5;
    QTest::newRow("INT_MAX declared, three there") << INT_MAX << 3;
    QTest::newRow("INT_MAX declared, none there") << INT_MAX << 0;
}

void TestPackageInstall::entryListGrowsByEntriesRead()
{
    QFETCH(int, declared);
    QFETCH(int, readable);
    int asked = 0;
    QVector<ZipEntryInfo> infos;
    const quint32 rc = CPackageInstaller::listEntries(
        declared,
        [&](int i, ZipEntryInfo* info) {
            // asked counts calls. Entry i at or past readable fails with ZipCorrupt, and the
            // others are given a name "e" followed by their index.
            ++asked;
            if (i >= readable)
                return quint32(ZipCorrupt);
            info->index = i;
            info->name = QStringLiteral("e%1").arg(i);
            return quint32(ZipOk);
        },
        &infos);
    QCOMPARE(rc, quint32(readable == declared ? ZipOk : ZipCorrupt));
    // Listing stops at the first failure. For INT_MAX declared and 3 readable, entries 0 to 2
    // succeed and entry 3 fails, giving 4 calls. With 5 of 5 it makes exactly 5.
    QCOMPARE(asked, qMin(declared, readable + 1));
    QCOMPARE(infos.size(), readable);
    for (int i = 0; i < readable; ++i)
        QCOMPARE(infos.at(i).name, QStringLiteral("e%1").arg(i));
    // Nothing was set aside for the count declared.
    QVERIFY2(infos.capacity() < 1000, QByteArray::number(infos.capacity()));
}

void TestPackageInstall::namesInReportsShowControlsEscaped_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("folderInTheWay"); // a folder of the entry's name on the drive
    QTest::addColumn<QString>("shown");
    // Whether the zip layer alone refuses the entry too (the folder in the
    // way is on the drive only, so it unpacks the others).
    QTest::addColumn<bool>("unpackRefused");
    // The explicit length 13 keeps the embedded NUL and the bytes after it, which the char*
    // constructor would cut off at the NUL.
    QTest::newRow("NUL, refused") << QByteArray("..\0/trav6.txt", 13) << false << "(..\\x00/trav6.txt)" << true;
    // ESC, 0x1B, begins a terminal control sequence. It must appear as the four characters "\x1B"
    // in the report, never as the raw byte.
    QTest::newRow("escape sequence") << QByteArray("x\x1b[2Jname") << true << "/x\\x1B[2Jname is a folder"
                                     << false;
    QTest::newRow("line break") << QByteArray("forged\nline") << true << "/forged\\x0Aline is a folder" << false;
}

void TestPackageInstall::namesInReportsShowControlsEscaped()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, folderInTheWay);
    QFETCH(QString, shown);
    QFETCH(bool, unpackRefused);
    QTemporaryDir dir;
    write(dir.filePath("names.zip"), DownloadFixture::storedZip({ { entry, "data" } }));
    const QString drive = dir.filePath("drive");
    QVERIFY(QDir().mkpath(drive));
    if (folderInTheWay)
        QVERIFY(QDir().mkpath(drive + '/' + QString::fromUtf8(entry)));
    CPackageInstaller installer;
    installer.setPackageDeciphered(true);
    QVERIFY(!installer.installOntoDrive(dir.filePath("names.zip"), drive, CPackageInstaller::Progress()));
    const QString why = installer.errorText();
    // hasControl from DownloadFixture checks that the error text holds no raw control character,
    // and contains checks that the escaped form is present.
    QVERIFY2(!DownloadFixture::hasControl(why) && why.contains(shown), qPrintable(why));
    // Where the zip layer refuses the entry, its own report through the
    // static step says the same; where it does not, the name is kept as it is.
    QString unpacked;
    const bool unpackedAll = CPackageInstaller::unpack(dir.filePath("names.zip"), dir.filePath("out"),
                                                       CPackageInstaller::Progress(), nullptr, &unpacked);
    QCOMPARE(!unpackedAll, unpackRefused);
    if (unpackRefused)
        QVERIFY2(!DownloadFixture::hasControl(unpacked) && unpacked.contains(shown), qPrintable(unpacked));
    else
        QCOMPARE(filesBelow(dir.filePath("out")), QStringList{ QString::fromUtf8(entry) });
}

void TestPackageInstall::killedInstallationGoesAtTheNext()
{
    QTemporaryDir dir;
    const QString drive = dir.filePath("drive");
    QVERIFY(QDir().mkpath(drive));
    write(dir.filePath("first.zip"), DownloadFixture::storedZip({ { "First/a.txt", "a" }, { "First/b.txt", "b" } }));
    write(dir.filePath("second.zip"), DownloadFixture::storedZip({ { "Second/c.txt", "c" } }));

    // Another program installs the first package and stands still at its
    // first entry.
    QProcess holder;
    // INSTALL_HOLDER names a separate program, given the first archive and the drive. Running it
    // as another process means its locks are held outside this test's process.
    holder.start(QStringLiteral(INSTALL_HOLDER), { dir.filePath("first.zip"), drive });
    QVERIFY2(holder.waitForStarted(), qPrintable(holder.errorString()));
    // The guard kills and reaps the helper if the test fails early, so no process outlives the
    // test.
    auto stop = qScopeGuard([&] {
        holder.kill();
        holder.waitForFinished();
    });
    QVERIFY(holder.waitForReadyRead(30000));
    // Waiting for the "unpacking" line ensures the helper's staging folder exists and is locked
    // before the checks below.
    QCOMPARE(holder.readLine().trimmed(), QByteArray("unpacking"));
    const QStringList staging = stagingFolders(drive);
    QCOMPARE(staging.size(), 1);

    // Its staging folder is in use: a sweep, and a whole installation into
    // the same folder meanwhile, leave it.
    QCOMPARE(StaleTemporaries::sweep(drive, StaleTemporaries::installPatterns()), QStringList());
    CPackageInstaller meanwhile;
    meanwhile.setPackageDeciphered(true);
    // A whole second install onto the same drive, meanwhile, succeeds without touching the
    // helper's staging folder.
    QVERIFY2(meanwhile.installOntoDrive(dir.filePath("second.zip"), drive, CPackageInstaller::Progress()),
             qPrintable(meanwhile.errorText()));
    QCOMPARE(stagingFolders(drive), staging);

    // Killed there, it leaves the folder; the next installation takes it
    // away at once.
    holder.kill();
    QVERIFY(holder.waitForFinished());
    // A kill ends the helper with CrashExit, like a crash, so it never cleans up after itself.
    QCOMPARE(holder.exitStatus(), QProcess::CrashExit);
    QCOMPARE(stagingFolders(drive), staging);
    CPackageInstaller next;
    next.setPackageDeciphered(true);
    // The next install removes the stale folder once its lock is gone. The listing then shows both
    // packages and no staging folder.
    QVERIFY2(next.installOntoDrive(dir.filePath("first.zip"), drive, CPackageInstaller::Progress()),
             qPrintable(next.errorText()));
    QCOMPARE(entriesBelow(drive), (QStringList{ "First", "First/a.txt", "First/b.txt", "Second", "Second/c.txt" }));
}

void TestPackageInstall::stagingFolderTakenAwayFailsTheInstall_data()
{
    // true uses largeEntries, which is big enough to spread over threads. false uses five
    // 1000-byte entries unpacked in order.
    QTest::addColumn<bool>("large"); // spread over threads
    // false: moved away after the first entry; true: swapped, once the last
    // entry is in, for a folder of the same name holding a file of its own.
    QTest::addColumn<bool>("swappedAtTheEnd");
    QTest::newRow("in order") << false << false;
    QTest::newRow("spread over threads") << true << false;
    QTest::newRow("in order, swapped at the end") << false << true;
    QTest::newRow("spread over threads, swapped at the end") << true << true;
}

void TestPackageInstall::stagingFolderTakenAwayFailsTheInstall()
{
    // Something that minds no lock moves the staging folder away, or puts
    // another in its place: the installation fails, saying so, and nothing
    // of the package or of the other folder shows on the drive.
    QFETCH(bool, large);
    QFETCH(bool, swappedAtTheEnd);
    QTemporaryDir dir;
    const QString drive = dir.filePath("drive");
    QVERIFY(QDir().mkpath(drive));
    QList<DownloadFixture::ZipEntry> entries;
    if (large) {
        entries = largeEntries();
    } else {
        for (int i = 0; i < 5; ++i)
            entries.append({ "Soft/part" + QByteArray::number(i), QByteArray(1000, char('a' + i)) });
    }
    write(dir.filePath("pkg.zip"), DownloadFixture::storedZip(entries));
    CPackageInstaller installer;
    installer.setPackageDeciphered(true);
    QString taken;
    const bool ok = installer.installOntoDrive(dir.filePath("pkg.zip"), drive, [&](int done, int count) {
        // The callback acts once: after the first entry, or, in the swap rows, after the last,
        // when done equals the count.
        if (done != (swappedAtTheEnd ? count : 1))
            return;
        const QStringList staging = stagingFolders(drive);
        QCOMPARE(staging.size(), 1);
        taken = drive + '/' + staging.first();
        // The staging folder is renamed to "elsewhere". In the swap rows, a new folder holding
        // another file is then created at the same path.
        QVERIFY(QDir().rename(taken, dir.filePath("elsewhere")));
        if (swappedAtTheEnd)
            write(taken + "/Other/other.txt", "not the package's");
    });
    QVERIFY(!taken.isEmpty());
    QVERIFY(!ok);
    // The error names the staging path that was taken, and says it was removed or replaced.
    QVERIFY2(installer.errorText().contains(taken + ", into which the package was being unpacked, was removed or "
                                                    "replaced during the installation"),
             qPrintable(installer.errorText()));
    // Without QDir::Hidden the dot-named staging path is not listed, so this only checks that
    // nothing of the package reached the drive's visible entries.
    QCOMPARE(QDir(drive).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // The folder put in its place is not ours: left as it is.
    if (swappedAtTheEnd) {
        const QString other = QFileInfo(taken).fileName();
        // The swapped-in folder, with its own file, is still there under the staging name,
        // untouched by the failed install.
        QCOMPARE(entriesBelow(drive), (QStringList{ other, other + "/Other", other + "/Other/other.txt" }));
    } else if (!large) {
        // Never made again in order; a thread already past its look may have.
        QCOMPARE(entriesBelow(drive), QStringList());
    }
}

#include "tst_packageinstall.moc"
