// Old version folders cleared before an upgrade: which ones go, and that
// nothing else does (the newest version, other folders, files, anything
// outside the vehicles folder).
#include "versionpruner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds trees in a fresh temporary folder holding a Vehicles folder, whose subfolders are
// software folders, each holding version folders named like V10.20, and checks VersionPruner
// against them. prune walks every software folder and keeps the two newest version folders in
// natural order. Other folders, files and anything reached through a link stay where they are.
// removeFolderTree deletes one folder tree without following links. The makeFile and entries
// helpers are used by every slot to build a tree and list what is left.
bool makeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

// Hidden and system entries are included and sorted by name, so a dot file or special file left
// behind would show up in the comparisons.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

} // namespace

class TestVersionPruner : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void versionFolderNames_data();
    void versionFolderNames();
    void prune_data();
    void prune();
    void everySoftwareFolder();
    void missingVehiclesFolder();
    void linkedSoftwareFolderIsLeftAlone();
    void linkedVersionFolderIsLeftAlone();
    void removeFolderTree();

private:
    QString vehicles() const { return m_dir->filePath(QStringLiteral("Vehicles")); }
    // Owned: made in init together with an empty Vehicles folder, and deleted in cleanup.
    QTemporaryDir* m_dir = nullptr;
};

void TestVersionPruner::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(vehicles()));
}

void TestVersionPruner::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

void TestVersionPruner::versionFolderNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isVersion");
    // The rows show the accepted shape: V or v, then runs of digits separated by dots. A bare V, a
    // trailing dot, a suffix or a missing prefix are refused.
    QTest::newRow("V10.20") << "V10.20" << true;
    QTest::newRow("lower case") << "v9.8" << true;
    QTest::newRow("three parts") << "V1.00.000" << true;
    QTest::newRow("no dots") << "V5" << true;
    QTest::newRow("no prefix") << "10.20" << false;
    QTest::newRow("suffix") << "V2.0beta" << false;
    QTest::newRow("word") << "Data" << false;
    QTest::newRow("only V") << "V" << false;
    QTest::newRow("trailing dot") << "V1." << false;
    QTest::newRow("dot dot") << ".." << false;
}

void TestVersionPruner::versionFolderNames()
{
    QFETCH(QString, name);
    QFETCH(bool, isVersion);
    QCOMPARE(VersionPruner::isVersionFolderName(name), isVersion);
}

void TestVersionPruner::prune_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("left");

    QTest::newRow("three: the oldest goes") << QStringList{ "V1.00", "V2.00", "V3.00" } << QStringList()
                                            << QStringList{ "V2.00", "V3.00" };
    QTest::newRow("two stay") << QStringList{ "V1.00", "V2.00" } << QStringList() << QStringList{ "V1.00", "V2.00" };
    QTest::newRow("one stays") << QStringList{ "V1.00" } << QStringList() << QStringList{ "V1.00" };
    // Order is numeric per part, V8.5 < V9.00 < V10.00 < V10.10, so V10 is not taken as older than
    // V9 as plain text order would.
    QTest::newRow("natural order: V10 is newer than V9")
        << QStringList{ "V9.00", "V10.00", "V10.10", "V8.5" } << QStringList() << QStringList{ "V10.00", "V10.10" };
    QTest::newRow("V100 and above count like any other")
        << QStringList{ "V98.0", "V100.00", "V99.0" } << QStringList() << QStringList{ "V100.00", "V99.0" };
    QTest::newRow("either letter case") << QStringList{ "v1.00", "V2.00", "v3.00" } << QStringList()
                                        << QStringList{ "V2.00", "v3.00" };
    QTest::newRow("other folders neither count nor go")
        << QStringList{ "V1.00", "V2.00", "Data", "V2.0beta", "backup" } << QStringList()
        << QStringList{ "Data", "V1.00", "V2.00", "V2.0beta", "backup" };
    // V0.50 here is a file. It is neither counted as a version nor removed, although its name is
    // the oldest.
    QTest::newRow("files never go") << QStringList{ "V1.00", "V2.00", "V3.00" } << QStringList{ "V0.50", "readme.txt" }
                                    << QStringList{ "V0.50", "V2.00", "V3.00", "readme.txt" };
}

