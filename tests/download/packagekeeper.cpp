// A second program for the package store tests: keeps packages in a folder
// as a download worker does, beside the test and other copies of itself.
//
// packagekeeper race <folder> <name> <count> <tag> <renameNoReplaceErrno> <linkErrno> <folderLockErrno>
//   says "ready" and waits for a line on its standard input, then keeps <count> packages
//   under <name>, each holding "<tag>-<k>", acting as on a file system that
//   lacks the calls given a non-zero errno; prints each path it got.
// packagekeeper hold <folder> <name> <content> [record]
//   keeps one package holding <content> under <name> as a worker does,
//   prints its path, with "record" records it as waiting (in the install
//   root of $ORBEL_ROOT) and prints "recorded", then stands still until
//   its standard input ends (the tests kill it there).
// packagekeeper settle <folder> <name> <content> <installed> <step> <markerErrno>
//   keeps one package as hold does, then ends its installation as a worker
//   does (installed: 1 or 0), standing still after settling step <step>
//   (see PackageStore::Limits::settled) once it printed "step <step>";
//   with a non-zero <markerErrno>, its marker's writes fail with it
//   meanwhile.
// packagekeeper slowmark <folder> <name> <content>
//   keeps one package as hold does, but stops once its marker exists and
//   before it is locked, saying "marker made", until a line comes on its
//   standard input; then prints the path and stands still as hold does.
// packagekeeper placing <folder> <name> <content> <written> <marked>
//   keeps one package as hold does (marked 0: without a marker), acting as
//   on a file system that can neither rename without replacing nor make
//   links (vfat, exFAT through FUSE), and stands still once its placeholder
//   exists (written 1: once it holds what it says), saying "placeholder",
//   before the package replaces it (the tests kill it there).
// packagekeeper replace <folder> <name> <first> <second>
//   keeps a package holding <first> and records it as waiting, as hold
//   does, then keeps one holding <second> and records it in the first one's
//   place, and stands still once that record is written, before the first
//   copy is removed, saying "recorded" (the tests kill it there).
// packagekeeper decipher <folder> <name> <content> <size> <step>
//   keeps one package as hold does, holding <content> padded with "z" to
//   <size> bytes, enciphered with
//   enciphered()'s key, deciphers it in place as a worker does and stands
//   still after deciphering step <step> (see
//   PackageStore::Limits::deciphering) once it printed "step <step>".
// packagekeeper reclaim <folder> <waitList>
//   reclaims what killed runs left in folder, saying "step <n>" after each
//   step of removing a package (see PackageStore::Limits::reclaiming) and
//   going on once a line comes on its standard input (the tests change the
//   folder there, or kill it); then prints each removed path and "reclaimed".
// packagekeeper lock <folder>
//   locks the folder as a keeping program does, says "locked" and holds it
//   until its standard input ends.
#include "crc4.h"
#include "fixedtext.h"
#include "installrecord.h"
#include "packagestore.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: packagekeeper race <folder> <name> <count> <tag> <renameNoReplaceErrno> "
                         "<linkErrno> <folderLockErrno>\n"
                         "       packagekeeper hold <folder> <name> <content> [record]\n"
                         "       packagekeeper settle <folder> <name> <content> <installed> <step> <markerErrno>\n"
                         "       packagekeeper slowmark <folder> <name> <content>\n"
                         "       packagekeeper placing <folder> <name> <content> <written> <marked>\n"
                         "       packagekeeper replace <folder> <name> <first> <second>\n"
                         "       packagekeeper decipher <folder> <name> <content> <size> <step>\n"
                         "       packagekeeper reclaim <folder> <waitList>\n"
                         "       packagekeeper lock <folder>\n");
    return 2;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

