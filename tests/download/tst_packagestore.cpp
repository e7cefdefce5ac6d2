// Where a finished download waits in "Update": it never takes the place of
// what lies there, its path fits the waiting list's record, a record is
// never written with a cut path, and nothing goes through an "Update" that
// is a symbolic link.
#include "cmyqhttp.h"
#include "downloadfixture.h"
#include "installrecord.h"
#include "installroot.h"
#include "packageholder.h"
#include "packagestore.h"
#include "updatelink.h"
#include "machineskip.h"

#include <QProcess>
#include <QTranslator>
#include <QtTest>

#include <cerrno>
#include <memory>

#include <unistd.h>

using namespace DownloadFixture;

class TestPackageStore : public QObject
{
    Q_OBJECT
private slots:
    void takenNamesStay_data();
    void takenNamesStay();
    void namesFitTheRecord_data();
    void namesFitTheRecord();
    void longServerNameIsKeptWhole();
    void racingProgramsKeepEveryPackage_data();
    void racingProgramsKeepEveryPackage();
    void killedRunsLeaveNoPackageUnnamed();
    void markersNameOnePackage_data();
    void markersNameOnePackage();
    void recordIsNeverCut_data();
    void recordIsNeverCut();
    void replacedRecordTakesItsCopy();
    void linkedUpdateFolder_data();
    void linkedUpdateFolder();

private:
    static QStringList markers(const QString& folder)
    {
        return QDir(folder).entryList({ ".tavro-keeping-*" }, QDir::AllEntries | QDir::Hidden | QDir::System);
    }
    static bool write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
};

void TestPackageStore::takenNamesStay_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("taken"); // files there already ("/" at the end: a folder, "@": a dangling link)
    QTest::addColumn<QString>("stored");
    QTest::newRow("free") << "keep.zip" << QStringList() << "keep.zip";
    QTest::newRow("taken") << "keep.zip" << QStringList{ "keep.zip" } << "keep (2).zip";
    QTest::newRow("taken twice") << "keep.zip" << QStringList{ "keep.zip", "keep (2).zip" } << "keep (3).zip";
    QTest::newRow("no extension") << "runner" << QStringList{ "runner" } << "runner (2)";
    QTest::newRow("two dots") << "pkg.tar.gz" << QStringList{ "pkg.tar.gz" } << "pkg.tar (2).gz";
    QTest::newRow("a folder") << "keep.zip" << QStringList{ "keep.zip/" } << "keep (2).zip";
    QTest::newRow("a dangling link") << "keep.zip" << QStringList{ "keep.zip@" } << "keep (2).zip";
}

void TestPackageStore::takenNamesStay()
{
    QFETCH(QString, name);
    QFETCH(QStringList, taken);
    QFETCH(QString, stored);
    QTemporaryDir dir;
    const QString folder = dir.path();
    for (const QString& t : taken) {
        if (t.endsWith('/'))
            QVERIFY(QDir().mkpath(folder + '/' + t));
        else if (t.endsWith('@'))
            QVERIFY(QFile::link(folder + "/nowhere", folder + '/' + t.chopped(1)));
        else
            QVERIFY(write(folder + '/' + t, "earlier " + t.toUtf8()));
    }
    const QString temp = folder + "/.tavro-download-abc";
    QVERIFY(write(temp, "new"));
    QString why;
    const QString path = PackageStore::keep(temp, folder, name, &why);
    QVERIFY2(!path.isEmpty(), qPrintable(why));
    QCOMPARE(path, folder + '/' + stored);
    QCOMPARE(Environment::read(path), QByteArray("new"));
    QVERIFY(!QFile::exists(temp));
    // What was there stays as it was.
    for (const QString& t : taken) {
        if (t.endsWith('/'))
            QVERIFY(QFileInfo(folder + '/' + t).isDir());
        else if (t.endsWith('@'))
            QVERIFY(QFileInfo(folder + '/' + t.chopped(1)).isSymLink() && !QFile::exists(folder + "/nowhere"));
        else
            QCOMPARE(Environment::read(folder + '/' + t), "earlier " + t.toUtf8());
    }
}

