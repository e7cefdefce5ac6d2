// A second program for the package store tests: keeps packages in a folder
// as a download worker does, beside the test and other copies of itself.
//
// packagekeeper race <folder> <name> <count> <tag> <renameNoReplaceErrno> <linkErrno> <folderLockErrno>
//   says "ready" and waits for a line on its standard input, then keeps <count> packages
//   under <name>, each holding "<tag>-<k>", acting as on a file system that
//   lacks the calls given a non-zero errno; prints each path it got.
#include "packagestore.h"

#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: packagekeeper race <folder> <name> <count> <tag> <renameNoReplaceErrno> "
                         "<linkErrno> <folderLockErrno>\n");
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
    return usage();
}
