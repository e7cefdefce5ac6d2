#include "folderlookup.h"

#include "devicefolders.h"
#include "versionorder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// A name no file system could match in another spelling than by ASCII
// letter case: ASCII letters, digits, '_', '-', and '.' not at the end
// (FAT drops trailing dots; '~' names its short aliases).
bool isPlainName(const QByteArray& name)
{
    if (name.isEmpty() || name.endsWith('.'))
        return false;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                           || c == '-' || c == '.';
        if (!plain)
            return false;
    }
    return true;
}

bool isAscii(const char* name)
{
    for (; *name; ++name)
        if (static_cast<unsigned char>(*name) >= 0x80)
            return false;
    return true;
}

bool isDirectory(const QByteArray& nativePath)
{
    struct stat st;
    return ::stat(nativePath.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// QFileInfo::exists for a path below an open folder: links followed.
bool existsBelow(DIR* dir, const QByteArray& relativePath)
{
    struct stat st;
    return ::fstatat(::dirfd(dir), relativePath.constData(), &st, 0) == 0;
}

} // namespace

const FolderLookup::Listing& FolderLookup::listing(const QString& folder)
{
    const auto found = m_listings.constFind(folder);
    if (found != m_listings.constEnd())
        return found.value();
    Listing& l = m_listings[folder];
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        l.state = errno == ENOENT || errno == ENOTDIR ? Listing::Missing : Listing::Unreadable;
        return l;
    }
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (!isAscii(e->d_name)) {
            l.otherNames = true;
            continue;
        }
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray lower = name.toLower();
        Slot& slot = l.byLowerName[lower == name ? name : lower];
        if (!slot.name.isNull())
            slot.shared = true;
        slot.name = name;
        slot.type = e->d_type;
    }
    l.state = errno == 0 ? Listing::Listed : Listing::Unreadable;
    ::closedir(dir);
    return l;
}

bool FolderLookup::isDir(const QString& base, const QString& below)
{
    const int slash = below.indexOf(QLatin1Char('/'));
    const QByteArray first = (slash < 0 ? below : below.left(slash)).toUtf8();
    if (isPlainName(first)) {
        const Listing& l = listing(base);
        if (l.state == Listing::Missing)
            return false;
        if (l.state == Listing::Listed) {
            const auto it = l.byLowerName.constFind(first.toLower());
            if (it == l.byLowerName.constEnd()) {
                if (!l.otherNames)
                    return false;
            } else if (slash < 0 && !it->shared && it->name == first) {
                if (it->type == DT_DIR)
                    return true;
                if (it->type != DT_LNK && it->type != DT_UNKNOWN)
                    return false;
            }
        }
    }
    return QFileInfo(base + QLatin1Char('/') + below).isDir();
}

QString FolderLookup::greatestVersionFolder(const QString& folder, const QString& iniSuffix)
{
    if (folder.isEmpty())
        return QString();
    const QByteArray nativeFolder = QFile::encodeName(folder);
    DIR* dir = ::opendir(nativeFolder.constData());
    if (!dir)
        return DeviceFolders::greatestVersionFolder(folder, iniSuffix);
    const QString iniName = QStringLiteral("/INI_") + iniSuffix;
    const QByteArray nativeIniName = QFile::encodeName(iniName);
    QString best;
    for (;;) {
        // Only readdir's own failure may leave errno set at the end.
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e)
            break;
        if (e->d_name[0] != 'V' && e->d_name[0] != 'v')
            continue;
        const bool isFolder = e->d_type == DT_DIR
                              || ((e->d_type == DT_LNK || e->d_type == DT_UNKNOWN)
                                  && isDirectory(nativeFolder + '/' + QByteArray(e->d_name)));
        if (!isFolder)
            continue;
        const QString name = QFile::decodeName(e->d_name);
        // The language file is looked up from the open folder, not by
        // walking the whole path again; names that do not survive the
        // round trip through QString take the path QFileInfo takes.
        const bool hasIni = isAscii(e->d_name) && isAscii(nativeIniName.constData())
                                ? existsBelow(dir, QByteArray(e->d_name) + nativeIniName)
                                : QFileInfo::exists(folder + QLatin1Char('/') + name + iniName);
        if (!hasIni)
            continue;
        // Version folders equal as versions have equal names here, so the
        // listing's order does not matter.
        const QString candidate = name.toUpper();
        if (best.isEmpty() || compareVersions(candidate, best) > 0)
            best = candidate;
    }
    const bool complete = errno == 0;
    ::closedir(dir);
    return complete ? best : DeviceFolders::greatestVersionFolder(folder, iniSuffix);
}
