// Kill drill for the packages kept in "Update": a helper process (this test
// binary started with --package-keeper) keeps packages in a loop as a
// download worker does (downloaded enciphered, marker, placeholder where the
// file system needs one, name, deciphered in place, installed onto a USB
// disk's folder on the same file system through a staging folder, record,
// installed or left waiting), and the test kills it with SIGKILL: first at
// every step of two packages in turn (the keeper kills itself there), then
// at varying moments. After each kill the file system is unmounted and
// mounted again (tmpfs is remounted), the next batch's sweep and reclaim
// run, and the next installation's sweep beside the disk's contents. Then
// nothing may be left but the user's own files, as they were (some named
// like our temporaries), the packages the waiting list names and what was
// installed.
//
// The drill runs on tmpfs, on ext4 (an image on a loop device) and on exFAT
// (an image on a loop device, mounted by exfat-fuse: it can neither rename
// without replacing nor make links, and numbers files by the order they are
// looked up in). (This machine's kernel has no vfat; fusefat mounts without
// privileges but loses a rewrite of a file's bytes when the file is closed
// and writes a growing folder's entries over other files, so it cannot
// stand in for a stick.) A loop device needs root: the test runs itself
// again as root in a mount namespace of its own (usernamespace.h), so the
// mount goes with it whatever happens.
//
// Beside other programs that use loop devices and FUSE (another copy of
// this drill among them), each mount is the drill's own: its loop device is
// the one losetup printed for its image, a mount is there once the mount
// table of this namespace shows it on that folder, and an unmount is over
// once the file system's program has ended (exFAT) or the mount table no
// longer shows it; whatever fails says so. When the waiting list cannot be
// read after a kill, the failure shows the list and the folder.
//
// Rounds with kills at varying moments: $TAVRO_DRILL_ROUNDS (16 by default,
// so the suite stays lean).
#include "crc4.h"
#include "cpackagecipher.h"
#include "cpackageinstaller.h"
#include "fixedtext.h"
#include "installrecord.h"
#include "installroot.h"
#include "machineskip.h"
#include "packagestore.h"
#include "softitem.h"
#include "staletemporaries.h"
#include "temporarylock.h"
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
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int DefaultRounds = 16;
// The keeper is killed this long (at most) after it said it is ready:
// enough for a few packages on the FUSE mount.
const int MaxKillDelayMs = 400;
// Packages up to this size: several steps of deciphering each.
const int MaxPackageBytes = 1 << 20;
const QByteArray DrillKey = QByteArrayLiteral("the drill's package key");

SoftItem drillTask(int softId)
{
    SoftItem task;
    task.softId = softId;
    FixedText::set(task.softName, QStringLiteral("Drill%1").arg(softId));
    FixedText::set(task.upgradeVersion, QStringLiteral("V1.0"));
    task.type = 2;
    return task;
}