void TestVersionPruner::prune()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    QFETCH(QStringList, left);
    const QString software = vehicles() + QStringLiteral("/BMW");
    // Every version folder gets a file inside, so prune has contents to delete and not just an
    // empty folder.
    for (const QString& f : folders)
        QVERIFY(makeFile(software + QLatin1Char('/') + f + QStringLiteral("/INI_EN")));
    for (const QString& f : files)
        QVERIFY(makeFile(software + QLatin1Char('/') + f));

    QStringList removed;
    QVERIFY(VersionPruner::prune(vehicles(), &removed));
    QStringList expectedLeft = left;
    expectedLeft.sort();
    QCOMPARE(entries(software), expectedLeft);
    // Only version folders are removed, so the count is folders minus the folders left. For "files
    // never go": 3 - (4 - 2) = 1.
    QCOMPARE(removed.size(), folders.size() - (left.size() - files.size()));
    // Removed paths start with the canonical Vehicles path, so links in the temporary folder's own
    // path are resolved before the prefix check.
    for (const QString& path : removed)
        QVERIFY(path.startsWith(QFileInfo(vehicles()).canonicalFilePath() + QStringLiteral("/BMW/")));
}

void TestVersionPruner::everySoftwareFolder()
{
    for (const QString& v : { "V1", "V2", "V3" }) {
        QVERIFY(makeFile(vehicles() + QStringLiteral("/BMW/") + v + QStringLiteral("/a")));
        QVERIFY(makeFile(vehicles() + QStringLiteral("/MKFORD/") + v + QStringLiteral("/a")));
    }
    // A loose file directly under Vehicles is not a software folder and stays.
    QVERIFY(makeFile(vehicles() + QStringLiteral("/loose.txt")));
    QVERIFY(VersionPruner::prune(vehicles()));
    QCOMPARE(entries(vehicles() + QStringLiteral("/BMW")), QStringList({ "V2", "V3" }));
    QCOMPARE(entries(vehicles() + QStringLiteral("/MKFORD")), QStringList({ "V2", "V3" }));
    QVERIFY(QFile::exists(vehicles() + QStringLiteral("/loose.txt")));
}

void TestVersionPruner::missingVehiclesFolder()
{
    // A missing folder and an empty path both make prune return false.
    QVERIFY(!VersionPruner::prune(m_dir->filePath(QStringLiteral("nothing"))));
    QVERIFY(!VersionPruner::prune(QString()));
}

void TestVersionPruner::linkedSoftwareFolderIsLeftAlone()
{
    // A software folder that is a link to a folder elsewhere: what it points
    // at lies outside the vehicles folder and stays whole.
    const QString outside = m_dir->filePath(QStringLiteral("elsewhere"));
    // Three version folders outside Vehicles would lose V1 if the link were followed.
    for (const QString& v : { "V1", "V2", "V3" })
        QVERIFY(makeFile(outside + QLatin1Char('/') + v + QStringLiteral("/keep")));
    QVERIFY(QFile::link(outside, vehicles() + QStringLiteral("/LINKED")));
    QVERIFY(VersionPruner::prune(vehicles()));
    QCOMPARE(entries(outside), QStringList({ "V1", "V2", "V3" }));
}

void TestVersionPruner::linkedVersionFolderIsLeftAlone()
{
    const QString outside = m_dir->filePath(QStringLiteral("elsewhere"));
    QVERIFY(makeFile(outside + QStringLiteral("/keep")));
    const QString software = vehicles() + QStringLiteral("/BMW");
    QVERIFY(makeFile(software + QStringLiteral("/V5/a")));
    QVERIFY(makeFile(software + QStringLiteral("/V6/a")));
    QVERIFY(QFile::link(outside, software + QStringLiteral("/V1")));
    QVERIFY(VersionPruner::prune(vehicles()));
    QVERIFY(QFile::exists(outside + QStringLiteral("/keep")));
    // The V1 link is neither pruned nor counted, so V5 and V6 are the two newest and nothing goes.
    QCOMPARE(entries(software), QStringList({ "V1", "V5", "V6" }));
}

void TestVersionPruner::removeFolderTree()
{
    const QString tree = m_dir->filePath(QStringLiteral("parent/tree"));
    QVERIFY(makeFile(tree + QStringLiteral("/a/b/c.txt")));
    const QString outside = m_dir->filePath(QStringLiteral("outside"));
    QVERIFY(makeFile(outside + QStringLiteral("/keep")));
    QVERIFY(QFile::link(outside, tree + QStringLiteral("/link")));

    QVERIFY(VersionPruner::removeFolderTree(tree));
    QVERIFY(!QFileInfo::exists(tree));
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("parent"))).isDir()); // the empty parent stays
    QVERIFY(QFile::exists(outside + QStringLiteral("/keep")));              // links are not followed
    // A second call on a path that no longer exists still returns true.
    QVERIFY(VersionPruner::removeFolderTree(tree));                         // nothing there: nothing to do
}

QTEST_MAIN(TestVersionPruner)
#include "tst_versionpruner.moc"
