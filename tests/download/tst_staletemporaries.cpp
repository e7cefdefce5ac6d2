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

bool age(const QString& path, int seconds)
{
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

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
    void entriesInUseStay_data();
    void entriesInUseStay();
    void madeEntriesAreLockedAtOnce_data();
    void madeEntriesAreLockedAtOnce();
};

void TestStaleTemporaries::sweepsOnlyOurs()
{
    QTemporaryDir dir;
    const QString f = dir.path();
    QVERIFY(QDir().mkpath(f + "/.tavro-install-old/Vehicles"));
    QVERIFY(make(f + "/.tavro-install-old/Vehicles/INI_EN"));
    QVERIFY(make(f + "/.tavro-unzip-old"));
    QVERIFY(make(f + "/.tavro-download-old"));
    QVERIFY(make(f + "/INI_EN"));
    // A link of our name pointing elsewhere goes as a link; its target stays.
    QTemporaryDir elsewhere;
    QVERIFY(make(elsewhere.filePath("keep")));
    QVERIFY(QFile::link(elsewhere.path(), f + "/.tavro-install-link"));
    for (const char* old : { "/.tavro-install-old/Vehicles/INI_EN", "/.tavro-install-old/Vehicles",
                             "/.tavro-install-old", "/.tavro-unzip-old", "/.tavro-download-old", "/INI_EN",
                             "/.tavro-install-link" })
        QVERIFY(age(f + old, 2 * 3600));
    QVERIFY(age(elsewhere.path(), 2 * 3600));
    // Nobody holds these, however young.
    QVERIFY(QDir().mkpath(f + "/.tavro-install-young/Vehicles"));
    QVERIFY(make(f + "/.tavro-unzip-young"));

    const QStringList removed = StaleTemporaries::sweep(f, StaleTemporaries::installPatterns());
    QCOMPARE(removed.size(), 5);
    QCOMPARE(QDir(f).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList({ ".tavro-download-old", "INI_EN" }));
    QVERIFY(QFile::exists(elsewhere.filePath("keep")));

    QCOMPARE(StaleTemporaries::sweep(f, StaleTemporaries::updateFolderPatterns()),
             QStringList{ f + "/.tavro-download-old" });
    QVERIFY(StaleTemporaries::sweep(QString(), StaleTemporaries::updateFolderPatterns()).isEmpty());
}

void TestStaleTemporaries::entriesInUseStay_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("byWriter"); // locked through the writer's descriptor, which it then closes
    QTest::newRow("staging folder") << ".tavro-install-live" << true << false;
    QTest::newRow("half file") << ".tavro-unzip-live" << false << false;
    QTest::newRow("half file, its writer's descriptor closed") << ".tavro-unzip-live" << false << true;
    QTest::newRow("download") << ".tavro-download-live" << false << false;
    QTest::newRow("old-web download") << ".oldweb-live.part" << false << false;
}

void TestStaleTemporaries::entriesInUseStay()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(bool, byWriter);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(folder ? QDir().mkpath(path + "/sub") : make(path));
    // However old it looks, its lock says it is in use.
    QVERIFY(age(path, 2 * 3600));
    const QStringList patterns = StaleTemporaries::installPatterns() + StaleTemporaries::updateFolderPatterns();
    {
        TemporaryLock inUse;
        if (byWriter) {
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
    auto restore = qScopeGuard([] { TemporaryLock::setMadeHook(TemporaryLock::MadeHook()); });
    TemporaryLock lock;
    QString path;
    QString why;
    bool ok;
    if (folder) {
        ok = TemporaryLock::makeFolder(dir.filePath(".tavro-install-XXXXXX"), &path, &lock, &why);
    } else {
        int fd = -1;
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
        if (fd >= 0)
            ::close(fd); // the lock has a descriptor of its own
    }
    // What the sweeps took is gone, and never made again: each try had a
    // name of its own.
    QCOMPARE(swept, made.mid(0, taken));
    QCOMPARE(QSet<QString>(made.begin(), made.end()).size(), made.size());
    const QStringList left =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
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
    QCOMPARE(StaleTemporaries::sweep(dir.path(), patterns), QStringList());
    // Another entry under its name is not the one locked.
    const QString moved = dir.filePath("moved");
    QVERIFY(QFile::rename(path, moved));
    QVERIFY(folder ? QDir().mkdir(path) : make(path));
    QVERIFY(!lock.isAt(path));
    QVERIFY(lock.isAt(moved));
    lock.release();
    QCOMPARE(StaleTemporaries::sweep(dir.path(), patterns), QStringList{ path });
}

QTEST_GUILESS_MAIN(TestStaleTemporaries)
#include "tst_staletemporaries.moc"