quint32 crc32Of(const QByteArray& data)
{
    static const QVector<quint32> table = [] {
        QVector<quint32> t(256);
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[int(n)] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffu;
    for (const char b : data)
        c = table[int((c ^ quint8(b)) & 0xff)] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// A zip archive of stored entries (name, content).
QByteArray storedZip(const QList<QPair<QByteArray, QByteArray>>& entries)
{
    const auto le16 = [](int v) { return QByteArray(1, char(v & 0xff)) + char((v >> 8) & 0xff); };
    const auto le32 = [&](quint32 v) { return le16(int(v & 0xffff)) + le16(int(v >> 16)); };
    QByteArray out;
    QByteArray central;
    for (const auto& e : entries) {
        const quint32 crc = crc32Of(e.second);
        const quint32 size = quint32(e.second.size());
        const QByteArray common = le16(20) + le16(0) + le16(0) + le16(0) + le16(0x21) + le32(crc) + le32(size)
                                  + le32(size) + le16(e.first.size()) + le16(0);
        central += le32(0x02014b50) + le16(20) + common + le16(0) + le16(0) + le16(0) + le32(0)
                   + le32(quint32(out.size())) + e.first;
        out += le32(0x04034b50) + common + e.first + e.second;
    }
    return out + central + le32(0x06054b50) + le16(0) + le16(0) + le16(entries.size()) + le16(entries.size())
           + le32(quint32(central.size())) + le32(quint32(out.size())) + le16(0);
}

QByteArray enciphered(const QByteArray& plain)
{
    QByteArray bytes = plain;
    CRC4 rc4;
    rc4.setKey(DrillKey);
    rc4.process(bytes.data(), bytes.size());
    return bytes + CPackageCipher::Trailer;
}

// Helper mode: keeps packages in folder for ever, each installed or left
// waiting in turn, under one name so they take numbered ones. With killAt
// above 0, kills itself at that step (counted over all its packages);
// after each package it says how many steps it has passed.
int runPackageKeeper(const QString& folder, const QString& drive, int seed, int killAt, bool ownIds)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QRandomGenerator random{ quint32(seed) };
    int steps = 0;
    const auto step = [&steps, killAt] {
        if (++steps == killAt)
            ::raise(SIGKILL);
    };
    PackageStore::Limits limits;
    limits.markerMade = step;
    limits.judgedFree = step;
    limits.placeholderMade = [&step](bool) { step(); };
    limits.deciphering = [&step](int) { step(); };
    limits.settled = [&step](int) { step(); };
    PackageStore::setLimits(limits);
    // The installation's staging folder and each half file.
    TemporaryLock::setMadeHook([&step](const QString&) { step(); });
    std::printf("ready\n");
    for (int k = 0;; ++k) {
        QList<QPair<QByteArray, QByteArray>> entries;
        // As many entries, so as many steps, in every round.
        for (int e = 0; e <= k % 3; ++e)
            entries.append({ QStringLiteral("Drill/%1-%2-%3.txt").arg(seed).arg(k).arg(e).toUtf8(),
                             QByteArray(int(random.bounded(1, MaxPackageBytes / 4)), char('a' + k % 26)) });
        const QByteArray plain = storedZip(entries);
        const QByteArray bytes = enciphered(plain);
        QTemporaryFile temp(folder + QStringLiteral("/.tavro-download-XXXXXX"));
        temp.setAutoRemove(false);
        if (!temp.open() || temp.write(bytes) != bytes.size() || !temp.flush()) {
            std::printf("failed: cannot write %s\n", qPrintable(temp.fileName()));
            return 1;
        }
        temp.close();
        step();
        QString why;
        PackageStore::Keeping keeping;
        const QString path = PackageStore::keep(temp.fileName(), folder, QStringLiteral("keep.zip"), &why, &keeping);
        if (path.isEmpty()) {
            std::printf("failed: %s\n", qPrintable(why));
            return 1;
        }
        if (PackageStore::decipher(path, &keeping, &why, &DrillKey) != CPackageCipher::Deciphered) {
            std::printf("failed: %s\n", qPrintable(why));
            return 1;
        }
        QFile package(path);
        if (!package.open(QIODevice::ReadOnly) || package.readAll() != plain) {
            std::printf("failed: %s is not the plain package\n", qPrintable(path));
            return 1;
        }
        package.close();
        // Installed onto the drive on the same file system, as a worker does.
        CPackageInstaller installer;
        installer.setPackageDeciphered(true);
        if (!installer.installOntoDrive(path, drive, CPackageInstaller::Progress())) {
            std::printf("failed: %s\n", qPrintable(installer.errorText()));
            return 1;
        }
        step();
        const bool installed = k % 2 == 0;
        // With ownIds the first two have ids of their own, so their steps
        // are the same in every round; the others replace earlier records
        // of their ids (so what waits stays within the medium's room).
        const int softId = ownIds && k < 2 ? 1000 + seed * 2 + k : 901 + k % 4;
        const QByteArray digest = InstallRecord::installedDigest(drillTask(softId));
        PackageStore::settle(path, installed, digest, &keeping, [&] {
            return InstallRecord::record(drillTask(softId), installed, path, QStringLiteral("/media/usb"), &why);
        });
        step();
        std::printf("kept %d after %d steps\n", k, steps);
    }
}

using UserNamespace::runTool;

QString toolMissing(const QStringList& tools)
{
    for (const QString& tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty()
            && QStandardPaths::findExecutable(tool, { "/usr/sbin", "/sbin" }).isEmpty())
            return QStringLiteral("%1 is not installed (scripts/install-deps installs it)").arg(tool);
    }
    return QString();
}

