// What a killed run leaves behind is removed before the next one, however
// young; what a run going on now holds (its lock), and anything not ours,
// stays.
#include "staletemporaries.h"
#include "temporarylock.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets both the access and the modification time of path to the current time minus seconds. With 2
// * 3600 that is two hours back. AT_SYMLINK_NOFOLLOW stamps a link itself and leaves its target
// alone. Returns true only if utimensat succeeds.
bool age(const QString& path, int seconds)
{
    // times[0] is the access time and times[1] the modification time. Copying the first into the
    // second gives both the same age.
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Creates or truncates path and writes one byte. Returns true only if the open succeeds and
// exactly that byte is written. The byte makes the file non-empty, and so also any folder that
// holds it.
bool make(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

} // namespace

class TestStaleTemporaries : public QObject
{
    Q_OBJECT
private slots:
    void sweepsOnlyOurs();
    void likeNamedEntriesStay_data();
    void likeNamedEntriesStay();
    void entriesInUseStay_data();
    void entriesInUseStay();
    void madeEntriesAreLockedAtOnce_data();
    void madeEntriesAreLockedAtOnce();
};

// One folder holds every kind of entry the sweep can meet: stamped and unstamped staging folders,
// a stamp without its folder, an empty stamp beside a non-empty folder, old and young half files,
// a download, an unrelated file and a link. The install sweep must take exactly the expected set.
// The update sweep then takes only the download.
void TestStaleTemporaries::sweepsOnlyOurs()
{
    QTemporaryDir dir;
    const QString f = dir.path();
    // A killed installation's staging folder, stamped as it was made.
    QVERIFY(QDir().mkpath(f + "/.tavro-install-Old001/Vehicles"));
    QVERIFY(make(f + "/.tavro-install-Old001/Vehicles/INI_EN"));
    QVERIFY(StaleTemporaries::makeStagingStamp(f + "/.tavro-install-Old001"));
    // One killed before its stamp: still empty.
    QVERIFY(QDir().mkpath(f + "/.tavro-install-Empty1"));
    // A stamp whose folder went before it.
    QVERIFY(StaleTemporaries::makeStagingStamp(f + "/.tavro-install-Gone01"));
    // Killed before its stamp held anything: an empty folder and stamp.
    QVERIFY(QDir().mkpath(f + "/.tavro-install-Empty2"));
    // The QFile is destroyed at the end of the statement. This leaves a zero-byte stamp, unlike
    // the stamp makeStagingStamp writes.
    QVERIFY(QFile(f + "/.tavro-install-Empty2.stamp").open(QIODevice::WriteOnly));
    // An empty stamp does not vouch for a folder with something in it.
    QVERIFY(QDir().mkpath(f + "/.tavro-install-User02"));
    QVERIFY(make(f + "/.tavro-install-User02/mine.txt"));
    QVERIFY(QFile(f + "/.tavro-install-User02.stamp").open(QIODevice::WriteOnly));
    // Old half file and download, and a file with no name of ours, all aged below so that age
    // alone cannot explain which of them survive.
    QVERIFY(make(f + "/.tavro-unzip-Old002"));
    QVERIFY(make(f + "/.tavro-download-Old003"));
    QVERIFY(make(f + "/INI_EN"));
    // A link of our name stays, and so does what it points at.
    QTemporaryDir elsewhere;
    QVERIFY(make(elsewhere.filePath("keep")));
    QVERIFY(QFile::link(elsewhere.path(), f + "/.tavro-install-Link01"));
    // The nested entries are aged as well, so nothing inside the staging folder looks newer than
    // the folder. The link is aged as a link, because age does not follow it.
    for (const char* old : { "/.tavro-install-Old001/Vehicles/INI_EN", "/.tavro-install-Old001/Vehicles",
                             "/.tavro-install-Old001", "/.tavro-unzip-Old002", "/.tavro-download-Old003", "/INI_EN",
                             "/.tavro-install-Link01" })
        QVERIFY(age(f + old, 2 * 3600));
    // The link's target folder is made just as old, so only the kind of entry, not its age, can
    // keep the link.
    QVERIFY(age(elsewhere.path(), 2 * 3600));
    // Nobody holds these, however young.
    QVERIFY(make(f + "/.tavro-unzip-Young1"));

    // The sweep's order is not part of what is checked, so the result is sorted before the
    // comparison. The expected list is written in that sorted order.
    QStringList removed = StaleTemporaries::sweep(f, StaleTemporaries::installPatterns());
    removed.sort();
    QCOMPARE(removed, QStringList({ f + "/.tavro-install-Empty1", f + "/.tavro-install-Empty2",
                                    f + "/.tavro-install-Empty2.stamp", f + "/.tavro-install-Gone01.stamp",
                                    f + "/.tavro-install-Old001", f + "/.tavro-unzip-Old002",
                                    f + "/.tavro-unzip-Young1" }));
    // Hidden and System make dot-names and the link show up. entryList sorts by name by default,
    // which matches the order written here.
    QCOMPARE(QDir(f).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList({ ".tavro-download-Old003", ".tavro-install-Link01", ".tavro-install-User02",
                           ".tavro-install-User02.stamp", "INI_EN" }));
    QVERIFY(QFile::exists(elsewhere.filePath("keep")));

    // The entries left by the install sweep are checked again under the update patterns. Only the
    // download matches them.
    QCOMPARE(StaleTemporaries::sweep(f, StaleTemporaries::updateFolderPatterns()),
             QStringList{ f + "/.tavro-download-Old003" });
    // An empty folder path gives an empty list.
    QVERIFY(StaleTemporaries::sweep(QString(), StaleTemporaries::updateFolderPatterns()).isEmpty());
}

void TestStaleTemporaries::likeNamedEntriesStay_data()
{
    // true sweeps with updateFolderPatterns and puts a download beside the entry. false sweeps
    // with installPatterns and puts a half file beside it.
    QTest::addColumn<bool>("update"); // in "Update", else beside a device folder's contents
    // Example: ".tavro-download-AbCdEf->" makes a link named ".tavro-download-AbCdEf".
    QTest::addColumn<QString>("entry"); // a trailing "/" makes a folder, "->" a link, "|" a fifo
    // inside is only used for folders. An empty value leaves the folder empty.
    QTest::addColumn<QString>("inside");
    QTest::newRow("a folder of a download's name") << true << ".tavro-download-dir/" << "my-report.txt";
    QTest::newRow("a folder of a download's exact shape") << true << ".tavro-download-AbCdEf/" << "my-report.txt";
    QTest::newRow("an empty folder of a download's exact shape") << true << ".tavro-download-AbCdEf/" << "";
    QTest::newRow("a folder of an old-web download's name") << true << ".oldweb-dir.part/" << "kept.txt";
    QTest::newRow("a file of an old-web download's name") << true << ".oldweb-notes.part" << "";
    // Seven characters after the prefix instead of six.
    QTest::newRow("a longer name") << true << ".tavro-download-AbCdEfG" << "";
    QTest::newRow("a link of a download's exact shape") << true << ".tavro-download-AbCdEf->" << "";
    QTest::newRow("a fifo of a download's exact shape") << true << ".tavro-download-AbCdEf|" << "";
    QTest::newRow("a staging folder's exact shape, no stamp") << false << ".tavro-install-AbCdEf/" << "kept.txt";
    QTest::newRow("a staging folder's name") << false << ".tavro-install-mine/" << "kept.txt";
    QTest::newRow("a file of a staging folder's shape") << false << ".tavro-install-AbCdEf" << "";
    QTest::newRow("a half file's name") << false << ".tavro-unzip-notes" << "";
    QTest::newRow("a stamp's name, not ours") << false << ".tavro-install-AbCdEf.stamp" << "";
    // Six characters, not all of the letters and digits mkstemp and
    // QTemporaryFile draw from.
    QTest::newRow("a half file's length, a dot in it") << false << ".tavro-unzip-my.old" << "";
    QTest::newRow("a download's length, spaces in it") << true << ".tavro-download-a b cd" << "";
    QTest::newRow("an old-web download's length, a dash in it") << true << ".oldweb-my-rep.part" << "";
    QTest::newRow("a copy's length, an underscore in it") << false << ".tavro-copy-ab_cd1" << "";
    QTest::newRow("a half file's length, letters beyond ASCII") << false << ".tavro-unzip-宝马宝马宝马" << "";
    QTest::newRow("a half file's length, digits beyond ASCII") << false << ".tavro-unzip-abc١٢٣" << "";
    QTest::newRow("an empty staging folder's length, a dot in it") << false << ".tavro-install-my.old/" << "";
}

// Builds one entry whose name or kind resembles ours, and beside it one real temporary of ours.
// The sweep must take only the real one. The look-alike, what it holds, and the target of a link
// must all survive two sweeps.
void TestStaleTemporaries::likeNamedEntriesStay()
{
    QFETCH(bool, update);
    QFETCH(QString, entry);
    QFETCH(QString, inside);
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    QVERIFY(make(elsewhere.filePath("theirs")));
    const bool folder = entry.endsWith('/');
    const bool link = entry.endsWith("->");
    const bool fifo = entry.endsWith('|');
    // One character is cut for "/" or "|", two for "->", and none otherwise.
    const QString name = folder || fifo ? entry.chopped(1) : link ? entry.chopped(2) : entry;
    const QString path = dir.filePath(name);
    if (folder) {
        QVERIFY(QDir().mkpath(path));
        if (!inside.isEmpty())
            QVERIFY(make(path + '/' + inside));
    } else if (link) {
        // The link points at a file in another temporary folder. Checking that file afterwards
        // shows the sweep did not reach through the link.
        QVERIFY(QFile::link(elsewhere.filePath("theirs"), path));
    } else if (fifo) {
        // mkfifo returns 0 on success. Mode 0600 gives the owner read and write.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QVERIFY(make(path));
    }
    // Beside it, one of ours of the same kind goes.
    const QString ours = dir.filePath(update ? ".tavro-download-Ours01" : ".tavro-unzip-Ours01");
    QVERIFY(make(ours));
    const QStringList patterns =
        update ? StaleTemporaries::updateFolderPatterns() : StaleTemporaries::installPatterns();
    QCOMPARE(StaleTemporaries::sweep(dir.path(), patterns), QStringList{ ours });
    // A link is checked as a link first, because exists() looks through it to the target.
    QVERIFY(QFileInfo(path).isSymLink() || QFileInfo::exists(path));
    if (!inside.isEmpty())
        QVERIFY(QFileInfo::exists(path + '/' + inside));
    QVERIFY(QFileInfo::exists(elsewhere.filePath("theirs")));
    // Nor does a second sweep take it.
    QCOMPARE(StaleTemporaries::sweep(dir.path(), patterns), QStringList());
}

// Each row is one temporary kind named as the sweep matches it.
void TestStaleTemporaries::entriesInUseStay_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("byWriter"); // locked through the writer's descriptor, which it then closes
    QTest::newRow("staging folder") << ".tavro-install-Live01" << true << false;
    QTest::newRow("half file") << ".tavro-unzip-Live01" << false << false;
    QTest::newRow("half file, its writer's descriptor closed") << ".tavro-unzip-Live01" << false << true;
    QTest::newRow("download") << ".tavro-download-Live01" << false << false;
    QTest::newRow("old-web download") << ".oldweb-Live01.part" << false << false;
}

