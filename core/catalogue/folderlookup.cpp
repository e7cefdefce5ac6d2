#include "folderlookup.h"

#include "devicefolders.h"
#include "versionorder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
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

// Calls each(name, d_type) for every entry of the open folder but "." and
// "..", reading it straight from the kernel in large pieces; false when
// the reading failed.
template <class Each>
bool readEntries(int folder, const Each& each)
{
    alignas(dirent64) char buffer[16384];
    for (;;) {
        const ssize_t n = ::getdents64(folder, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0)
            return false;
        for (ssize_t at = 0; at < n;) {
            const dirent64* e = reinterpret_cast<const dirent64*>(buffer + at);
            at += e->d_reclen;
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            each(name, e->d_type);
        }
    }
}

int openFolder(int parent, const char* path)
{
    int fd;
    do
        fd = ::openat(parent, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// QFileInfo(path).exists() / isDir() for a path below an open folder:
// links followed.
bool existsBelow(int folder, const char* relativePath, bool folderOnly)
{
    struct stat st;
    return ::fstatat(folder, relativePath, &st, 0) == 0 && (!folderOnly || S_ISDIR(st.st_mode));
}

} // namespace

FolderLookup::FolderLookup() = default;

FolderLookup::~FolderLookup() = default;

FolderLookup::Listing::~Listing()
{
    if (handle >= 0)
        ::close(handle);
}

const FolderLookup::Listing& FolderLookup::listing(const QString& folder)
{
    // Listing under the lock: threads asking for the same folder wait for
    // one listing instead of each making its own.
    const std::lock_guard<std::mutex> guard(m_mutex);
    const auto found = m_listings.constFind(folder);
    if (found != m_listings.constEnd())
        return *found.value();
    QSharedPointer<Listing> made(new Listing);
    m_listings.insert(folder, made);
    Listing& l = *made;
    l.handle = openFolder(AT_FDCWD, QFile::encodeName(folder).constData());
    if (l.handle < 0) {
        l.state = errno == ENOENT || errno == ENOTDIR ? Listing::Missing : Listing::Unreadable;
        return l;
    }
    const bool complete = readEntries(l.handle, [&l](const char* entry, unsigned char type) {
        if (!isAscii(entry)) {
            l.otherNames = true;
            return;
        }
        const QByteArray name(entry);
        const QByteArray lower = name.toLower();
        Slot& slot = l.byLowerName[lower == name ? name : lower];
        if (!slot.name.isNull())
            slot.shared = true;
        slot.name = name;
        slot.type = type;
    });
    l.state = complete ? Listing::Listed : Listing::Unreadable;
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
    // Opened from the parent's handle: one name to walk, not the path.
    int fd = -1;
    const int slash = folder.lastIndexOf(QLatin1Char('/'));
    const QByteArray name = slash > 0 ? QFile::encodeName(folder.mid(slash + 1)) : QByteArray();
    const Listing* parent = name.isEmpty() ? nullptr : &listing(folder.left(slash));
    fd = openFolder(parent && parent->handle >= 0 ? parent->handle : AT_FDCWD,
                    parent && parent->handle >= 0 ? name.constData() : nativeFolder.constData());
    if (fd < 0)
        return DeviceFolders::greatestVersionFolder(folder, iniSuffix);
    const QString iniName = QStringLiteral("/INI_") + iniSuffix;
    const QByteArray nativeIniName = QFile::encodeName(iniName);
    const bool iniIsAscii = isAscii(nativeIniName.constData());
    QString best;
    const bool complete = readEntries(fd, [&](const char* entry, unsigned char type) {
        if (entry[0] != 'V' && entry[0] != 'v')
            return;
        const bool isFolder =
            type == DT_DIR || ((type == DT_LNK || type == DT_UNKNOWN) && existsBelow(fd, entry, true));
        if (!isFolder)
            return;
        const QString versionName = QFile::decodeName(entry);
        // The language file is looked up from the open folder, not by
        // walking the whole path again; names that do not survive the
        // round trip through QString take the path QFileInfo takes.
        const bool hasIni = isAscii(entry) && iniIsAscii
                                ? existsBelow(fd, (QByteArray(entry) + nativeIniName).constData(), false)
                                : QFileInfo::exists(folder + QLatin1Char('/') + versionName + iniName);
        if (!hasIni)
            return;
        // Version folders equal as versions have equal names here, so the
        // listing's order does not matter.
        const QString candidate = versionName.toUpper();
        if (best.isEmpty() || compareVersions(candidate, best) > 0)
            best = candidate;
    });
    ::close(fd);
    return complete ? best : DeviceFolders::greatestVersionFolder(folder, iniSuffix);
}