QStringList toolsOf(const QString& kind)
{
    if (kind == QLatin1String("ext4"))
        return { "losetup", "mkfs.ext4" };
    if (kind == QLatin1String("exFAT"))
        return { "losetup", "mkfs.exfat", "mount.exfat-fuse" };
    return {};
}

// What this namespace's mount table says is mounted on folder (its type),
// or an empty text.
QString mountedType(const QString& folder)
{
    QFile table(QStringLiteral("/proc/self/mounts"));
    if (!table.open(QIODevice::ReadOnly))
        return QString();
    QString type;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Spaces and the like in the folder's name are written as octal escapes.
        if (fields.size() > 2 && QString::fromUtf8(fields.at(1)) == folder)
            type = QString::fromUtf8(fields.at(2));
    }
    return type;
}

// What a folder holds, for the reader of a failure: each entry with its
// size, and the lists' bytes.
QString folderShown(const QString& folder)
{
    QString shown;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entries) {
        shown += QStringLiteral("  %1 (%2 bytes%3)\n").arg(e.fileName()).arg(e.size()).arg(e.isDir() ? ", a folder" : "");
        if (e.fileName().endsWith(QLatin1String(".xml"))) {
            QFile f(e.filePath());
            const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
            shown += QStringLiteral("  ---\n%1\n  --- hex of the first 64 bytes: %2\n")
                         .arg(QString::fromUtf8(bytes), QString::fromLatin1(bytes.left(64).toHex(' ')));
        }
    }
    return shown;
}

// A file system of the kind on folder: tmpfs, or an image on a loop
// device, ext4 mounted by the kernel or exFAT by exfat-fuse (which runs as
// a child of this process, so it is waited for, and ends with it).
class Medium
{
public:
    Medium(const QString& kind, const QString& image, const QString& folder)
        : m_kind(kind)
        , m_image(image)
        , m_folder(folder)
    {
        // Its chatter would fill a pipe nobody reads.
        m_fuse.setStandardOutputFile(QProcess::nullDevice());
        m_fuse.setStandardErrorFile(QProcess::nullDevice());
    }
    ~Medium()
    {
        QString ignored;
        unmount(&ignored);
    }

    bool make(QString* why)
    {
        if (m_kind == QLatin1String("tmpfs"))
            return true;
        if (!runTool("truncate", { "-s", "128M", m_image }, why))
            return false;
        return m_kind == QLatin1String("ext4") ? runTool("mkfs.ext4", { "-q", m_image }, why)
                                                : runTool("mkfs.exfat", { m_image }, why);
    }

    bool mount(QString* why)
    {
        if (m_kind == QLatin1String("tmpfs")) {
            if (!m_mounted && !runTool("mount", { "-t", "tmpfs", "-o", "size=128m,mode=0700", "tmpfs", m_folder }, why))
                return false;
            m_mounted = true;
            return mounted(why);
        }
        // The loop device is the one losetup printed (its last line: a
        // retry on a device another program took first may say more).
        QString said;
        if (!runTool(QStringLiteral("losetup"), { "--find", "--show", m_image }, &said)) {
            *why = QStringLiteral("losetup: ") + said;
            return false;
        }
        m_device = said.split('\n').last().trimmed();
        if (!m_device.startsWith(QLatin1String("/dev/loop"))) {
            *why = QStringLiteral("losetup printed no loop device: ") + said;
            return false;
        }
        bool ok;
        if (m_kind == QLatin1String("ext4")) {
            ok = runTool("mount", { "-t", "ext4", m_device, m_folder }, why);
        } else {
            // In the foreground (-d).
            m_fuse.start(QStringLiteral("mount.exfat-fuse"), { "-d", "-o", "umask=077", m_device, m_folder });
            // Until the file system is on the folder or its program has
            // ended (the bound only keeps a hung program from holding the
            // test for ever).
            const bool settled = QTest::qWaitFor(
                [&] { return !mountedType(m_folder).isEmpty() || m_fuse.state() == QProcess::NotRunning; }, 120000);
            ok = settled && m_fuse.state() != QProcess::NotRunning;
            if (!ok)
                *why = QStringLiteral("mount.exfat-fuse did not mount %1 (%2)").arg(m_device, m_fuse.errorString());
        }
        // Let go as soon as the file system does, however this test ends.
        QString detached;
        runTool(QStringLiteral("losetup"), { "--detach", m_device }, &detached);
        m_mounted = ok;
        return ok && mounted(why);
    }

