#include "installroot.h"

#include "rootkeeper.h"
#include "tavrotr.h"
#include "winpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <grp.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/acl.h>
#include <acl/libacl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

QString InstallRoot::root()
{
    return Rootkeeper().GetRootDir();
}

QString InstallRoot::rootFolderName()
{
    return QFileInfo(WinPath::toNative(root())).fileName();
}

QString InstallRoot::updateFolder()
{
    return WinPath::toNative(root() + QStringLiteral("\\Update"));
}

QString InstallRoot::updateFile(const QString& fileName)
{
    return WinPath::toNative(root() + QStringLiteral("\\Update\\") + fileName);
}

QString InstallRoot::profilePath()
{
    return updateFile(QStringLiteral("UpdateProfile.xml"));
}

QString InstallRoot::setupListPath()
{
    return updateFile(QStringLiteral("Setup.xml"));
}

QString InstallRoot::waitSetupListPath()
{
    return updateFile(QStringLiteral("WaitSetup.xml"));
}

QStringList InstallRoot::ownFileNames()
{
    return { QStringLiteral("Setup.xml"),         QStringLiteral("WaitSetup.xml"),
             QStringLiteral("UpdateProfile.xml"), QLatin1String(SerialReplyFile),
             QLatin1String(DiagReplyFile),        QLatin1String(PublicReplyFile) };
}

QStringList InstallRoot::ownFilePatterns()
{
    QStringList patterns{ QStringLiteral(".*") };
    for (const QString& name : ownFileNames())
        patterns << name << name + QStringLiteral(".lock") << name + QStringLiteral(".??????")
                 << name + QStringLiteral(".unreadable-*");
    return patterns;
}

namespace {

// FAT and exFAT drop a name's trailing dots and spaces.
QString withoutTrailingDots(const QString& name)
{
    int end = name.size();
    while (end > 0 && (name.at(end - 1) == QLatin1Char('.') || name.at(end - 1) == QLatin1Char(' ')))
        --end;
    return name.left(end);
}

} // namespace

QString InstallRoot::foldedName(const QString& name)
{
    return withoutTrailingDots(name).toUpper();
}

bool InstallRoot::isOwnFileName(const QString& name)
{
    static const QVector<QRegularExpression> patterns = [] {
        QVector<QRegularExpression> compiled;
        for (const QString& pattern : ownFilePatterns())
            compiled << QRegularExpression(QRegularExpression::anchoredPattern(
                                               QRegularExpression::wildcardToRegularExpression(pattern)),
                                           QRegularExpression::CaseInsensitiveOption);
        return compiled;
    }();
    // Upper and lower case both: FAT compares one way, exFAT the other,
    // and a few letters ("ſ", "ı", the Kelvin sign) meet only in one.
    const QString stripped = withoutTrailingDots(name);
    const QString forms[] = { stripped.toUpper(), stripped.toUpper().toLower(), stripped.toLower() };
    for (const QRegularExpression& pattern : patterns) {
        for (const QString& form : forms) {
            if (pattern.match(form).hasMatch())
                return true;
        }
    }
    return false;
}