// Builds an entry of ours, ages it past any staleness, and holds a TemporaryLock on it. While the
// lock lives, a second tryLock fails and sweeps take nothing. Once the lock is destroyed at the
// end of the inner block, the next sweep removes the entry.
void TestStaleTemporaries::entriesInUseStay()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(bool, byWriter);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // A folder gets a "sub" folder so it is not empty. A file gets one byte.
    QVERIFY(folder ? QDir().mkpath(path + "/sub") : make(path));
    if (folder)
        QVERIFY(StaleTemporaries::makeStagingStamp(path));
    // However old it looks, its lock says it is in use.
    QVERIFY(age(path, 2 * 3600));
    // Both pattern lists are joined, so every row's name is covered whichever kind it is.
    const QStringList patterns = StaleTemporaries::installPatterns() + StaleTemporaries::updateFolderPatterns();
    {
        // The block limits the lock's lifetime. Its destructor at the closing brace is what lets
        // the final sweep succeed.
        TemporaryLock inUse;
        if (byWriter) {
            // The entry is opened as a writer would open it. The lock is taken through that
            // descriptor, and the descriptor is closed right away. The lock must still hold after
            // that.
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
            QVERIFY(fd >= 0);
            inUse = TemporaryLock::ofDescriptor(fd);
            ::close(fd);
        } else {
            inUse = TemporaryLock(path);
        }
        QVERIFY(inUse.isHeld());
        // A second lock on it is refused, also within one process.
        QCOMPARE(TemporaryLock::tryLock(path), -1);
        QCOMPARE(StaleTemporaries::sweep(dir.path(), patterns), QStringList());
        QVERIFY(QFileInfo::exists(path));
        // Closing another descriptor of the file keeps the lock.
        QFile other(path);
        // Folders are skipped because QFile cannot open a folder for reading.
        if (!folder) {
            QVERIFY(other.open(QIODevice::ReadOnly));
            other.close();
            QCOMPARE(StaleTemporaries::sweep(dir.path(), patterns), QStringList());
        }
    }
    // Let go, it is stale.
    QCOMPARE(StaleTemporaries::sweep(dir.path(), patterns), QStringList{ path });
    QVERIFY(!QFileInfo::exists(path));
}

