#include "copydirectory.h"
#include "cpackageinstaller.h"
#include "fixedtext.h"
#include "downloadfixture.h"
#include "packagefilename.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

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
    void copyNeedsTheTargetParent();
    void moveIntoMerges();
    void moveIntoRefusesFileOverFolder();
    void mobileApplicationIsNotReplaced();
    void largePackageUnpacksWhole();
    void largePackageBadEntryFails();
    void largePackageSameNamesInOrder();

private:
    static void write(const QString& path, const QByteArray& bytes);
    static QStringList files(const QString& folder);
};

void TestPackageInstall::write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList TestPackageInstall::files(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(folder.size() + 1);
    out.sort();
    return out;
}

void TestPackageInstall::fileNameFromDisposition_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("name");
    QTest::newRow("quoted") << QByteArray("attachment;filename=\"pkg.zip\"") << "pkg.zip";
    QTest::newRow("unquoted") << QByteArray("attachment; filename=pkg.zip; size=3") << "pkg.zip";
    QTest::newRow("semicolon inside quotes") << QByteArray("attachment;filename=\"a;b.zip\"") << "a;b.zip";
    QTest::newRow("UTF-8") << QByteArray("attachment;filename=\"\xe5\xae\x9d\xe9\xa9\xac.zip\"") << "宝马.zip";
    QTest::newRow("no name") << QByteArray("attachment") << "";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestPackageInstall::fileNameFromDisposition()
{
    QFETCH(QByteArray, value);
    QTEST(PackageFileName::fromContentDisposition(value), "name");
}

void TestPackageInstall::sanitisedName_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << "BMW_V2.00.zip" << "BMW_V2.00.zip";
    QTest::newRow("traversal") << "../../evil.zip" << "evil.zip";
    QTest::newRow("backslash traversal") << "..\\..\\evil.zip" << "evil.zip";
    QTest::newRow("absolute") << "/etc/cron.d/job" << "job";
    QTest::newRow("drive") << "C:evil.zip" << "evil.zip";
    QTest::newRow("drive and root") << "C:\\Windows\\evil.zip" << "evil.zip";
    QTest::newRow("dot dot") << ".." << "";
    QTest::newRow("folder only") << "dir/" << "";
    QTest::newRow("installed list") << "Setup.xml" << "";
    QTest::newRow("waiting list, other case") << "../waitsetup.XML" << "";
    QTest::newRow("profile") << "UpdateProfile.xml" << "";
    QTest::newRow("hidden") << ".tavro-download-abc" << "";
    QTest::newRow("control character") << "a\nb.zip" << "";
    QTest::newRow("Chinese") << "宝马.zip" << "宝马.zip";
}

void TestPackageInstall::sanitisedName()
{
    QFETCH(QString, given);
    QTEST(PackageFileName::sanitise(given), "stored");
}