namespace {

QMutex g_lookupLock;
InstallRoot::GroupLookup g_lookup;

// getpwent walks process-wide state: callers hold g_lookupLock.
bool systemGroup(quint32 gid, QVector<quint32>* members, QVector<quint32>* primaryOf)
{
    struct group grp;
    struct group* found = nullptr;
    std::vector<char> buffer(16384);
    int rc;
    while ((rc = ::getgrgid_r(gid_t(gid), &grp, buffer.data(), buffer.size(), &found)) == ERANGE
           && buffer.size() < (1u << 24))
        buffer.resize(buffer.size() * 2);
    if (rc != 0 || !found)
        return false;
    std::vector<char> userBuffer(16384);
    for (char** name = grp.gr_mem; name && *name; ++name) {
        struct passwd pw;
        struct passwd* user = nullptr;
        const bool known = ::getpwnam_r(*name, &pw, userBuffer.data(), userBuffer.size(), &user) == 0 && user;
        members->append(known ? quint32(user->pw_uid) : InstallRoot::NoUser);
    }
    ::setpwent();
    while (const struct passwd* pw = ::getpwent()) {
        if (pw->pw_gid == gid_t(gid))
            primaryOf->append(quint32(pw->pw_uid));
    }
    ::endpwent();
    return true;
}

QString groupName(gid_t gid)
{
    struct group grp;
    struct group* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(gid, &grp, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(grp.gr_name);
    return QString::number(gid);
}

QString userName(uid_t uid)
{
    struct passwd pw;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(pw.pw_name);
    return QString::number(uid);
}

// Root owns what every user's paths pass through (/, /home) and may write
// anything anyway: its links and folders are as safe as root itself.
bool trustedOwner(uid_t uid)
{
    return uid == ::geteuid() || uid == 0;
}

// Why a folder is not trusted, if it is not.
struct Distrust
{
    enum Kind { None, Owner, Anyone, OwnGroup, Group, User, Unreadable };
    Kind kind = None;
    quint32 id = 0; // the owner, group or user it names
};

// Whether a user other than the folder's owner (and root) may write it.
// Under an access list the mode's group bits are only the list's mask, so
// the list is read: its named users and groups, and the folder's group, each
// as far as the mask lets them write. Group write is trusted only for the
// user's own private group.
Distrust writersOf(int fd, const QByteArray& path, const struct stat& st)
{
    if (st.st_mode & S_IWOTH)
        return { Distrust::Anyone, 0 };
    const uid_t user = ::geteuid();
    auto groupTrusted = [user](quint32 gid) { return InstallRoot::isPrivateGroup(quint32(user), gid); };
    acl_t acl = fd >= 0 ? ::acl_get_fd(fd) : ::acl_get_file(path.constData(), ACL_TYPE_ACCESS);
    if (!acl) {
        if (errno != ENOTSUP)
            return { Distrust::Unreadable, 0 };
        // A file system without access lists: the mode says all.
        if ((st.st_mode & S_IWGRP) && !groupTrusted(quint32(st.st_gid)))
            return { Distrust::OwnGroup, quint32(st.st_gid) };
        return {};
    }
    struct Entry
    {
        acl_tag_t tag;
        quint32 id;
    };
    QVector<Entry> writers;
    bool maskLetsWrite = true; // a list of the three mode entries has no mask
    acl_entry_t entry;
    int found = ::acl_get_entry(acl, ACL_FIRST_ENTRY, &entry);
    for (; found == 1; found = ::acl_get_entry(acl, ACL_NEXT_ENTRY, &entry)) {
        acl_tag_t tag;
        acl_permset_t permissions;
        if (::acl_get_tag_type(entry, &tag) != 0 || ::acl_get_permset(entry, &permissions) != 0) {
            found = -1;
            break;
        }
        const bool writes = ::acl_get_perm(permissions, ACL_WRITE) == 1;
        if (tag == ACL_MASK) {
            maskLetsWrite = writes;
            continue;
        }
        if (!writes)
            continue;
        quint32 id = 0;
        if (tag == ACL_USER || tag == ACL_GROUP) {
            void* qualifier = ::acl_get_qualifier(entry);
            if (!qualifier) {
                found = -1;
                break;
            }
            id = tag == ACL_USER ? quint32(*static_cast<uid_t*>(qualifier)) : quint32(*static_cast<gid_t*>(qualifier));
            ::acl_free(qualifier);
        }
        writers.append({ tag, id });
    }
    ::acl_free(acl);
    if (found != 0)
        return { Distrust::Unreadable, 0 };
    // The list's entry for others is the mode's, judged above.
    for (const Entry& writer : writers) {
        if (!maskLetsWrite)
            continue;
        if (writer.tag == ACL_USER && !trustedOwner(uid_t(writer.id)))
            return { Distrust::User, writer.id };
        if (writer.tag == ACL_GROUP_OBJ && !groupTrusted(quint32(st.st_gid)))
            return { Distrust::OwnGroup, quint32(st.st_gid) };
        if (writer.tag == ACL_GROUP && !groupTrusted(writer.id))
            return { Distrust::Group, writer.id };
    }
    return {};
}

// A folder a path passes through: whoever may write it could put something
// else under the next name. As ssh's StrictModes judges one: the user's or
// root's, and nobody else may write it unless it is sticky (as /tmp is:
// there only an entry's owner may move it).
Distrust distrustOfWay(const QByteArray& folder)
{
    struct stat st;
    if (::lstat(folder.constData(), &st) != 0)
        return { Distrust::Unreadable, 0 };
    if (!trustedOwner(st.st_uid))
        return { Distrust::Owner, quint32(st.st_uid) };
    if (st.st_mode & S_ISVTX)
        return {};
    return writersOf(-1, folder, st);
}

enum class Walk { Done, ForeignLink, Nowhere, TooManyLinks, ProcessLink, UntrustedFolder };

struct Way
{
    QByteArray resolved; // Done: where the path leads, free of links
    QByteArray where;    // the link or folder the walk stopped at
    Distrust distrust;   // UntrustedFolder: why
};

// Follows path's links one at a time, as the kernel would, and judges every
// folder it looks a name up in. Stops at any link of another user's (that
// user could point it elsewhere later), at a link of /proc (it leads
// elsewhere for every process), and at a folder on the way that another user
// could change.
Walk resolve(const QByteArray& path, Way* way)
{
    QList<QByteArray> rest = path.split('/');
    QByteArray done; // empty: the root folder
    QByteArray judged;
    int links = 0;
    while (!rest.isEmpty()) {
        const QByteArray part = rest.takeFirst();
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            done.truncate(qMax(0, done.lastIndexOf('/')));
            continue;
        }
        const QByteArray folder = done.isEmpty() ? QByteArray("/") : done;
        const QByteArray next = done + '/' + part;
        struct stat st;
        if (::lstat(next.constData(), &st) != 0)
            return Walk::Nowhere;
        if (folder != judged) {
            way->distrust = distrustOfWay(folder);
            if (way->distrust.kind != Distrust::None) {
                way->where = folder;
                return Walk::UntrustedFolder;
            }
            judged = folder;
        }
        if (!S_ISLNK(st.st_mode)) {
            done = next;
            continue;
        }
        way->where = next;
        struct statfs fs;
        if (::statfs(folder.constData(), &fs) != 0)
            return Walk::Nowhere;
        if (fs.f_type == PROC_SUPER_MAGIC)
            return Walk::ProcessLink;
        if (!trustedOwner(st.st_uid))
            return Walk::ForeignLink;
        if (++links > 40)
            return Walk::TooManyLinks;
        char target[PATH_MAX];
        const ssize_t size = ::readlink(next.constData(), target, sizeof target);
        if (size <= 0 || size >= ssize_t(sizeof target))
            return Walk::Nowhere;
        const QByteArray to(target, int(size));
        if (to.startsWith('/'))
            done.clear();
        rest = to.split('/') + rest;
    }
    way->resolved = done.isEmpty() ? QByteArray("/") : done;
    return Walk::Done;
}

QString untrustedWay(const QString& folder, const QByteArray& where, const Distrust& distrust)
{
    const QString on = QFile::decodeName(where);
    switch (distrust.kind) {
    case Distrust::Owner:
        return tavroupdate::tr("拒绝使用 %1：途经的文件夹 %2 属于其他用户").arg(folder, on);
    case Distrust::Anyone:
        return tavroupdate::tr("拒绝使用 %1：途经的文件夹 %2 所有用户都能写入").arg(folder, on);
    case Distrust::OwnGroup:
    case Distrust::Group:
        return tavroupdate::tr("拒绝使用 %1：途经的文件夹 %2 组 %3 能写入，而该组不只属于您")
            .arg(folder, on, groupName(gid_t(distrust.id)));
    case Distrust::User:
        return tavroupdate::tr("拒绝使用 %1：途经的文件夹 %2 用户 %3 也能写入").arg(folder, on, userName(uid_t(distrust.id)));
    case Distrust::None:
    case Distrust::Unreadable:
        break;
    }
    return tavroupdate::tr("拒绝使用 %1：无法读取谁能写入 %2").arg(folder, on);
}

// Walks to where native leads, judging the folders on the way; empty when
// the walk may go on from *resolved. linked: native is the user's link.
QString refusalOfWay(const QString& folder, const QByteArray& native, bool linked, QByteArray* resolved)
{
    QByteArray absolute = native;
    if (!absolute.startsWith('/'))
        absolute = QFile::encodeName(QDir::currentPath()) + '/' + absolute;
    Way way;
    switch (resolve(absolute, &way)) {
    case Walk::Done:
        *resolved = way.resolved;
        return QString();
    case Walk::ForeignLink:
        if (way.where == absolute)
            return tavroupdate::tr("拒绝使用 %1：它是属于其他用户的符号链接").arg(folder);
        return tavroupdate::tr("拒绝使用 %1：它经过属于其他用户的符号链接 %2").arg(folder, QFile::decodeName(way.where));
    case Walk::Nowhere:
        if (!linked)
            return tavroupdate::tr("无法创建 %1").arg(folder);
        return tavroupdate::tr("拒绝使用 %1：它是不指向任何位置的符号链接").arg(folder);
    case Walk::TooManyLinks:
        return tavroupdate::tr("拒绝使用 %1：它经过的符号链接太多").arg(folder);
    case Walk::ProcessLink:
        return tavroupdate::tr("拒绝使用 %1：它经过的符号链接 %2 对每个进程指向不同的位置")
            .arg(folder, QFile::decodeName(way.where));
    case Walk::UntrustedFolder:
        break;
    }
    return untrustedWay(folder, way.where, way.distrust);
}

// Checks where the user's link at native leads; empty when it may be used.
QString refusalOfLink(const QString& folder, const QByteArray& native)
{
    QByteArray resolved;
    const QString refused = refusalOfWay(folder, native, true, &resolved);
    if (!refused.isEmpty())
        return refused;
    // The folder is judged by what is open, and must be what the link
    // leads to now.
    const int fd = ::open(resolved.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        struct stat there;
        if (::lstat(resolved.constData(), &there) == 0 && !S_ISDIR(there.st_mode))
            return tavroupdate::tr("拒绝使用 %1：它是指向非文件夹的符号链接").arg(folder);
        return tavroupdate::tr("拒绝使用 %1：它是不指向任何位置的符号链接").arg(folder);
    }
    const Distrust writers = st.st_uid == ::geteuid() ? writersOf(fd, resolved, st) : Distrust();
    ::close(fd);
    struct stat now;
    if (::stat(native.constData(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)
        return tavroupdate::tr("拒绝使用 %1：检查时它指向的文件夹变了").arg(folder);
    if (st.st_uid != ::geteuid())
        return tavroupdate::tr("拒绝使用 %1：它是指向其他用户的文件夹的符号链接").arg(folder);
    switch (writers.kind) {
    case Distrust::None:
        return QString();
    case Distrust::Anyone:
        return tavroupdate::tr("拒绝使用 %1：它是指向所有用户都能写入的文件夹的符号链接").arg(folder);
    case Distrust::OwnGroup:
        return tavroupdate::tr("拒绝使用 %1：它是指向组 %2 能写入的文件夹的符号链接，而该组不只属于您")
            .arg(folder, groupName(gid_t(writers.id)));
    case Distrust::Group:
        return tavroupdate::tr("拒绝使用 %1：它是指向组 %2 也能写入的文件夹的符号链接，而该组不只属于您")
            .arg(folder, groupName(gid_t(writers.id)));
    case Distrust::User:
        return tavroupdate::tr("拒绝使用 %1：它是指向用户 %2 也能写入的文件夹的符号链接")
            .arg(folder, userName(uid_t(writers.id)));
    case Distrust::Owner:
    case Distrust::Unreadable:
        break;
    }
    return tavroupdate::tr("拒绝使用 %1：无法读取谁能写入 %2").arg(folder, QFile::decodeName(resolved));
}

} // namespace

bool InstallRoot::isPrivateGroup(quint32 uid, quint32 gid)
{
    QVector<quint32> members;
    QVector<quint32> primaryOf;
    {
        QMutexLocker lock(&g_lookupLock);
        if (!(g_lookup ? g_lookup(gid, &members, &primaryOf) : systemGroup(gid, &members, &primaryOf)))
            return false;
    }
    auto onlyUser = [uid](const QVector<quint32>& ids) {
        return std::all_of(ids.cbegin(), ids.cend(), [uid](quint32 id) { return id == uid; });
    };
    return primaryOf.contains(uid) && onlyUser(primaryOf) && onlyUser(members);
}

void InstallRoot::setGroupLookup(const GroupLookup& lookup)
{
    QMutexLocker lock(&g_lookupLock);
    g_lookup = lookup;
}

bool InstallRoot::ensureUpdateFolder(QString* error)
{
    const QString folder = updateFolder();
    auto failWith = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // Nothing is made where another user could change the way: with the
    // folder not there yet, the way to the deepest folder that is, and that
    // folder, are judged first.
    const QByteArray native = QFile::encodeName(folder);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) {
        QString there = QFileInfo(folder).absolutePath();
        while (::lstat(QFile::encodeName(there).constData(), &st) != 0 && there != QFileInfo(there).absolutePath())
            there = QFileInfo(there).absolutePath();
        QByteArray resolved;
        QString refused = refusalOfWay(folder, QFile::encodeName(there), false, &resolved);
        if (refused.isEmpty()) {
            const Distrust distrust = distrustOfWay(resolved);
            if (distrust.kind != Distrust::None)
                refused = untrustedWay(folder, resolved, distrust);
        }
        if (!refused.isEmpty())
            return failWith(refused);
    }
    // A root named by $ORBEL_ROOT that is not there yet is made owner-only,
    // like the default one: it will hold settings.dat and the packages.
    const QString rootFolder = WinPath::toNative(root());
    if (!QFileInfo(rootFolder).isDir()) {
        const QString parent = QFileInfo(rootFolder).absolutePath();
        if (!QDir().mkpath(parent) || (::mkdir(QFile::encodeName(rootFolder).constData(), 0700) != 0 && errno != EEXIST))
            return failWith(tavroupdate::tr("无法创建 %1").arg(rootFolder));
    }
    if (::lstat(native.constData(), &st) != 0) {
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return failWith(tavroupdate::tr("无法创建 %1").arg(folder));
        if (::lstat(native.constData(), &st) != 0)
            return failWith(tavroupdate::tr("无法创建 %1").arg(folder));
    }
    // A link the user made (to move the folder to a bigger disk) leads to
    // the user's folder, which stays as the user keeps it: a link to $HOME
    // must not make $HOME owner-only.
    if (S_ISLNK(st.st_mode)) {
        const QString refused = refusalOfLink(folder, native);
        return refused.isEmpty() || failWith(refused);
    }
    if (!S_ISDIR(st.st_mode))
        return failWith(tavroupdate::tr("无法创建 %1：那里有一个文件").arg(folder));
    QByteArray resolved;
    const QString refused = refusalOfWay(folder, native, false, &resolved);
    if (!refused.isEmpty())
        return failWith(refused);
    if (st.st_uid != ::geteuid())
        return failWith(tavroupdate::tr("拒绝使用 %1：它是属于其他用户的文件夹").arg(folder));
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return failWith(tavroupdate::tr("无法将 %1 设为仅所有者可用").arg(folder));
    return true;
}