void TestPackageStore::namesFitTheRecord_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("maxBytes"); // for the whole path "/u/<name>"
    QTest::addColumn<QString>("candidate");
    QTest::newRow("fits") << "abcdefghij.zip" << 1 << 17 << "abcdefghij.zip";
    QTest::newRow("shortened") << "abcdefghij.zip" << 1 << 12 << "abcde.zip";
    QTest::newRow("numbered and shortened") << "abcdefghij.zip" << 2 << 12 << "a (2).zip";
    QTest::newRow("whole characters") << "宝马宝马.zip" << 1 << 14 << "宝马.zip";
    QTest::newRow("whole surrogate pairs") << "😀😀😀.zip" << 1 << 18 << "😀😀.zip";
    QTest::newRow("cannot fit: kept") << "abcdefghij.zip" << 1 << 7 << "abcdefghij.zip";
    QTest::newRow("extension too long: kept") << "a.abcdefghij" << 1 << 12 << "a.abcdefghij";
}

void TestPackageStore::namesFitTheRecord()
{
    QFETCH(QString, name);
    QFETCH(int, n);
    QFETCH(int, maxBytes);
    QTEST(PackageStore::candidate("/u", name, n, maxBytes), "candidate");
}

void TestPackageStore::longServerNameIsKeptWhole()
{
    QTemporaryDir dir;
    const QString temp = dir.filePath(".tavro-download-abc");
    QVERIFY(write(temp, "long"));
    QString why;
    const QString path = PackageStore::keep(temp, dir.path(), longPackageName(), &why);
    QVERIFY2(!path.isEmpty(), qPrintable(why));
    QCOMPARE(path.toUtf8().size(), PackageStore::maxPathBytes());
    QVERIFY(path.endsWith("LLL.zip"));
    QCOMPARE(Environment::read(path), QByteArray("long"));
}

void TestPackageStore::racingProgramsKeepEveryPackage_data()
{
    // How the file system fails the calls it lacks (0: it has the call).
    QTest::addColumn<int>("renameNoReplaceErrno");
    QTest::addColumn<int>("linkErrno");
    QTest::addColumn<int>("folderLockErrno");
    QTest::newRow("every call there") << 0 << 0 << 0;
    QTest::newRow("no rename without replacing, no links (vfat)") << EINVAL << EPERM << 0;
    QTest::newRow("neither call known to the kernel") << ENOSYS << ENOSYS << 0;
    QTest::newRow("no folder lock either") << EINVAL << EOPNOTSUPP << ENOLCK;
}

void TestPackageStore::racingProgramsKeepEveryPackage()
{
    QFETCH(int, renameNoReplaceErrno);
    QFETCH(int, linkErrno);
    QFETCH(int, folderLockErrno);
    const int programs = 6;
    const int each = 20;
    QTemporaryDir dir;
    const QString folder = dir.path();
    QVERIFY(write(folder + "/keep.zip", "kept by an earlier run"));
    // Six programs keep twenty packages each under the same name at once.
    std::vector<std::unique_ptr<QProcess>> keepers;
    for (int p = 0; p < programs; ++p) {
        keepers.emplace_back(new QProcess);
        keepers.back()->start(QStringLiteral(PACKAGE_KEEPER),
                              { "race", folder, "keep.zip", QString::number(each), QStringLiteral("p%1").arg(p),
                                QString::number(renameNoReplaceErrno), QString::number(linkErrno),
                                QString::number(folderLockErrno) });
        QVERIFY2(keepers.back()->waitForStarted(), qPrintable(keepers.back()->errorString()));
    }
    for (auto& keeper : keepers) {
        QVERIFY(keeper->canReadLine() || keeper->waitForReadyRead(30000));
        QCOMPARE(keeper->readLine(), QByteArray("ready\n"));
    }
    for (auto& keeper : keepers) {
        keeper->write("go\n");
        QVERIFY(keeper->waitForBytesWritten(30000));
    }
    QSet<QString> paths;
    for (auto& keeper : keepers) {
        QVERIFY(keeper->waitForFinished(120000));
        const QString said = QString::fromLocal8Bit(keeper->readAllStandardOutput());
        QVERIFY2(keeper->exitStatus() == QProcess::NormalExit && keeper->exitCode() == 0,
                 qPrintable(said + QString::fromLocal8Bit(keeper->readAllStandardError())));
        for (const QString& path : said.split('\n', Qt::SkipEmptyParts))
            paths.insert(path);
    }
    // Every package under a name of its own, the earlier one as it was,
    // nothing else left.
    QCOMPARE(paths.size(), programs * each);
    QSet<QByteArray> contents;
    for (const QString& path : qAsConst(paths)) {
        QVERIFY2(QFileInfo(path).fileName().startsWith("keep ("), qPrintable(path));
        contents.insert(Environment::read(path));
    }
    QSet<QByteArray> expected;
    for (int p = 0; p < programs; ++p)
        for (int k = 1; k <= each; ++k)
            expected.insert(QStringLiteral("p%1-%2").arg(p).arg(k).toUtf8());
    QCOMPARE(contents, expected);
    QCOMPARE(Environment::read(folder + "/keep.zip"), QByteArray("kept by an earlier run"));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
             programs * each + 1);
}