int race(const QStringList& args)
{
    if (args.size() != 7)
        return usage();
    const QString folder = args.at(0);
    const QString name = args.at(1);
    const int count = args.at(2).toInt();
    const QString tag = args.at(3);
    PackageStore::Limits limits;
    limits.renameNoReplaceErrno = args.at(4).toInt();
    limits.linkErrno = args.at(5).toInt();
    limits.folderLockErrno = args.at(6).toInt();
    // A name found free stays free a moment longer, as on a slow disk.
    limits.judgedFree = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    PackageStore::setLimits(limits);

    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 3;
    for (int k = 1; k <= count; ++k) {
        const QString content = QStringLiteral("%1-%2").arg(tag).arg(k);
        const QString temp = folder + QStringLiteral("/.tavro-download-") + content;
        if (!writeFile(temp, content.toUtf8())) {
            std::printf("failed: cannot write %s\n", qPrintable(temp));
            return 1;
        }
        QString why;
        const QString path = PackageStore::keep(temp, folder, name, &why);
        if (path.isEmpty()) {
            std::printf("failed: %s\n", qPrintable(why));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
        std::fflush(stdout);
    }
    return 0;
}

void standStill()
{
    std::fflush(stdout);
    char c;
    while (std::fread(&c, 1, 1, stdin) == 1) {
    }
}

SoftItem heldTask()
{
    SoftItem task;
    task.softId = 900;
    FixedText::set(task.softName, QStringLiteral("Held"));
    FixedText::set(task.upgradeVersion, QStringLiteral("V1.0"));
    task.type = 2;
    return task;
}

// Keeps a package holding content under name in folder, with its marker;
// its path, or an empty one once it said why not.
QString keepOne(const QString& folder, const QString& name, const QString& content, PackageStore::Keeping* keeping)
{
    QTemporaryFile temp(folder + QStringLiteral("/.tavro-download-XXXXXX"));
    temp.setAutoRemove(false);
    if (!temp.open() || temp.write(content.toUtf8()) != content.toUtf8().size() || !temp.flush()) {
        std::printf("failed: cannot write %s\n", qPrintable(temp.fileName()));
        return QString();
    }
    temp.close();
    QString why;
    const QString path = PackageStore::keep(temp.fileName(), folder, name, &why, keeping);
    if (path.isEmpty())
        std::printf("failed: %s\n", qPrintable(why));
    else
        std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);
    return path;
}

int hold(const QStringList& args)
{
    if (args.size() != 3 && !(args.size() == 4 && args.at(3) == QLatin1String("record")))
        return usage();
    PackageStore::Keeping keeping;
    const QString path = keepOne(args.at(0), args.at(1), args.at(2), &keeping);
    if (path.isEmpty())
        return 1;
    if (args.size() == 4) {
        QString why;
        if (!InstallRecord::record(heldTask(), false, path, QStringLiteral("/media/usb"), &why)) {
            std::printf("failed: %s\n", qPrintable(why));
            return 1;
        }
        std::printf("recorded\n");
    }
    standStill();
    return 0;
}

int settle(const QStringList& args)
{
    if (args.size() != 6)
        return usage();
    const bool installed = args.at(3) == QLatin1String("1");
    const int step = args.at(4).toInt();
    PackageStore::Keeping keeping;
    const QString path = keepOne(args.at(0), args.at(1), args.at(2), &keeping);
    if (path.isEmpty())
        return 1;
    PackageStore::Limits limits;
    limits.markerWriteErrno = args.at(5).toInt();
    limits.settled = [step](int done) {
        if (done != step)
            return;
        std::printf("step %d\n", done);
        standStill();
        std::exit(0);
    };
    PackageStore::setLimits(limits);
    QString why;
    const QByteArray digest = InstallRecord::installedDigest(heldTask());
    const bool recorded = PackageStore::settle(path, installed, digest, &keeping, [&] {
        return InstallRecord::record(heldTask(), installed, path, QStringLiteral("/media/usb"), &why);
    });
    std::printf(recorded ? "settled\n" : "failed: %s\n", qPrintable(why));
    standStill();
    return recorded ? 0 : 1;
}

int slowMark(const QStringList& args)
{
    if (args.size() != 3)
        return usage();
    PackageStore::Limits limits;
    limits.markerMade = [] {
        std::printf("marker made\n");
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            std::exit(3);
    };
    PackageStore::setLimits(limits);
    PackageStore::Keeping keeping;
    if (keepOne(args.at(0), args.at(1), args.at(2), &keeping).isEmpty())
        return 1;
    standStill();
    return 0;
}

int placing(const QStringList& args)
{
    if (args.size() != 5)
        return usage();
    const bool written = args.at(3) == QLatin1String("1");
    PackageStore::Limits limits;
    limits.renameNoReplaceErrno = EINVAL;
    limits.linkErrno = EPERM;
    limits.placeholderMade = [written](bool done) {
        if (done != written)
            return;
        std::printf("placeholder\n");
        standStill();
        std::exit(0);
    };
    PackageStore::setLimits(limits);
    PackageStore::Keeping keeping;
    const bool marked = args.at(4) == QLatin1String("1");
    keepOne(args.at(0), args.at(1), args.at(2), marked ? &keeping : nullptr);
    return 1;
}

