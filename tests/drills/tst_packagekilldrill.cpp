// Kill drill for the packages kept in "Update" on a FAT-family stick: a
// helper process (this test binary started with --package-keeper) keeps
// packages in a loop as a download worker does (marker, placeholder, name,
// record, installed or left waiting), and the test kills it with SIGKILL at
// varying moments. After each kill the stick is unmounted and mounted again
// (the file system numbers its files afresh), and the next batch's sweep
// and reclaim run. Then nothing may be left but the user's own files, as
// they were, and the packages the waiting list names.
//
// The stick is an exFAT image on a loop device, mounted by exfat-fuse: it
// can neither rename without replacing nor make links, and numbers files
// by the order they are looked up in. (This machine's kernel has no vfat;
// fusefat mounts without privileges but loses a rewrite of a file's bytes
// when the file is closed and writes a growing folder's entries over other
// files, so it cannot stand in for a stick.) A loop device needs root: the
// test runs itself again as root in a mount namespace of its own
// (usernamespace.h), so the mount goes with it whatever happens.
// Rounds: $TAVRO_DRILL_ROUNDS (16 by default, so the suite stays lean).
#include "fixedtext.h"
#include "installrecord.h"
#include "installroot.h"
#include "machineskip.h"
#include "packagestore.h"
#include "softitem.h"
#include "staletemporaries.h"
#include "usernamespace.h"
#include "waitsetupsoft.h"
#include "xmllistfile.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// What statfs() says of a FUSE file system.
const long FuseMagic = 0x65735546;
const int DefaultRounds = 16;
// The keeper is killed this long (at most) after it said it is ready:
// enough for a dozen packages on the FUSE mount.
const int MaxKillDelayMs = 400;

SoftItem drillTask(int softId)
{
    SoftItem task;
    task.softId = softId;
    FixedText::set(task.softName, QStringLiteral("Drill%1").arg(softId));
    FixedText::set(task.upgradeVersion, QStringLiteral("V1.0"));
    task.type = 2;
    return task;
}

// Helper mode: keeps packages in folder for ever, each installed or left
// waiting in turn, under one name so they take numbered ones.
int runPackageKeeper(const QString& folder, int seed)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QRandomGenerator random{ quint32(seed) };
    std::printf("ready\n");
    for (int k = 0;; ++k) {
        QByteArray content = QStringLiteral("round %1 package %2\n").arg(seed).arg(k).toUtf8();
        content.resize(content.size() + int(random.bounded(1, 96 * 1024)));
        QTemporaryFile temp(folder + QStringLiteral("/.tavro-download-XXXXXX"));
        temp.setAutoRemove(false);
        if (!temp.open() || temp.write(content) != content.size() || !temp.flush()) {
            std::printf("failed: cannot write %s\n", qPrintable(temp.fileName()));
            return 1;
        }
        temp.close();
        QString why;
        PackageStore::Keeping keeping;
        const QString path = PackageStore::keep(temp.fileName(), folder, QStringLiteral("keep.zip"), &why, &keeping);
        if (path.isEmpty()) {
            std::printf("failed: %s\n", qPrintable(why));
            return 1;
        }
        const bool installed = k % 3 == 0;
        PackageStore::settle(path, installed, &keeping, [&] {
            return InstallRecord::record(drillTask(901 + k % 4), installed, path, QStringLiteral("/media/usb"), &why);
        });
        std::printf("kept %d\n", k);
    }
}

using UserNamespace::runTool;

QString missingTools()
{
    for (const char* tool : { "losetup", "mkfs.exfat", "mount.exfat-fuse" }) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()
            && QStandardPaths::findExecutable(QLatin1String(tool), { "/usr/sbin", "/sbin" }).isEmpty())
            return QStringLiteral("%1 is not installed (scripts/install-deps installs it)").arg(QLatin1String(tool));
    }
    return QString();
}

// An exFAT image on a loop device, mounted owner-only by exfat-fuse, which
// runs as a child of this process (so it is waited for, and ends with it).
class Stick
{
public:
    Stick(const QString& image, const QString& folder)
        : m_image(image)
        , m_folder(folder)
    {
        // Its chatter would fill a pipe nobody reads.
        m_fuse.setStandardOutputFile(QProcess::nullDevice());
        m_fuse.setStandardErrorFile(QProcess::nullDevice());
    }
    ~Stick() { unmount(); }

