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
#include "fixedtext.h"
#include "installrecord.h"
#include "packagestore.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryFile>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: packagekeeper race <folder> <name> <count> <tag> <renameNoReplaceErrno> "
                         "<linkErrno> <folderLockErrno>\n"
                         "       packagekeeper hold <folder> <name> <content> [record]\n");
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

int hold(const QStringList& args)
{
    if (args.size() != 3 && !(args.size() == 4 && args.at(3) == QLatin1String("record")))
        return usage();
    const QString folder = args.at(0);
    QTemporaryFile temp(folder + QStringLiteral("/.tavro-download-XXXXXX"));
    temp.setAutoRemove(false);
    if (!temp.open() || temp.write(args.at(2).toUtf8()) != args.at(2).toUtf8().size() || !temp.flush()) {
        std::printf("failed: cannot write %s\n", qPrintable(temp.fileName()));
        return 1;
    }
    temp.close();
    QString why;
    PackageStore::Keeping keeping;
    const QString path = PackageStore::keep(temp.fileName(), folder, args.at(1), &why, &keeping);
    if (path.isEmpty()) {
        std::printf("failed: %s\n", qPrintable(why));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    if (args.size() == 4) {
        SoftItem task;
        task.softId = 900;
        FixedText::set(task.softName, QStringLiteral("Held"));
        FixedText::set(task.upgradeVersion, QStringLiteral("V1.0"));
        task.type = 2;
        if (!InstallRecord::record(task, false, path, QStringLiteral("/media/usb"), &why)) {
            std::printf("failed: %s\n", qPrintable(why));
            return 1;
        }
        std::printf("recorded\n");
    }
    std::fflush(stdout);
    char c;
    while (std::fread(&c, 1, 1, stdin) == 1) {
    }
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
    return usage();
}