    // Everything written is on the image once this returns true: the
    // kernel's file systems write it before umount returns, a FUSE one
    // once its program has ended.
    bool unmount(QString* why)
    {
        if (!m_mounted)
            return true;
        if (m_kind == QLatin1String("tmpfs")) {
            // What a remount can do to a file system that lives in memory.
            return runTool("mount", { "-o", "remount", m_folder }, why) && mounted(why);
        }
        if (!runTool(QStringLiteral("umount"), { m_folder }, why)) {
            *why = QStringLiteral("umount %1: %2").arg(m_folder, *why);
            return false;
        }
        m_mounted = false;
        if (m_kind == QLatin1String("exFAT")) {
            // Never killed: that would lose what it has not written yet.
            m_fuse.waitForFinished(-1);
            if (m_fuse.exitStatus() != QProcess::NormalExit || m_fuse.exitCode() != 0) {
                *why = QStringLiteral("mount.exfat-fuse ended with %1").arg(m_fuse.exitCode());
                return false;
            }
        }
        if (!mountedType(m_folder).isEmpty()) {
            *why = QStringLiteral("%1 is still mounted after umount").arg(m_folder);
            return false;
        }
        return true;
    }

    QString device() const { return m_device; }

private:
    // This namespace's mount table shows the file system on the folder.
    bool mounted(QString* why) const
    {
        const QString type = mountedType(m_folder);
        const QString expected = m_kind == QLatin1String("exFAT") ? QStringLiteral("fuseblk")
                                 : m_kind == QLatin1String("ext4") ? QStringLiteral("ext4")
                                                                   : QStringLiteral("tmpfs");
        if (type == expected || (m_kind == QLatin1String("exFAT") && type.startsWith(QLatin1String("fuse"))))
            return true;
        *why = QStringLiteral("%1 shows \"%2\" on %3, not %4").arg("/proc/self/mounts", type, m_folder, expected);
        return false;
    }

    QString m_kind;
    QString m_image;
    QString m_folder;
    QString m_device;
    bool m_mounted = false;
    QProcess m_fuse;
};

// The user's own entries in "Update": one named like a marker, one empty,
// and some named like temporaries of ours ("/" separates a folder's file).
const QMap<QString, QByteArray>& usersEntries()
{
    static const QMap<QString, QByteArray> users{ { "mine.zip", "the user's own" },
                                                  { ".tavro-keeping-notes", "my notes" },
                                                  { "empty.zip", QByteArray() },
                                                  { ".tavro-download-dir/my-report.txt", "a report" },
                                                  { ".oldweb-dir.part/kept.txt", "kept" },
                                                  { ".oldweb-notes.part", "notes" },
                                                  { ".tavro-plain-notes", "plain notes" } };
    return users;
}

} // namespace

// The drill itself, run inside the namespace.
class PackageKillDrillInner : public QObject
{
    Q_OBJECT
private slots:
    void killedKeepsOnARemountedStick_data();
    void killedKeepsOnARemountedStick();
};

namespace {

void fileSystems()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : { "tmpfs", "ext4", "exFAT" })
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

} // namespace

void PackageKillDrillInner::killedKeepsOnARemountedStick_data()
{
    fileSystems();
}