int replace(const QStringList& args)
{
    if (args.size() != 4)
        return usage();
    for (int k = 0; k < 2; ++k) {
        PackageStore::Keeping keeping;
        const QString path = keepOne(args.at(0), args.at(1), args.at(2 + k), &keeping);
        if (path.isEmpty())
            return 1;
        if (k == 1) {
            InstallRecord::setRecordedHook([] {
                std::printf("recorded\n");
                standStill();
                std::exit(0);
            });
        }
        QString why;
        if (!PackageStore::settle(path, false, QByteArray(), &keeping, [&] {
                return InstallRecord::record(heldTask(), false, path, QStringLiteral("/media/usb"), &why);
            })) {
            std::printf("failed: %s\n", qPrintable(why));
            return 1;
        }
    }
    return 1;
}

// content enciphered as the download service does, with its trailer.
QByteArray enciphered(const QByteArray& content)
{
    QByteArray bytes = content;
    CRC4 rc4;
    rc4.setKey(QByteArrayLiteral("packagekeeper's key"));
    rc4.process(bytes.data(), bytes.size());
    return bytes + "JOXENC";
}

int decipher(const QStringList& args)
{
    if (args.size() != 5)
        return usage();
    QByteArray content = args.at(2).toUtf8();
    content.append(qMax(0, args.at(3).toInt() - content.size()), 'z');
    const int step = args.at(4).toInt();
    PackageStore::Keeping keeping;
    QTemporaryFile temp(args.at(0) + QStringLiteral("/.tavro-download-XXXXXX"));
    temp.setAutoRemove(false);
    const QByteArray bytes = enciphered(content);
    if (!temp.open() || temp.write(bytes) != bytes.size() || !temp.flush()) {
        std::printf("failed: cannot write %s\n", qPrintable(temp.fileName()));
        return 1;
    }
    temp.close();
    QString why;
    const QString path = PackageStore::keep(temp.fileName(), args.at(0), args.at(1), &why, &keeping);
    if (path.isEmpty()) {
        std::printf("failed: %s\n", qPrintable(why));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    PackageStore::Limits limits;
    limits.deciphering = [step](int done) {
        if (done != step)
            return;
        std::printf("step %d\n", done);
        standStill();
        std::exit(0);
    };
    PackageStore::setLimits(limits);
    const QByteArray key = QByteArrayLiteral("packagekeeper's key");
    if (PackageStore::decipher(path, &keeping, &why, &key) != CPackageCipher::Deciphered) {
        std::printf("failed: %s\n", qPrintable(why));
        return 1;
    }
    std::printf("deciphered\n");
    standStill();
    return 0;
}

int reclaim(const QStringList& args)
{
    if (args.size() != 2)
        return usage();
    PackageStore::Limits limits;
    limits.reclaiming = [](int step) {
        std::printf("step %d\n", step);
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            std::exit(3);
    };
    PackageStore::setLimits(limits);
    for (const QString& path : PackageStore::reclaim(args.at(0), args.at(1)))
        std::printf("%s\n", qPrintable(path));
    std::printf("reclaimed\n");
    return 0;
}

int lockFolder(const QStringList& args)
{
    if (args.size() != 1)
        return usage();
    const int fd = ::open(QFile::encodeName(args.at(0)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
        std::printf("failed: cannot lock %s\n", qPrintable(args.at(0)));
        return 1;
    }
    std::printf("locked\n");
    standStill();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString mode = args.takeFirst();
    if (mode == QLatin1String("race"))
        return race(args);
    if (mode == QLatin1String("hold"))
        return hold(args);
    if (mode == QLatin1String("settle"))
        return settle(args);
    if (mode == QLatin1String("slowmark"))
        return slowMark(args);
    if (mode == QLatin1String("placing"))
        return placing(args);
    if (mode == QLatin1String("replace"))
        return replace(args);
    if (mode == QLatin1String("decipher"))
        return decipher(args);
    if (mode == QLatin1String("reclaim"))
        return reclaim(args);
    if (mode == QLatin1String("lock"))
        return lockFolder(args);
    return usage();
}