void TestPackageInstall::copyReplacesReadOnlyFiles()
{
    QTemporaryDir dir;
    write(dir.filePath("c/a.txt"), "new");
    write(dir.filePath("c/sub/b.txt"), "bee");
    QFile::setPermissions(dir.filePath("c/sub/b.txt"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                          | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
    write(dir.filePath("d/a.txt"), "old");
    QFile::setPermissions(dir.filePath("d/a.txt"), QFile::ReadOwner);
    QVERIFY(copyDirectory(QDir(dir.filePath("c")), QDir(dir.filePath("d")), true));
    QCOMPARE(files(dir.filePath("d")), (QStringList{ "a.txt", "sub/b.txt" }));
    QFile a(dir.filePath("d/a.txt"));
    QVERIFY(a.open(QIODevice::ReadOnly));
    QCOMPARE(a.readAll(), QByteArray("new"));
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
    QVERIFY(copyDirectoryTree(QDir(dir.filePath("c")), QDir(dir.filePath("d")), "Download", true));
    QCOMPARE(files(dir.filePath("d")), (QStringList{ "Vehicles/BMW/z.txt", "a.txt" }));
    QVERIFY(copyDirectoryTree(QDir(dir.filePath("c/Download")), QDir(dir.filePath("e")), "Download", true));
    QVERIFY(!QFile::exists(dir.filePath("e")));
}

void TestPackageInstall::copyNeedsTheTargetParent()
{
    QTemporaryDir dir;
    write(dir.filePath("c/a.txt"), "a");
    QVERIFY(!copyDirectory(QDir(dir.filePath("c")), QDir(dir.filePath("missing/d")), true));
    QVERIFY(!QFile::exists(dir.filePath("missing")));
}

void TestPackageInstall::moveIntoMerges()
{
    QTemporaryDir dir;
    write(dir.filePath("stage/V2.00/INI_EN"), "new ini");
    write(dir.filePath("stage/V2.00/data.dat"), "data");
    write(dir.filePath("soft/V2.00/INI_EN"), "old ini");
    write(dir.filePath("soft/V2.00/keep.txt"), "keep");
    write(dir.filePath("soft/V1.00/INI_EN"), "v1");
    QString why;
    QVERIFY2(CPackageInstaller::moveInto(dir.filePath("stage"), dir.filePath("soft"), &why), qPrintable(why));
    QCOMPARE(files(dir.filePath("soft")),
             (QStringList{ "V1.00/INI_EN", "V2.00/INI_EN", "V2.00/data.dat", "V2.00/keep.txt" }));
    QFile ini(dir.filePath("soft/V2.00/INI_EN"));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QCOMPARE(ini.readAll(), QByteArray("new ini"));
    QCOMPARE(files(dir.filePath("stage")), QStringList());
}

void TestPackageInstall::moveIntoRefusesFileOverFolder()
{
    QTemporaryDir dir;
    write(dir.filePath("stage/V2.00"), "a file");
    write(dir.filePath("soft/V2.00/INI_EN"), "ini");
    QString why;
    QVERIFY(!CPackageInstaller::moveInto(dir.filePath("stage"), dir.filePath("soft"), &why));
    QVERIFY(!why.isEmpty());
    QVERIFY(QFile::exists(dir.filePath("soft/V2.00/INI_EN")));
}

void TestPackageInstall::mobileApplicationIsNotReplaced()
{
    QTemporaryDir dir;
    write(dir.filePath("Update/app.apk"), "PK new");
    write(dir.filePath("usb/tavroMirun/Tavro_Mirun.apk"), "old");
    SoftItem app;
    app.softId = 0;
    app.type = 2;
    CPackageInstaller::Device device;
    device.kind = 2;
    device.drive = dir.filePath("usb");
    device.installRoot = dir.path();
    CPackageInstaller installer;
    QVERIFY(!installer.install(app, dir.filePath("Update/app.apk"), device));
    QVERIFY(!installer.errorText().isEmpty());
    QCOMPARE(installer.installFolder(), dir.filePath("usb/tavroMirun"));
    QFile::remove(dir.filePath("usb/tavroMirun/Tavro_Mirun.apk"));
    QVERIFY(installer.install(app, dir.filePath("Update/app.apk"), device));
    QFile f(dir.filePath("usb/tavroMirun/Tavro_Mirun.apk"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("PK new"));
}

QTEST_MAIN(TestPackageInstall)
// Big enough to be spread over threads.
static QList<DownloadFixture::ZipEntry> largeEntries()
{
    QList<DownloadFixture::ZipEntry> entries;
    for (int i = 0; i < 6; ++i) {
        QByteArray data(int(3 << 20) - i, char('a' + i));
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
        QVERIFY(f.readAll() == e.data);
    }
    // One report per entry, in order, from this thread.
    QCOMPARE(total, entries.size());
    QList<int> expected;
    for (int i = 1; i <= entries.size(); ++i)
        expected << i;
    QCOMPARE(reported, expected);
    QCOMPARE(files(dir.filePath("out")).size(), entries.size());
}

void TestPackageInstall::largePackageBadEntryFails()
{
    QTemporaryDir dir;
    QList<DownloadFixture::ZipEntry> entries = largeEntries();
    entries[2].badCrc = true;
    write(dir.filePath("pkg.zip"), DownloadFixture::storedZip(entries));
    QString why;
    QVERIFY(!CPackageInstaller::unpack(dir.filePath("pkg.zip"), dir.filePath("out"), CPackageInstaller::Progress(),
                                       nullptr, &why));
    QVERIFY2(why.contains("entry 2"), qPrintable(why));
    // The broken entry never takes its name, and no temporary file stays.
    QVERIFY(!QFileInfo::exists(dir.filePath("out/L/part2.bin")));
    for (const QString& f : files(dir.filePath("out")))
        QVERIFY2(!f.contains(".tavro-unzip-"), qPrintable(f));

    // A stop asked for before the start unpacks nothing.
    QAtomicInt cancel(1);
    write(dir.filePath("good.zip"), DownloadFixture::storedZip(largeEntries()));
    QVERIFY(!CPackageInstaller::unpack(dir.filePath("good.zip"), dir.filePath("stopped"), CPackageInstaller::Progress(),
                                       &cancel, &why));
    QVERIFY(files(dir.filePath("stopped")).isEmpty());
}

void TestPackageInstall::largePackageSameNamesInOrder()
{
    // The later of two entries of one name wins, as when unpacked in order.
    QTemporaryDir dir;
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

#include "tst_packageinstall.moc"