void PackageKillDrillInner::killedKeepsOnARemountedStick()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath("stick");
    QVERIFY(QDir().mkpath(folder));
    QString said;
    Medium medium(kind, dir.filePath("stick.img"), folder);
    QVERIFY2(medium.make(&said), qPrintable(said));
    QVERIFY2(medium.mount(&said), qPrintable(said));

    // The install root on the stick.
    const QByteArray previousRoot = qgetenv("ORBEL_ROOT");
    qputenv("ORBEL_ROOT", QFile::encodeName(folder + "/Orbel"));
    const auto restoreRoot = qScopeGuard([&] { qputenv("ORBEL_ROOT", previousRoot); });
    QVERIFY(QDir().mkpath(folder + "/Orbel/Update"));
    QVERIFY(QFile::setPermissions(folder + "/Orbel/Update", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString update = InstallRoot::updateFolder();
    QCOMPARE(update, folder + "/Orbel/Update");
    const QMap<QString, QByteArray>& users = usersEntries();
    QSet<QString> usersTop;
    for (auto u = users.constBegin(); u != users.constEnd(); ++u) {
        const QString path = update + '/' + u.key();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(u.value()) == u.value().size());
        usersTop.insert(u.key().section('/', 0, 0));
    }

    // The USB disk's folder on the same file system, with the user's
    // entries named like an installation's temporaries.
    const QString drive = folder + "/usb";
    const QMap<QString, QByteArray> usersOnDrive{ { ".tavro-install-Mine01/kept.txt", "kept" },
                                                  { ".tavro-copy-notes", "notes" },
                                                  { "qt_temp.AbCdEf", "mine" } };
    for (auto u = usersOnDrive.constBegin(); u != usersOnDrive.constEnd(); ++u) {
        const QString path = drive + '/' + u.key();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(u.value()) == u.value().size());
    }

    // How many steps the first two packages take here.
    int twoPackages = 0;
    {
        QProcess keeper;
        keeper.setProcessChannelMode(QProcess::MergedChannels);
        keeper.start(QCoreApplication::applicationFilePath(),
                     { "--package-keeper", update, drive, "100000", "0", "1" });
        const QRegularExpression kept(QStringLiteral("^kept 1 after (\\d+) steps"));
        QString all;
        while (twoPackages == 0 && keeper.waitForReadyRead(60000)) {
            while (keeper.canReadLine()) {
                const QString line = QString::fromLocal8Bit(keeper.readLine());
                all += line;
                const QRegularExpressionMatch m = kept.match(line);
                if (m.hasMatch())
                    twoPackages = m.captured(1).toInt();
            }
        }
        keeper.kill();
        keeper.waitForFinished();
        QVERIFY2(twoPackages > 0 && !all.contains("failed"), qPrintable(all));
    }

    const int rounds = qEnvironmentVariableIsSet("TAVRO_DRILL_ROUNDS") ? qEnvironmentVariableIntValue("TAVRO_DRILL_ROUNDS")
                                                                       : DefaultRounds;
    const QRegularExpression listFile(QStringLiteral("^(Setup|WaitSetup|UpdateProfile)\\.xml(\\.lock|\\.[A-Za-z]{6})?$"));
    QRandomGenerator random(20261216);
    QMap<QString, int> left; // files of ours left for good (markers too), with the round that left each
    int leavingKills = 0;   // kills after which something more was left
    QStringList lost;
    int kills = 0;
    int waiting = 0;
    // Every step of the first two packages (one installed, one left
    // waiting), then kills at varying moments.
    for (int round = 0; round < twoPackages + rounds; ++round) {
        const int killAt = round < twoPackages ? round + 1 : 0;
        QProcess keeper;
        keeper.setProcessChannelMode(QProcess::MergedChannels);
        keeper.start(QCoreApplication::applicationFilePath(),
                     { "--package-keeper", update, drive, QString::number(round), QString::number(killAt),
                       killAt > 0 ? "1" : "0" });
        QVERIFY(keeper.waitForReadyRead(30000));
        QVERIFY2(keeper.readLine().startsWith("ready"), "the keeper did not start");
        if (killAt == 0) {
            QThread::msleep(random.bounded(MaxKillDelayMs));
            QVERIFY2(keeper.state() == QProcess::Running, qPrintable(QString::fromLocal8Bit(keeper.readAll())));
            ::kill(pid_t(keeper.processId()), SIGKILL);
        }
        QVERIFY(keeper.waitForFinished(-1));
        const QString keeperSaid = QString::fromLocal8Bit(keeper.readAll());
        QVERIFY2(keeper.exitStatus() == QProcess::CrashExit && !keeperSaid.contains("failed"), qPrintable(keeperSaid));
        ++kills;

        // The stick pulled and put back: the next batch begins.
        QVERIFY2(medium.unmount(&said), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(said)));
        QVERIFY2(medium.mount(&said), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(said)));
        StaleTemporaries::sweep(update, StaleTemporaries::updateFolderPatterns());
        PackageStore::reclaim(update, InstallRoot::waitSetupListPath());
        // And the next installation's sweep beside the drive's contents.
        StaleTemporaries::sweep(drive, StaleTemporaries::installPatterns());

        // No list yet (a kill before the first package was left waiting,
        // which comes late on a loaded machine) names nothing; a list
        // there must read as the old or the new one.
        QSet<QString> named;
        QList<WaitSetupSoft> records;
        const QString list = InstallRoot::waitSetupListPath();
        const int read = QFileInfo::exists(list)
            ? XmlListFile::readList(waitSetupListFormat(), &records, list, XmlListFile::CannotOpen, false)
            : 0;
        QVERIFY2(read >= 0, qPrintable(QStringLiteral("round %1 (killed at step %2): the waiting list reads as %3 "
                                                      "(device %4); the folder holds:\n%5")
                                           .arg(round)
                                           .arg(killAt)
                                           .arg(read)
                                           .arg(medium.device(), folderShown(update))));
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
            if (usersTop.contains(name) || named.contains(name) || listFile.match(name).hasMatch())
                continue;
            const QString file = QStringLiteral("%1 (%2 bytes)").arg(name).arg(e.size());
            if (!left.contains(file))
                left.insert(file, round);
        }
        for (auto u = usersOnDrive.constBegin(); u != usersOnDrive.constEnd(); ++u) {
            QFile f(drive + '/' + u.key());
            if ((!f.open(QIODevice::ReadOnly) || f.readAll() != u.value()) && !lost.contains(u.key()))
                lost << u.key();
        }
        const QFileInfoList onDrive =
            QDir(drive).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& e : onDrive) {
            const QString name = e.fileName();
            if (name == QLatin1String("Drill") || usersOnDrive.contains(name)
                || name == QLatin1String(".tavro-install-Mine01"))
                continue;
            const QString file = QStringLiteral("usb/%1 (%2 bytes)").arg(name).arg(e.size());
            if (!left.contains(file))
                left.insert(file, round);
        }
        leavingKills += left.size() > leftBefore ? 1 : 0;
        // What was installed is the user's to use: it goes, so the rounds
        // never fill the medium.
        QVERIFY(QDir(drive + "/Drill").removeRecursively());
    }
    qInfo("on %s (remounted after each kill): %d kills (%d at every step of two packages), %d of them left files "
          "of ours for good: %d files left, %d user files lost; %d packages waiting, named by the list",
          qPrintable(kind), kills, twoPackages, leavingKills, int(left.size()), int(lost.size()), waiting);
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(", ")));
    QStringList leftShown;
    for (auto l = left.constBegin(); l != left.constEnd(); ++l)
        leftShown << QStringLiteral("%1 after round %2").arg(l.key()).arg(l.value());
    QVERIFY2(left.isEmpty(), qPrintable(leftShown.join(", ")));
}