void TestPackageStore::killedRunsLeaveNoPackageUnnamed()
{
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QString update = InstallRoot::updateFolder();
    const QString waitList = InstallRoot::waitSetupListPath();
    // A file no run of ours kept: not ours to judge.
    QVERIFY(write(update + "/mine.zip", "nobody's package"));
    // Three other programs keep "keep.zip": the first stands still before
    // its record, the second after it, the third lives on.
    PackageHolder first(update, "first");
    PackageHolder second(update, "second", true);
    PackageHolder third(update, "third");
    QCOMPARE(first.path, update + "/keep.zip");
    QCOMPARE(second.path, update + "/keep (2).zip");
    QVERIFY(second.recorded);
    QCOMPARE(third.path, update + "/keep (3).zip");
    QCOMPARE(markers(update).size(), 3);

    // While they live, nothing goes.
    QCOMPARE(PackageStore::reclaim(update, waitList), QStringList());
    QCOMPARE(markers(update).size(), 3);

    // Killed, the first leaves a package nothing names: it goes; the
    // recorded one stays.
    first.kill();
    second.kill();
    QCOMPARE(PackageStore::reclaim(update, waitList), QStringList{ update + "/keep.zip" });
    QCOMPARE(Environment::read(update + "/keep (2).zip"), QByteArray("second"));
    QCOMPARE(waitingPackage(Environment::read(waitList), 900), update + "/keep (2).zip");
    QCOMPARE(Environment::read(update + "/keep (3).zip"), QByteArray("third"));
    QCOMPARE(Environment::read(update + "/mine.zip"), QByteArray("nobody's package"));
    QCOMPARE(markers(update).size(), 1);

    // The name is free again.
    QVERIFY(write(update + "/.tavro-download-next", "next"));
    QString why;
    QCOMPARE(PackageStore::keep(update + "/.tavro-download-next", update, "keep.zip", &why), update + "/keep.zip");

    third.kill();
    QCOMPARE(PackageStore::reclaim(update, waitList), QStringList{ update + "/keep (3).zip" });
    QCOMPARE(markers(update), QStringList());
    QCOMPARE(Environment::read(update + "/keep.zip"), QByteArray("next"));
    QCOMPARE(Environment::read(update + "/mine.zip"), QByteArray("nobody's package"));
}

