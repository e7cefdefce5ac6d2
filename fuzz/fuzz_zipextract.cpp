// The zip layer on archives from the network: every entry is extracted into
// a scratch target; afterwards nothing exists outside it, and a file the
// layer reports as extracted holds exactly its declared size, and the layer
// never counts more entries than the central directory could hold. The
// installer's test of names that may meet on a drive does not depend on the
// entries' order, and a name in other letter case meets as its copy does.
#include "cpackageinstaller.h"
#include "fuzzsupport.h"
#include "zipextract.h"

#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::app();
    QTemporaryDir scratch;
    const QString outside = scratch.filePath(QStringLiteral("outside"));
    const QString target = scratch.filePath(QStringLiteral("target"));
    FUZZ_CHECK(QDir().mkpath(outside) && QDir().mkpath(target));
    FUZZ_CHECK(Fuzz::writeFile(outside + QStringLiteral("/keep.txt"), QByteArrayLiteral("keep")));

    const QByteArray archive = Fuzz::bytes(data, size);
    ZipHandle* zip = zipOpenArchiveFromMemory(archive.constData(), archive.size(), nullptr);
    if (zip) {
        FUZZ_CHECK(zipSetTargetDir(zip, target) == 0);
        ZipEntryInfo all;
        FUZZ_CHECK(zipItemInfo(zip, -1, &all) == 0);
        // Each entry has a central header of 46 bytes at least.
        FUZZ_CHECK(all.index >= 0 && all.index <= int(size / 46));
        const int count = qMin(all.index, 64); // enough to reach every code path
        QVector<ZipEntryInfo> listed;
        for (int i = 0; i < count; ++i) {
            ZipEntryInfo info;
            if (zipItemInfo(zip, i, &info) != 0 || info.name.isEmpty())
                continue;
            listed.append(info);
            const quint32 rc = zipExtractItemToFile(zip, i, info.name);
            const QFileInfo written(QDir(target).filePath(info.name));
            if (rc == 0 && !(info.attributes & ZipAttrDirectory) && written.isFile()) {
                FUZZ_CHECK(written.canonicalFilePath().startsWith(QFileInfo(target).canonicalFilePath() + '/'));
                FUZZ_CHECK(quint64(written.size()) == info.uncompressedSize);
            }
        }
        zipCloseArchive(zip);
        const bool meet = CPackageInstaller::namesMayMeet(listed);
        FUZZ_CHECK(CPackageInstaller::namesMayMeet(QVector<ZipEntryInfo>(listed.rbegin(), listed.rend())) == meet);
        for (const ZipEntryInfo& info : listed) {
            ZipEntryInfo other = info;
            for (QChar& c : other.name) {
                if (c.unicode() < 128 && c.isLetter())
                    c = c.isUpper() ? c.toLower() : c.toUpper();
            }
            FUZZ_CHECK(CPackageInstaller::namesMayMeet({ info, other })
                       == CPackageInstaller::namesMayMeet({ info, info }));
        }
    }
    // Nothing but the two folders, the untouched file and what lies in the target.
    for (const QString& path : Fuzz::treeOf(scratch.path()))
        FUZZ_CHECK(path == QLatin1String("outside") || path == QLatin1String("outside/keep.txt")
                   || path == QLatin1String("target") || path.startsWith(QLatin1String("target/")));
    FUZZ_CHECK(Fuzz::readFile(outside + QStringLiteral("/keep.txt")) == "keep");
    return 0;
}