// Outside the namespace: runs the drill inside one.
class TestPackageKillDrill : public QObject
{
    Q_OBJECT
private slots:
    void killedKeepsOnARemountedStick_data();
    void killedKeepsOnARemountedStick();
};

void TestPackageKillDrill::killedKeepsOnARemountedStick_data()
{
    fileSystems();
}

void TestPackageKillDrill::killedKeepsOnARemountedStick()
{
    QFETCH(QString, kind);
    if (::geteuid() != 0)
        TAVRO_MACHINE_SKIP(QStringLiteral("mounting needs root"));
    const QString missing = toolMissing(toolsOf(kind));
    if (!missing.isEmpty())
        TAVRO_MACHINE_SKIP(missing);
    const QString refused = UserNamespace::refusal(UserNamespace::Role::HostRoot);
    if (!refused.isEmpty())
        TAVRO_MACHINE_SKIP(QStringLiteral("no mount namespace for root here: ") + refused);
    QString output;
    const bool passed = UserNamespace::runTestFunction(
        UserNamespace::Role::HostRoot, QStringLiteral("killedKeepsOnARemountedStick:") + kind, &output);
    // The figures, for the reader of the log, and on a failure all that is
    // not the program's own log (a failure's message is cut short).
    for (const QString& line : output.split('\n')) {
        if (line.contains("remounted after each kill") || (!passed && !line.startsWith("QINFO")))
            qInfo().noquote() << line.trimmed();
    }
    QVERIFY2(passed, "the drill failed inside its namespace (above)");
}

int main(int argc, char** argv)
{
    if (argc == 7 && qstrcmp(argv[1], "--package-keeper") == 0) {
        QCoreApplication app(argc, argv);
        return runPackageKeeper(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]),
                                atoi(argv[5]), qstrcmp(argv[6], "1") == 0);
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