void TestPackageStore::markersNameOnePackage_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name"); // empty: names nothing
    QTest::newRow("whole") << QByteArray("keep (2).zip\n") << "keep (2).zip";
    QTest::newRow("UTF-8") << QByteArray("\xe5\xae\x9d\xe9\xa9\xac.zip\n") << "宝马.zip";
    QTest::newRow("cut short") << QByteArray("keep (2).z") << "";
    QTest::newRow("two names") << QByteArray("a.zip\nb.zip\n") << "";
    QTest::newRow("a path") << QByteArray("../a.zip\n") << "";
    QTest::newRow("a temporary's name") << QByteArray(".tavro-download-x\n") << "";
    QTest::newRow("a list's name") << QByteArray("WaitSetup.xml\n") << "";
    QTest::newRow("a NUL") << QByteArray("a\0b.zip\n", 8) << "";
    QTest::newRow("not UTF-8") << QByteArray("\xff.zip\n") << "";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestPackageStore::markersNameOnePackage()
{
    QFETCH(QByteArray, content);
    QTEST(PackageStore::markedName(content), "name");
}

void TestPackageStore::recordIsNeverCut_data()
{
    QTest::addColumn<int>("packageNameLength");
    QTest::addColumn<int>("folderNameLength");
    QTest::addColumn<QString>("refusal"); // empty: recorded
    QTest::newRow("both fit") << 20 << 20 << "";
    QTest::newRow("package path too long") << 300 << 20 << "package";
    QTest::newRow("install folder too long") << 20 << 300 << "install folder";
}

void TestPackageStore::recordIsNeverCut()
{
    QFETCH(int, packageNameLength);
    QFETCH(int, folderNameLength);
    QFETCH(QString, refusal);
    TempInstallRoot root;
    const QString package = InstallRoot::updateFile(QString(packageNameLength, 'p'));
    const QString folder = "/media/usb/" + QString(folderNameLength, 'f');
    QString why;
    const bool recorded = InstallRecord::record(broken(), false, package, folder, &why);
    const QByteArray list = Environment::read(InstallRoot::waitSetupListPath());
    if (refusal.isEmpty()) {
        QVERIFY2(recorded, qPrintable(why));
        QVERIFY(list.contains("<srcPath>" + package.toUtf8() + "</srcPath>"));
        QVERIFY(list.contains("<installPath>" + folder.toUtf8() + "</installPath>"));
        return;
    }
    QVERIFY(!recorded);
    QVERIFY2(why.contains("its " + refusal) && why.contains("the record holds 259"), qPrintable(why));
    QVERIFY(!QFile::exists(InstallRoot::waitSetupListPath()));
}

void TestPackageStore::replacedRecordTakesItsCopy()
{
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QString first = InstallRoot::updateFile("keep.zip");
    const QString second = InstallRoot::updateFile("keep (2).zip");
    const QString third = InstallRoot::updateFile("keep (3).zip");
    for (const QString& p : { first, second, third })
        QVERIFY(write(p, p.toUtf8()));
    // KeepA waits with the first copy; KeepB's record names the same file.
    QVERIFY(InstallRecord::record(keepA(), false, first, "/media/usb"));
    QVERIFY(InstallRecord::record(keepB(), false, first, "/media/usb"));
    // KeepA fails again: its new record names the second copy; the first
    // stays, KeepB still waits with it.
    QVERIFY(InstallRecord::record(keepA(), false, second, "/media/usb"));
    QVERIFY(QFile::exists(first));
    // KeepB fails again: nothing names the first copy any more.
    QVERIFY(InstallRecord::record(keepB(), false, third, "/media/usb"));
    QVERIFY(!QFile::exists(first));
    QVERIFY(QFile::exists(second) && QFile::exists(third));
    // Another version's record replaces nothing.
    SoftItem newer = keepA();
    FixedText::set(newer.upgradeVersion, QStringLiteral("V2.0"));
    QVERIFY(write(first, "V2.0"));
    QVERIFY(InstallRecord::record(newer, false, first, "/media/usb"));
    QVERIFY(QFile::exists(second));
    const QByteArray list = Environment::read(InstallRoot::waitSetupListPath());
    QCOMPARE(waitingPackage(list, 223), third);
    QCOMPARE(list.count("<soft softId=\"222\">"), 2);
}