    bool mount(QString* why)
    {
        QString device;
        if (!runTool(QStringLiteral("losetup"), { "--find", "--show", m_image }, &device)) {
            *why = QStringLiteral("losetup: ") + device;
            return false;
        }
        // In the foreground (-d).
        m_fuse.start(QStringLiteral("mount.exfat-fuse"), { "-d", "-o", "umask=077", device, m_folder });
        const QByteArray folder = QFile::encodeName(m_folder);
        const auto mountedNow = [&folder] {
            struct statfs fs;
            return ::statfs(folder.constData(), &fs) == 0 && long(fs.f_type) == FuseMagic;
        };
        // Until the file system is there or its program has ended (the bound
        // only keeps a hung program from holding the test for ever).
        const bool settled
            = QTest::qWaitFor([&] { return mountedNow() || m_fuse.state() == QProcess::NotRunning; }, 120000);
        const bool mounted = settled && mountedNow();
        // Let go as soon as the file system does, however this test ends.
        runTool(QStringLiteral("losetup"), { "--detach", device });
        if (!mounted) {
            *why = QStringLiteral("mount.exfat-fuse did not mount %1 (%2)").arg(device, m_fuse.errorString());
            unmount();
        }
        return mounted;
    }
    // A FUSE file system on a block device has written everything once
    // its unmount returns.
    void unmount()
    {
        if (m_fuse.state() == QProcess::NotRunning)
            return;
        runTool(QStringLiteral("umount"), { m_folder });
        if (!m_fuse.waitForFinished(20000)) {
            m_fuse.kill();
            m_fuse.waitForFinished();
        }
    }

private:
    QString m_image;
    QString m_folder;
    QProcess m_fuse;
};

} // namespace

// The drill itself, run inside the namespace.
class PackageKillDrillInner : public QObject
{
    Q_OBJECT
private slots:
    void killedKeepsOnARemountedStick();
};