// Rows: 0 means no sweep while entries are made, 1 means the first try is swept away, and
// MakeTries means every try is swept away, for both files and folders.
void TestStaleTemporaries::madeEntriesAreLockedAtOnce_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<int>("taken"); // how many a sweep takes as they are made
    for (bool folder : { false, true }) {
        const QString kind = folder ? "folder" : "file";
        QTest::newRow(qPrintable(kind)) << folder << 0;
        QTest::newRow(qPrintable(kind + ", the first taken")) << folder << 1;
        QTest::newRow(qPrintable(kind + ", every one taken")) << folder << TemporaryLock::MakeTries;
    }
}

// The made hook runs once for each entry created. For the first taken entries it sweeps the folder
// at once. Each such sweep is expected to remove exactly the entry just made, so make has to try
// again under a new name. With taken = 1 two entries are made, the first swept. With taken =
// MakeTries every try is swept and make fails.
void TestStaleTemporaries::madeEntriesAreLockedAtOnce()
{
    QFETCH(bool, folder);
    QFETCH(int, taken);
    QTemporaryDir dir;
    const QStringList patterns = StaleTemporaries::installPatterns();
    QStringList made;
    QStringList swept;
    TemporaryLock::setMadeHook([&](const QString& path) {
        made << path;
        if (made.size() <= taken)
            swept << StaleTemporaries::sweep(dir.path(), patterns);
    });
    // The hook captures locals by reference. The guard clears it on every exit, including an early
    // return from a failed check.
    auto restore = qScopeGuard([] { TemporaryLock::setMadeHook(TemporaryLock::MadeHook()); });
    TemporaryLock lock;
    QString path;
    QString why;
    bool ok;
    if (folder) {
        // The XXXXXX tail gives each try its own name.
        ok = TemporaryLock::makeFolder(dir.filePath(".tavro-install-XXXXXX"), &path, &lock, &why);
    } else {
        int fd = -1;
        // The callback is called once per try. It closes the previous try's descriptor before
        // making a new file. mkostemp rewrites the XXXXXX in the buffer in place, so the name is
        // read back from that buffer afterwards.
        ok = TemporaryLock::make(
            [&](QString* madePath) {
                if (fd >= 0)
                    ::close(fd);
                QByteArray name = QFile::encodeName(dir.filePath(".tavro-unzip-XXXXXX"));
                fd = ::mkostemp(name.data(), O_CLOEXEC);
                *madePath = QFile::decodeName(name);
                path = *madePath;
                return fd;
            },
            &lock, &why);
        // The descriptor from the last try is still open here.
        if (fd >= 0)
            ::close(fd); // the lock has a descriptor of its own
    }
    // What the sweeps took is gone, and never made again: each try had a
    // name of its own.
    QCOMPARE(swept, made.mid(0, taken));
    // A set the same size as the list means no name was made twice.
    QCOMPARE(QSet<QString>(made.begin(), made.end()).size(), made.size());
    const QStringList left =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // When every try was swept, make reports failure, its reason mentions the loss, and nothing is
    // left in the folder.
    if (taken == TemporaryLock::MakeTries) {
        QVERIFY(!ok);
        QCOMPARE(made.size(), TemporaryLock::MakeTries);
        QVERIFY2(why.contains("took away"), qPrintable(why));
        QCOMPARE(left, QStringList());
        return;
    }
    QVERIFY2(ok, qPrintable(why));
    QCOMPARE(made.size(), taken + 1);
    QCOMPARE(path, made.last());
    QCOMPARE(left, QStringList{ QFileInfo(path).fileName() });
    QVERIFY(lock.isHeld());
    QVERIFY(lock.isAt(path));
    QCOMPARE(QFileInfo(path).isDir(), folder);
    // The lock that make returned keeps the surviving entry from a sweep.
    QCOMPARE(StaleTemporaries::sweep(dir.path(), patterns), QStringList());
    // Another entry under its name is not the one locked.
    const QString moved = dir.filePath("moved");
    // The locked entry moves to a name no pattern matches, and a new entry takes its old name.
    // isAt must follow the entry that was locked, not the name.
    QVERIFY(QFile::rename(path, moved));
    QVERIFY(folder ? QDir().mkdir(path) : make(path));
    QVERIFY(!lock.isAt(path));
    QVERIFY(lock.isAt(moved));
    // Once released, the unlocked entry at the old name is taken. The moved one stays, because
    // "moved" does not match any pattern.
    lock.release();
    QCOMPARE(StaleTemporaries::sweep(dir.path(), patterns), QStringList{ path });
}

QTEST_GUILESS_MAIN(TestStaleTemporaries)
#include "tst_staletemporaries.moc"