void TestPackageStore::linkedUpdateFolder_data()
{
    QTest::addColumn<int>("kind"); // UpdateLink::Kind
    QTest::addColumn<QString>("refusal"); // what the reason says after "symbolic link"; empty: followed
    QTest::newRow("own link to an owner-only folder") << int(UpdateLink::OwnFolder) << "";
    QTest::newRow("to a folder others can write") << int(UpdateLink::FolderOthersWrite) << "to a folder others can write";
    QTest::newRow("to a folder its group can write") << int(UpdateLink::FolderGroupWrites)
                                                     << "to a folder its group";
    QTest::newRow("another user's link") << int(UpdateLink::LinkOfAnotherUser) << "owned by another user";
    QTest::newRow("to another user's folder") << int(UpdateLink::FolderOfAnotherUser)
                                              << "to a folder owned by another user";
    QTest::newRow("to a file") << int(UpdateLink::NotAFolder) << "to something that is not a folder";
    QTest::newRow("to nothing") << int(UpdateLink::Nowhere) << "that leads nowhere";
}

void TestPackageStore::linkedUpdateFolder()
{
    QFETCH(int, kind);
    QFETCH(QString, refusal);
    TempInstallRoot root;
    const UpdateLink link(UpdateLink::Kind(kind), InstallRoot::updateFolder());
    if (!link.failure().isEmpty())
        TAVRO_MACHINE_SKIP(link.failure());
    // The reasons read in English; the folder's group is shared.
    QTranslator english;
    QVERIFY(english.load(QCoreApplication::applicationDirPath() + "/languages/TavroMekorupdate_en.qm"));
    QCoreApplication::installTranslator(&english);
    InstallRoot::setGroupLookup([](quint32, QVector<quint32>* members, QVector<quint32>* primaryOf) {
        primaryOf->append(quint32(::geteuid()));
        members->append(4242);
        return true;
    });
    const std::shared_ptr<void> restore(nullptr, [](void*) { InstallRoot::setGroupLookup({}); });
    const QStringList before = link.entries();
    QString why;
    const bool followed = InstallRoot::ensureUpdateFolder(&why);
    if (!refusal.isEmpty()) {
        QVERIFY(!followed);
        QVERIFY2(why.contains("symbolic link " + refusal), qPrintable(why));
        // Every user of the folder says so.
        QVERIFY(!InstallRecord::record(toolBox(), true, QString(), "/media/usb", &why));
        QVERIFY2(why.contains("symbolic link " + refusal), qPrintable(why));
        QVERIFY(!InstallRecord::record(broken(), false, InstallRoot::updateFile("broken.zip"), "/media/usb", &why));
        QVERIFY2(why.contains("symbolic link " + refusal), qPrintable(why));
        QVERIFY(CMyQHttp::replyFilePath("serials.xml").isEmpty());
        // Where it points stays as it was.
        QCOMPARE(link.entries(), before);
        QVERIFY(QFileInfo(InstallRoot::updateFolder()).isSymLink());
        return;
    }
    // The user's own folder elsewhere serves as "Update" itself.
    QVERIFY2(followed, qPrintable(why));
    QVERIFY(InstallRecord::record(toolBox(), true, QString(), "/media/usb", &why));
    QVERIFY(write(InstallRoot::updateFile(".tavro-download-x"), "broken"));
    QCOMPARE(PackageStore::keep(InstallRoot::updateFile(".tavro-download-x"), InstallRoot::updateFolder(), "broken.zip", &why),
             InstallRoot::updateFile("broken.zip"));
    QVERIFY(InstallRecord::record(broken(), false, InstallRoot::updateFile("broken.zip"), "/media/usb", &why));
    QCOMPARE(CMyQHttp::replyFilePath("serials.xml"), InstallRoot::updateFile("serials.xml"));
    QCOMPARE(link.entries(), (QStringList{ "Setup.xml", "WaitSetup.xml", "broken.zip" }));
    QCOMPARE(QFile::permissions(link.target()) & 0x0077, QFile::Permissions());
    QVERIFY(QFileInfo(InstallRoot::updateFolder()).isSymLink());
}

QTEST_GUILESS_MAIN(TestPackageStore)
#include "tst_packagestore.moc"