void PackageKillDrillInner::killedKeepsOnARemountedStick()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString image = dir.filePath("stick.img");
    const QString folder = dir.filePath("stick");
    QVERIFY(QDir().mkpath(folder));
    QString said;
    QVERIFY2(runTool("truncate", { "-s", "64M", image }, &said), qPrintable(said));
    QVERIFY2(runTool("mkfs.exfat", { image }, &said), qPrintable(said));
    Stick stick(image, folder);
    QVERIFY2(stick.mount(&said), qPrintable(said));

    // The install root on the stick.
    const QByteArray previousRoot = qgetenv("ORBEL_ROOT");
    qputenv("ORBEL_ROOT", QFile::encodeName(folder + "/Orbel"));
    const auto restoreRoot = qScopeGuard([&] { qputenv("ORBEL_ROOT", previousRoot); });
    QVERIFY(QDir().mkpath(folder + "/Orbel/Update"));
    const QString update = InstallRoot::updateFolder();
    QCOMPARE(update, folder + "/Orbel/Update");
    // The user's own files there, one named like a marker, one empty.
    const QMap<QString, QByteArray> users{ { "mine.zip", "the user's own" },
                                           { ".tavro-keeping-notes", "my notes" },
                                           { "empty.zip", QByteArray() } };
    for (auto u = users.constBegin(); u != users.constEnd(); ++u) {
        QFile f(update + '/' + u.key());
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(u.value()) == u.value().size());
    }

    const int rounds = qEnvironmentVariableIsSet("TAVRO_DRILL_ROUNDS") ? qEnvironmentVariableIntValue("TAVRO_DRILL_ROUNDS")
                                                                       : DefaultRounds;
    const QRegularExpression listFile(QStringLiteral("^(Setup|WaitSetup|UpdateProfile)\\.xml(\\.lock|\\.[A-Za-z]{6})?$"));
    QRandomGenerator random(20261216);
    QSet<QString> left;     // packages, placeholders and other files of ours left for good
    int leavingKills = 0;   // kills after which something more was left
    int emptyLeft = 0;      // of those left, empty files (placeholders a kill cut short)
    QSet<QString> markers;  // markers of ours left (empty ones aside)
    QSet<QString> emptyMarkers;
    QStringList lost;
    int kills = 0;
    int waiting = 0;
    for (int round = 0; round < rounds; ++round) {
        QProcess keeper;
        keeper.setProcessChannelMode(QProcess::MergedChannels);
        keeper.start(QCoreApplication::applicationFilePath(),
                     { "--package-keeper", update, QString::number(round) });
        QVERIFY(keeper.waitForReadyRead(30000));
        QVERIFY2(keeper.readLine().startsWith("ready"), "the keeper did not start");
        QThread::msleep(random.bounded(MaxKillDelayMs));
        QVERIFY2(keeper.state() == QProcess::Running, qPrintable(QString::fromLocal8Bit(keeper.readAll())));
        ::kill(pid_t(keeper.processId()), SIGKILL);
        QVERIFY(keeper.waitForFinished(30000));
        const QString keeperSaid = QString::fromLocal8Bit(keeper.readAll());
        QVERIFY2(!keeperSaid.contains("failed"), qPrintable(keeperSaid));
        ++kills;

        // The stick pulled and put back: the next batch begins.
        stick.unmount();
        QVERIFY2(stick.mount(&said), qPrintable(said));
        StaleTemporaries::sweep(update, StaleTemporaries::updateFolderPatterns());
        PackageStore::reclaim(update, InstallRoot::waitSetupListPath());

        QSet<QString> named;
        QList<WaitSetupSoft> records;
        QVERIFY(XmlListFile::readList(waitSetupListFormat(), &records, InstallRoot::waitSetupListPath(),
                                      XmlListFile::CannotOpen, false)
                >= 0);
        for (const WaitSetupSoft& r : qAsConst(records))
            named.insert(QFileInfo(FixedText::text(r.srcPath)).fileName());
        waiting = named.size();
        for (auto u = users.constBegin(); u != users.constEnd(); ++u) {
            QFile f(update + '/' + u.key());
            if ((!f.open(QIODevice::ReadOnly) || f.readAll() != u.value()) && !lost.contains(u.key()))
                lost << u.key();
        }
        const QFileInfoList entries =
            QDir(update).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const int leftBefore = left.size();
        for (const QFileInfo& e : entries) {
            const QString name = e.fileName();
            if (users.contains(name) || named.contains(name) || listFile.match(name).hasMatch())
                continue;
            if (name.startsWith(".tavro-keeping-"))
                (e.size() == 0 ? emptyMarkers : markers).insert(name);
            else if (!left.contains(QStringLiteral("%1 (%2 bytes)").arg(name).arg(e.size()))) {
                left.insert(QStringLiteral("%1 (%2 bytes)").arg(name).arg(e.size()));
                emptyLeft += e.size() == 0 ? 1 : 0;
            }
        }
        leavingKills += left.size() > leftBefore ? 1 : 0;
    }
    qInfo("on exFAT (exfat-fuse, remounted after each kill): %d kills, %d of them left files of ours for good: %d "
          "packages and %d empty placeholders; %d markers left, %d empty markers left, %d user files lost; %d "
          "packages waiting, named by the list",
          kills, leavingKills, int(left.size()) - emptyLeft, emptyLeft, int(markers.size()), int(emptyMarkers.size()),
          int(lost.size()), waiting);
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(", ")));
    QVERIFY2(left.isEmpty(), qPrintable(QStringList(left.values()).join(", ")));
    QVERIFY2(markers.isEmpty(), qPrintable(QStringList(markers.values()).join(", ")));
}

// Outside the namespace: runs the drill inside one.
class TestPackageKillDrill : public QObject
{
    Q_OBJECT
private slots:
    void killedKeepsOnARemountedStick();
};

void TestPackageKillDrill::killedKeepsOnARemountedStick()
{
    if (::geteuid() != 0)
        TAVRO_MACHINE_SKIP(QStringLiteral("a loop device needs root"));
    const QString missing = missingTools();
    if (!missing.isEmpty())
        TAVRO_MACHINE_SKIP(missing);
    const QString refused = UserNamespace::refusal(UserNamespace::Role::HostRoot);
    if (!refused.isEmpty())
        TAVRO_MACHINE_SKIP(QStringLiteral("no mount namespace for root here: ") + refused);
    QString output;
    const bool passed = UserNamespace::runTestFunction(UserNamespace::Role::HostRoot,
                                                       QStringLiteral("killedKeepsOnARemountedStick"), &output);
    // The figures, for the reader of the log.
    for (const QString& line : output.split('\n'))
        if (line.contains("on exFAT"))
            qInfo().noquote() << line.trimmed();
    QVERIFY2(passed, qPrintable(output));
}

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--package-keeper") == 0) {
        QCoreApplication app(argc, argv);
        return runPackageKeeper(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
    }
    QCoreApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    if (qEnvironmentVariableIsSet(UserNamespace::InnerVariable)) {
        PackageKillDrillInner inner;
        return QTest::qExec(&inner, argc, argv);
    }
    TestPackageKillDrill outer;
    return QTest::qExec(&outer, argc, argv);
}

#include "tst_packagekilldrill.moc"

