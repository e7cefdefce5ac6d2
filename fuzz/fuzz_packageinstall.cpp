// The file-based installation on archives from the network: the bytes are
// stored as a package file and installed onto a scratch drive through the
// installer's own steps (the entry count, the staging folder, the move into
// place). It may refuse the package, but it never writes outside the drive,
// never leaves a staging folder or a half file, reports in plain text, never
// counts more entries than the archive's central directory could hold, and
// a refused package leaves the drive as it was.
#include "cpackageinstaller.h"
#include "fuzzsupport.h"

namespace {

bool hasControl(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::app();
    // A drive with 16 MiB free: enough to reach the spread over threads,
    // little enough that a run stays short.
    static const bool roomSet = [] {
        CPackageInstaller::setFreeRoomHook([](const QString&, quint64* bytes) {
            *bytes = quint64(16) << 20;
            return true;
        });
        return true;
    }();
    (void)roomSet;

    QTemporaryDir scratch;
    const QString update = scratch.filePath(QStringLiteral("Update"));
    const QString drive = scratch.filePath(QStringLiteral("drive"));
    const QString outside = scratch.filePath(QStringLiteral("outside"));
    FUZZ_CHECK(QDir().mkpath(update) && QDir().mkpath(drive + QStringLiteral("/Earlier")) && QDir().mkpath(outside));
    FUZZ_CHECK(Fuzz::writeFile(outside + QStringLiteral("/keep.txt"), QByteArrayLiteral("keep")));
    FUZZ_CHECK(Fuzz::writeFile(drive + QStringLiteral("/Earlier/kept.txt"), QByteArrayLiteral("earlier")));
    const QByteArray archive = Fuzz::bytes(data, size);
    const QString package = update + QStringLiteral("/package.zip");
    FUZZ_CHECK(Fuzz::writeFile(package, archive));
    const QStringList before = Fuzz::treeOf(drive);

    CPackageInstaller installer;
    installer.setPackageDeciphered(true);
    int reports = 0;
    int total = -1;
    const bool ok = installer.installOntoDrive(package, drive, [&](int done, int all) {
        // One report per entry, in order, against one total.
        FUZZ_CHECK(done == reports + 1 && (total < 0 || all == total) && done <= all);
        ++reports;
        total = all;
    });

    // Each entry has a central header of 46 bytes at least.
    FUZZ_CHECK(total <= int(size / 46));
    if (ok)
        FUZZ_CHECK(reports == qMax(total, 0));
    else
        FUZZ_CHECK(!installer.errorText().isEmpty() && !hasControl(installer.errorText()));

    // Nothing beside the drive changed; nothing of ours stays on it.
    for (const QString& path : Fuzz::treeOf(scratch.path()))
        FUZZ_CHECK(path == QLatin1String("Update") || path == QLatin1String("Update/package.zip")
                   || path == QLatin1String("outside") || path == QLatin1String("outside/keep.txt")
                   || path == QLatin1String("drive") || path.startsWith(QLatin1String("drive/")));
    for (const QString& path : Fuzz::treeOf(drive)) {
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        FUZZ_CHECK(!name.startsWith(QLatin1String(".tavro-")));
    }
    FUZZ_CHECK(Fuzz::readFile(outside + QStringLiteral("/keep.txt")) == "keep");
    FUZZ_CHECK(Fuzz::readFile(package) == archive);
    if (!ok) {
        FUZZ_CHECK(Fuzz::treeOf(drive) == before);
        FUZZ_CHECK(Fuzz::readFile(drive + QStringLiteral("/Earlier/kept.txt")) == "earlier");
    }
    return 0;
}
