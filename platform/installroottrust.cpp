#include "installroottrust.h"

#include "rootkeeper.h"
#include "settingsfilemodes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QVector>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/acl.h>
#include <acl/libacl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

QMutex g_lookupLock;
InstallRootTrust::GroupLookup g_lookup;
QMutex g_modeChangeLock;
InstallRootTrust::ModeChange g_modeChange;

QMutex g_databaseLock;
InstallRootTrust::AccountDatabase g_database;

bool systemGroup(quint32 gid, QByteArray* name, QList<QByteArray>* members)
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
    *name = QByteArray(grp.gr_name);
    for (char** member = grp.gr_mem; member && *member; ++member)
        members->append(QByteArray(*member));
    return true;
}

bool systemUserNamed(const QByteArray& name, quint32* uid)
{
    struct passwd pw;
    struct passwd* user = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwnam_r(name.constData(), &pw, buffer.data(), buffer.size(), &user) != 0 || !user)
        return false;
    *uid = quint32(user->pw_uid);
    return true;
}

bool systemUser(quint32 uid, QByteArray* name, quint32* gid)
{
    struct passwd pw;
    struct passwd* user = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid_t(uid), &pw, buffer.data(), buffer.size(), &user) != 0 || !user)
        return false;
    *name = QByteArray(user->pw_name);
    *gid = quint32(user->pw_gid);
    return true;
}

// getpwent walks process-wide state: callers hold g_lookupLock.
void systemListUsers(const std::function<void(quint32 uid, quint32 gid)>& each)
{
    ::setpwent();
    while (const struct passwd* pw = ::getpwent())
        each(quint32(pw->pw_uid), quint32(pw->pw_gid));
    ::endpwent();
}

// What the account database says of gid, as GroupLookup answers, for uid.
// Who has a group as primary group only a full listing of the users could
// say, and a directory service may list none of its users. The user's own
// entry says whether it is the user's; a group bearing the user's name is
// the user's private group by the convention that makes one for every user,
// and no other user's as far as the system lists users. A group of any
// other name could be the primary group of a user no listing shows; one
// bearing another user's name that is that user's primary group is known
// to be that user's, without a listing.
bool systemGroupOf(quint32 uid, quint32 gid, QVector<quint32>* members, QVector<quint32>* primaryOf)
{
    InstallRootTrust::AccountDatabase db;
    {
        QMutexLocker lock(&g_databaseLock);
        db = g_database;
    }
    QByteArray groupName;
    QList<QByteArray> memberNames;
    if (!(db.group ? db.group(gid, &groupName, &memberNames) : systemGroup(gid, &groupName, &memberNames)))
        return false;
    for (const QByteArray& name : qAsConst(memberNames)) {
        quint32 id = InstallRootTrust::NoUser;
        if (!(db.userNamed ? db.userNamed(name, &id) : systemUserNamed(name, &id)))
            id = InstallRootTrust::NoUser;
        members->append(id);
    }
    const auto userOf = [&db](quint32 id, QByteArray* name, quint32* group) {
        return db.user ? db.user(id, name, group) : systemUser(id, name, group);
    };
    quint32 namesake = InstallRootTrust::NoUser;
    QByteArray namesakeName;
    quint32 namesakeGroup = 0;
    if ((db.userNamed ? db.userNamed(groupName, &namesake) : systemUserNamed(groupName, &namesake)) && namesake != uid
        && userOf(namesake, &namesakeName, &namesakeGroup) && namesakeGroup == gid)
        primaryOf->append(namesake);
    QByteArray userName;
    quint32 primary = 0;
    if (!userOf(uid, &userName, &primary)) {
        // Whose primary group it is cannot be told without the user's entry.
        primaryOf->append(InstallRootTrust::NoUser);
        return true;
    }
    if (primary != gid)
        return true;
    primaryOf->append(uid);
    if (groupName != userName)
        primaryOf->append(InstallRootTrust::NoUser);
    const auto each = [uid, gid, primaryOf](quint32 id, quint32 group) {
        if (group == gid && id != uid)
            primaryOf->append(id);
    };
    db.listUsers ? db.listUsers(each) : systemListUsers(each);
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

// What errno says, in the interface language.
QString reasonOf(int error)
{
    switch (error) {
    case ENOENT:
        return InstallRootTrust::tr("没有这个文件或文件夹");
    case EACCES:
        return InstallRootTrust::tr("没有权限");
    case EPERM:
        return InstallRootTrust::tr("不允许这样做");
    case ENOTDIR:
        return InstallRootTrust::tr("路径中有一处不是文件夹");
    case ELOOP:
        return InstallRootTrust::tr("符号链接太多");
    case ENAMETOOLONG:
        return InstallRootTrust::tr("名称太长");
    case EROFS:
        return InstallRootTrust::tr("文件系统只读");
    case ENOSPC:
        return InstallRootTrust::tr("磁盘已满");
    case EDQUOT:
        return InstallRootTrust::tr("超出磁盘配额");
    case EIO:
        return InstallRootTrust::tr("输入输出错误");
    case EMFILE:
    case ENFILE:
        return InstallRootTrust::tr("打开的文件太多");
    case ENOMEM:
        return InstallRootTrust::tr("内存不足");
    default:
        break;
    }
    return InstallRootTrust::tr("系统错误 %1").arg(error);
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
    // OwnGroup, Group: the user is in the group and no other user is known
    // to be, but the account database cannot tell that none is.
    bool unsure = false;
};

// Why a group that can write is not trusted: None when it is the user's own
// private group.
Distrust distrustOfGroup(Distrust::Kind kind, quint32 gid)
{
    switch (InstallRootTrust::standingOfGroup(quint32(::geteuid()), gid)) {
    case InstallRootTrust::GroupStanding::Private:
        return {};
    case InstallRootTrust::GroupStanding::Unsure:
        return { kind, gid, true };
    case InstallRootTrust::GroupStanding::Shared:
        break;
    }
    return { kind, gid };
}

// Whether a user other than the folder's owner (and root) may write it.
// Under an access list the mode's group bits are only the list's mask, so
// the list is read: its named users and groups, and the folder's group, each
// as far as the mask lets them write. Group write is trusted only for the
// user's own private group.
Distrust writersOf(int fd, const QByteArray& path, const struct stat& st)
{
    if (st.st_mode & S_IWOTH)
        return { Distrust::Anyone, 0 };
    acl_t acl = fd >= 0 ? ::acl_get_fd(fd) : ::acl_get_file(path.constData(), ACL_TYPE_ACCESS);
    if (!acl) {
        if (errno != ENOTSUP)
            return { Distrust::Unreadable, 0 };
        // A file system without access lists: the mode says all.
        if (st.st_mode & S_IWGRP)
            return distrustOfGroup(Distrust::OwnGroup, quint32(st.st_gid));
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
        if (writer.tag == ACL_GROUP_OBJ || writer.tag == ACL_GROUP) {
            const Distrust group = distrustOfGroup(writer.tag == ACL_GROUP ? Distrust::Group : Distrust::OwnGroup,
                                                   writer.tag == ACL_GROUP ? writer.id : quint32(st.st_gid));
            if (group.kind != Distrust::None)
                return group;
        }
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

// The end of a refusal for a group that can write: why the group is not
// trusted.
QString groupDoubt(const Distrust& distrust)
{
    return distrust.unsure ? InstallRootTrust::tr("而程序无法判断该组是否只属于您")
                           : InstallRootTrust::tr("而该组不只属于您");
}

QString untrustedWay(const QString& folder, const QByteArray& where, const Distrust& distrust)
{
    const QString on = QFile::decodeName(where);
    switch (distrust.kind) {
    case Distrust::Owner:
        return InstallRootTrust::tr("拒绝使用 %1：途经的文件夹 %2 属于其他用户").arg(folder, on);
    case Distrust::Anyone:
        return InstallRootTrust::tr("拒绝使用 %1：途经的文件夹 %2 所有用户都能写入").arg(folder, on);
    case Distrust::OwnGroup:
    case Distrust::Group:
        return InstallRootTrust::tr("拒绝使用 %1：途经的文件夹 %2 组 %3 能写入，%4")
            .arg(folder, on, groupName(gid_t(distrust.id)), groupDoubt(distrust));
    case Distrust::User:
        return InstallRootTrust::tr("拒绝使用 %1：途经的文件夹 %2 用户 %3 也能写入").arg(folder, on, userName(uid_t(distrust.id)));
    case Distrust::None:
    case Distrust::Unreadable:
        break;
    }
    return InstallRootTrust::tr("拒绝使用 %1：无法读取谁能写入 %2").arg(folder, on);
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
            return InstallRootTrust::tr("拒绝使用 %1：它是属于其他用户的符号链接").arg(folder);
        return InstallRootTrust::tr("拒绝使用 %1：它经过属于其他用户的符号链接 %2").arg(folder, QFile::decodeName(way.where));
    case Walk::Nowhere:
        if (!linked)
            return InstallRootTrust::tr("无法创建 %1").arg(folder);
        return InstallRootTrust::tr("拒绝使用 %1：它是不指向任何位置的符号链接").arg(folder);
    case Walk::TooManyLinks:
        return InstallRootTrust::tr("拒绝使用 %1：它经过的符号链接太多").arg(folder);
    case Walk::ProcessLink:
        return InstallRootTrust::tr("拒绝使用 %1：它经过的符号链接 %2 对每个进程指向不同的位置")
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
            return InstallRootTrust::tr("拒绝使用 %1：它是指向非文件夹的符号链接").arg(folder);
        return InstallRootTrust::tr("拒绝使用 %1：它是不指向任何位置的符号链接").arg(folder);
    }
    const Distrust writers = st.st_uid == ::geteuid() ? writersOf(fd, resolved, st) : Distrust();
    ::close(fd);
    struct stat now;
    if (::stat(native.constData(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)
        return InstallRootTrust::tr("拒绝使用 %1：检查时它指向的文件夹变了").arg(folder);
    if (st.st_uid != ::geteuid())
        return InstallRootTrust::tr("拒绝使用 %1：它是指向其他用户的文件夹的符号链接").arg(folder);
    switch (writers.kind) {
    case Distrust::None:
        return QString();
    case Distrust::Anyone:
        return InstallRootTrust::tr("拒绝使用 %1：它是指向所有用户都能写入的文件夹的符号链接").arg(folder);
    case Distrust::OwnGroup:
        return InstallRootTrust::tr("拒绝使用 %1：它是指向组 %2 能写入的文件夹的符号链接，%3")
            .arg(folder, groupName(gid_t(writers.id)), groupDoubt(writers));
    case Distrust::Group:
        return InstallRootTrust::tr("拒绝使用 %1：它是指向组 %2 也能写入的文件夹的符号链接，%3")
            .arg(folder, groupName(gid_t(writers.id)), groupDoubt(writers));
    case Distrust::User:
        return InstallRootTrust::tr("拒绝使用 %1：它是指向用户 %2 也能写入的文件夹的符号链接")
            .arg(folder, userName(uid_t(writers.id)));
    case Distrust::Owner:
    case Distrust::Unreadable:
        break;
    }
    return InstallRootTrust::tr("拒绝使用 %1：无法读取谁能写入 %2").arg(folder, QFile::decodeName(resolved));
}

// What the root itself may not be, said of it.
QString refusalOfWriters(const QString& what, const Distrust& writers, const QByteArray& where)
{
    switch (writers.kind) {
    case Distrust::Anyone:
        return InstallRootTrust::tr("拒绝使用 %1：所有用户都能写入它").arg(what);
    case Distrust::OwnGroup:
    case Distrust::Group:
        return InstallRootTrust::tr("拒绝使用 %1：组 %2 能写入它，%3")
            .arg(what, groupName(gid_t(writers.id)), groupDoubt(writers));
    case Distrust::User:
        return InstallRootTrust::tr("拒绝使用 %1：用户 %2 也能写入它").arg(what, userName(uid_t(writers.id)));
    case Distrust::None:
    case Distrust::Owner:
    case Distrust::Unreadable:
        break;
    }
    return InstallRootTrust::tr("拒绝使用 %1：无法读取谁能写入 %2").arg(what, QFile::decodeName(where));
}

QString parentOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

QString inRoot(const QString& root, const QString& name)
{
    return root == QLatin1String("/") ? root + name : root + QLatin1Char('/') + name;
}

// Judges the root; when make is true, a missing one is made owner-only
// (with any missing folder above it) once the way to where it would be is
// judged. Empty when it may be used.
QString refusalOfRoot(const QString& root, bool make)
{
    const QString what = InstallRootTrust::tr("安装根目录 %1").arg(root);
    const QByteArray native = QFile::encodeName(root);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) {
        // Only a root that is not there is made; one the system does not let
        // the program look at (EACCES, EIO...) may be there: its reason.
        const int why = errno;
        if (!make || (why != ENOENT && why != ENOTDIR))
            return InstallRootTrust::tr("无法打开 %1：%2").arg(what, reasonOf(why));
        // Nothing is made where another user could change the way: the way
        // to the deepest folder that is there, and that folder (sticky or
        // not: only the name made in it must stay ours), are judged first.
        QString there = parentOf(root);
        while (::lstat(QFile::encodeName(there).constData(), &st) != 0 && there != parentOf(there))
            there = parentOf(there);
        QByteArray resolved;
        QString refused = refusalOfWay(what, QFile::encodeName(there), false, &resolved);
        if (refused.isEmpty()) {
            const Distrust distrust = distrustOfWay(resolved);
            if (distrust.kind != Distrust::None)
                refused = untrustedWay(what, resolved, distrust);
        }
        if (!refused.isEmpty())
            return refused;
        QStringList missing;
        for (QString folder = root; folder != there && folder != parentOf(folder); folder = parentOf(folder))
            missing.prepend(folder);
        for (const QString& folder : missing) {
            if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
                return InstallRootTrust::tr("无法创建 %1：%2").arg(what, reasonOf(errno));
        }
    }
    QByteArray resolved;
    const QString refused = refusalOfWay(what, native, false, &resolved);
    if (!refused.isEmpty())
        return refused;
    // The folder itself is judged by what is open, and must be what the
    // path leads to now.
    const int fd = ::open(resolved.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        struct stat there;
        if (::lstat(resolved.constData(), &there) == 0 && !S_ISDIR(there.st_mode))
            return InstallRootTrust::tr("无法创建 %1：那里有一个文件").arg(what);
        return InstallRootTrust::tr("拒绝使用 %1：无法读取谁能写入 %2").arg(what, QFile::decodeName(resolved));
    }
    // The programs make files in it by name: a sticky bit does not help.
    const Distrust writers = trustedOwner(st.st_uid) ? writersOf(fd, resolved, st) : Distrust();
    ::close(fd);
    struct stat now;
    if (::stat(native.constData(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)
        return InstallRootTrust::tr("拒绝使用 %1：检查时它指向的文件夹变了").arg(what);
    if (!trustedOwner(st.st_uid))
        return InstallRootTrust::tr("拒绝使用 %1：它是属于其他用户的文件夹").arg(what);
    if (writers.kind != Distrust::None)
        return refusalOfWriters(what, writers, resolved);
    return QString();
}

int changeMode(int fd, mode_t mode)
{
    InstallRootTrust::ModeChange change;
    {
        QMutexLocker lock(&g_modeChangeLock);
        change = g_modeChange;
    }
    return change ? change(fd, mode) : ::fchmod(fd, mode);
}

// The program's own folder in a trusted root; empty when it may be used.
QString refusalOfFolder(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) {
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return InstallRootTrust::tr("无法创建 %1").arg(folder);
        if (::lstat(native.constData(), &st) != 0)
            return InstallRootTrust::tr("无法创建 %1").arg(folder);
    }
    // A link the user made (to move the folder to a bigger disk) leads to
    // the user's folder, which stays as the user keeps it: a link to $HOME
    // must not make $HOME owner-only.
    if (S_ISLNK(st.st_mode))
        return refusalOfLink(folder, native);
    if (!S_ISDIR(st.st_mode))
        return InstallRootTrust::tr("无法创建 %1：那里有一个文件").arg(folder);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return InstallRootTrust::tr("无法创建 %1").arg(folder);
    }
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        return InstallRootTrust::tr("拒绝使用 %1：它是属于其他用户的文件夹").arg(folder);
    }
    // A folder no other user can write stays as it is (on FAT its mode
    // cannot change anyway); one another user could write becomes
    // owner-only, or is refused where that does not take.
    Distrust writers = writersOf(fd, native, st);
    if (writers.kind != Distrust::None && writers.kind != Distrust::Unreadable) {
        if (changeMode(fd, 0700) == 0 && ::fstat(fd, &st) == 0)
            writers = writersOf(fd, native, st);
        if (writers.kind != Distrust::None && writers.kind != Distrust::Unreadable) {
            ::close(fd);
            return InstallRootTrust::tr("无法将 %1 设为仅所有者可用").arg(folder);
        }
    }
    ::close(fd);
    if (writers.kind == Distrust::Unreadable)
        return InstallRootTrust::tr("拒绝使用 %1：无法读取谁能写入 %2").arg(folder, folder);
    return QString();
}

// Entries of the root's parent folder read for a file's other name.
const int OtherNameLookups = 512;

// The other names of files in the root (paths, their stats sts), where
// each is the same name in a folder beside the root: what `cp -al root
// backup` leaves. One pass over the root's parent folder, its first 512
// entries read at most; an empty name where none was found.
QStringList otherNamesOf(const QStringList& paths, const QVector<struct stat>& sts)
{
    QStringList found;
    for (int i = 0; i < paths.size(); ++i)
        found.append(QString());
    if (paths.isEmpty())
        return found;
    const QString root = parentOf(paths.first());
    const QString beside = parentOf(root);
    if (beside == root)
        return found;
    const QByteArray folder = QFile::encodeName(beside);
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return found;
    int left = paths.size();
    for (int read = 0; left > 0 && read < OtherNameLookups; ++read) {
        const struct dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        const QByteArray entryName(entry->d_name);
        struct stat there;
        // A folder, not a link to one.
        if (entryName == "." || entryName == ".."
            || (entry->d_type != DT_DIR
                && (entry->d_type != DT_UNKNOWN || ::lstat((folder + '/' + entryName).constData(), &there) != 0
                    || !S_ISDIR(there.st_mode))))
            continue;
        const QString other = inRoot(beside, QFile::decodeName(entryName));
        if (other == root)
            continue;
        for (int i = 0; i < paths.size(); ++i) {
            const QString candidate = inRoot(other, paths.at(i).mid(root.size() + 1));
            if (found.at(i).isEmpty() && ::lstat(QFile::encodeName(candidate).constData(), &there) == 0
                && there.st_dev == sts.at(i).st_dev && there.st_ino == sts.at(i).st_ino) {
                found[i] = candidate;
                --left;
            }
        }
    }
    ::closedir(dir);
    return found;
}

// The files of the store (its path first, then the files beside it) that
// have other names too, in one refusal: each is named with its other name
// where it lies beside the root, so one reading tells every name to remove.
QString refusalOfLinked(const QString& store, const QStringList& linked)
{
    QStringList paths;
    QVector<struct stat> sts;
    for (const QString& path : linked) {
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        paths.append(path);
        sts.append(st);
    }
    const QStringList others = otherNamesOf(paths, sts);
    QStringList items;
    for (int i = 0; i < paths.size(); ++i) {
        items.append(others.at(i).isEmpty()
                         ? InstallRootTrust::tr("%1（共 %2 个硬链接，在根文件夹旁边的文件夹中没有找到另一个名称）")
                               .arg(paths.at(i), QString::number(qulonglong(sts.at(i).st_nlink)))
                         : InstallRootTrust::tr("%1（另一个名称：%2）").arg(paths.at(i), others.at(i)));
    }
    return InstallRootTrust::tr("拒绝使用 %1：它的这些文件还有另一个名称（硬链接，用 cp -al 做的备份就是这样）：%2。"
                                "请用 rm 删除每个另一个名称，不要删除这些正在使用的文件；要保留备份，请在删除之后再用不带 -l "
                                "的 cp 复制，不要在另一个名称仍是链接时复制到它上面")
        .arg(store, items.join(InstallRootTrust::tr("；", "between the files a refusal names")));
}

// Why a file opened as a path (fd, st) in a trusted root may not be used:
// a link, not a regular file, another user's, one with other names (a hard
// link: *linked set, and the caller names it with the store's other such
// files, refusalOfLinked()), or one another user can write.
QString refusalOfOpened(const QString& path, const QByteArray& native, int fd, const struct stat& st, bool* linked)
{
    if (S_ISLNK(st.st_mode))
        return InstallRootTrust::tr("拒绝使用 %1：它是符号链接").arg(path);
    if (!S_ISREG(st.st_mode))
        return InstallRootTrust::tr("拒绝使用 %1：它不是普通文件").arg(path);
    if (!trustedOwner(st.st_uid))
        return InstallRootTrust::tr("拒绝使用 %1：它属于其他用户").arg(path);
    // SQLite writes through the name, and a mode changes for every name.
    // The store is this name; what the user removes is the other one (a
    // backup made with `cp -al`, most often).
    if (st.st_nlink > 1) {
        *linked = true;
        return path;
    }
    // The access list is read through the descriptor; without /proc,
    // through the name, which must still lead to what was opened.
    QByteArray listOf = "/proc/self/fd/" + QByteArray::number(fd);
    struct stat there;
    if (::stat(listOf.constData(), &there) != 0 || there.st_dev != st.st_dev || there.st_ino != st.st_ino)
        listOf = native;
    Distrust writers = writersOf(-1, listOf, st);
    if (listOf == native
        && (::lstat(native.constData(), &there) != 0 || there.st_dev != st.st_dev || there.st_ino != st.st_ino))
        writers = { Distrust::Unreadable, 0 };
    if (writers.kind != Distrust::None)
        return refusalOfWriters(path, writers, native);
    return QString();
}

// settings.dat in a trusted root, opened as openSettingsFile() describes
// (made first when make is true); -1 with *refusal when it may not be used,
// with *refusal empty when it is not there and not made.
//
// Closing any descriptor of a file drops every POSIX lock this process holds
// on it, SQLite's among them (another connection of the process may hold
// some): the file is made without being opened, and opened only as a path
// (O_PATH), whose closing drops none.
int openJudged(const QString& path, bool make, QString* refusal, bool* linked)
{
    const QByteArray native = QFile::encodeName(path);
    // An empty file is an empty database; anything there (a link too) stays.
    if (make && ::mknod(native.constData(), S_IFREG | 0600, 0) != 0 && errno != EEXIST) {
        *refusal = InstallRootTrust::tr("无法打开 %1：%2").arg(path, reasonOf(errno));
        return -1;
    }
    // A link is opened as itself, and nothing opened this way waits (a FIFO).
    const int fd = ::open(native.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && !make)
        return -1;
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        *refusal = InstallRootTrust::tr("无法打开 %1：%2").arg(path, reasonOf(errno));
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    const QString refused = refusalOfOpened(path, native, fd, st, linked);
    if (refused.isEmpty())
        return fd;
    ::close(fd);
    *refusal = refused;
    return -1;
}

// A file SQLite opens by name beside settings.dat (its rollback journal,
// write-ahead log or the log's index), judged as settings.dat is when it is
// there: what SQLite finds there it reads, rolls into the store or follows.
// One that is not there SQLite makes itself, as the user, with the store's
// mode; in a trusted root no other user can put one there first. Opened as
// a path only, so that closing it drops none of this process's locks (the
// log's index holds SQLite's).
QString refusalOfSideFile(const QString& path, bool* linked)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return QString();
        return InstallRootTrust::tr("无法打开 %1：%2").arg(path, reasonOf(errno));
    }
    struct stat st;
    const QString refused = ::fstat(fd, &st) != 0
                                ? InstallRootTrust::tr("无法打开 %1：%2").arg(path, reasonOf(errno))
                                : refusalOfOpened(path, native, fd, st, linked);
    ::close(fd);
    return refused;
}

// Where path leads, links on the way resolved as far as it is there; the
// rest of it as it is written.
QString resolvedPath(const QString& path)
{
    QString absolute = path;
    if (!absolute.startsWith(QLatin1Char('/')))
        absolute = QDir::currentPath() + QLatin1Char('/') + absolute;
    QString there = absolute;
    QString rest;
    for (;;) {
        char resolved[PATH_MAX];
        if (::realpath(QFile::encodeName(there).constData(), resolved))
            return QDir::cleanPath(QFile::decodeName(resolved) + rest);
        const int cut = there.lastIndexOf(QLatin1Char('/'));
        if (cut <= 0)
            return QDir::cleanPath(absolute);
        rest.prepend(there.mid(cut));
        there.truncate(cut);
    }
}

bool within(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(inRoot(folder, QString()));
}

bool failWith(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

bool InstallRootTrust::ensureRoot(QString* error)
{
    const QString refused = refusalOfRoot(Rootkeeper().GetRootDir(), true);
    return refused.isEmpty() || failWith(error, refused);
}

bool InstallRootTrust::ensureFolder(const QString& name, QString* error)
{
    const QString root = Rootkeeper().GetRootDir();
    QString refused = refusalOfRoot(root, true);
    if (refused.isEmpty())
        refused = refusalOfFolder(inRoot(root, name));
    return refused.isEmpty() || failWith(error, refused);
}

namespace {

int openSettings(QString* path, QString* error, bool makeRoot)
{
    const QString root = Rootkeeper().GetRootDir();
    *path = inRoot(root, QLatin1String(InstallRootTrust::SettingsFileName));
    QString refused = refusalOfRoot(root, makeRoot);
    if (!refused.isEmpty()) {
        failWith(error, refused);
        return -1;
    }
    // The store is judged first; a missing one is made only once the files
    // beside it are judged, so that nothing is made beside a refused one.
    // Files with other names are named together, once nothing else refuses.
    QStringList linked;
    bool isLinked = false;
    int fd = openJudged(*path, false, &refused, &isLinked);
    if (isLinked) {
        linked.append(*path);
        refused.clear();
    } else if (!refused.isEmpty()) {
        failWith(error, refused);
        return -1;
    }
    for (const char* side : { "-journal", "-wal", "-shm" }) {
        isLinked = false;
        refused = refusalOfSideFile(*path + QLatin1String(side), &isLinked);
        if (isLinked) {
            linked.append(*path + QLatin1String(side));
            refused.clear();
        } else if (!refused.isEmpty()) {
            break;
        }
    }
    // The record of an owed move counts as one of the store's files here:
    // with another name too (a backup made with cp -al while the move was
    // owed) it is no record of the program's, and the move would never
    // happen; named with the others, it goes with them.
    const QString record = SettingsFileModes::moveRecord(*path);
    struct stat recordSt;
    if (refused.isEmpty() && ::lstat(QFile::encodeName(record).constData(), &recordSt) == 0
        && S_ISREG(recordSt.st_mode) && recordSt.st_uid == ::geteuid() && recordSt.st_nlink > 1)
        linked.append(record);
    if (refused.isEmpty() && !linked.isEmpty())
        refused = refusalOfLinked(*path, linked);
    if (!refused.isEmpty()) {
        if (fd >= 0)
            ::close(fd);
        failWith(error, refused);
        return -1;
    }
    isLinked = false;
    if (fd < 0)
        fd = openJudged(*path, true, &refused, &isLinked);
    // Given another name since it was first looked at.
    if (isLinked)
        refused = refusalOfLinked(*path, { *path });
    if (fd < 0) {
        failWith(error, refused);
        return -1;
    }
    InstallRootTrust::ModeChange change;
    {
        QMutexLocker lock(&g_modeChangeLock);
        change = g_modeChange;
    }
    SettingsFileModes::keep(*path, fd, change);
    return fd;
}

} // namespace

int InstallRootTrust::openSettingsFile(QString* path, QString* error)
{
    // The default root is made here too; one $ORBEL_ROOT names must be
    // there already (the store never made one).
    return openSettings(path, error, qEnvironmentVariableIsEmpty("ORBEL_ROOT"));
}

bool InstallRootTrust::ensureSettingsFile(QString* error)
{
    QString path;
    const int fd = openSettings(&path, error, true);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool InstallRootTrust::mayRead(const QString& path, QString* error)
{
    const QString root = Rootkeeper().GetRootDir();
    // Written either way, through links or not, a path in the root is one.
    const QString cleanRoot = QDir::cleanPath(root);
    const QString realRoot = resolvedPath(root);
    const QString cleanPath = QDir::cleanPath(QDir(path).absolutePath());
    const QString realPath = resolvedPath(path);
    if (!within(cleanPath, cleanRoot) && !within(realPath, realRoot) && !within(cleanPath, realRoot)
        && !within(realPath, cleanRoot))
        return true;
    const QString refused = refusalOfRoot(root, false);
    return refused.isEmpty() || failWith(error, refused);
}

InstallRootTrust::GroupStanding InstallRootTrust::standingOfGroup(quint32 uid, quint32 gid)
{
    QVector<quint32> members;
    QVector<quint32> primaryOf;
    {
        QMutexLocker lock(&g_lookupLock);
        if (!(g_lookup ? g_lookup(gid, &members, &primaryOf) : systemGroupOf(uid, gid, &members, &primaryOf)))
            return GroupStanding::Unsure;
    }
    const auto other = [uid](quint32 id) { return id != uid; };
    const auto otherUser = [uid](quint32 id) { return id != uid && id != NoUser; };
    if (std::any_of(members.cbegin(), members.cend(), other)
        || std::any_of(primaryOf.cbegin(), primaryOf.cend(), otherUser))
        return GroupStanding::Shared;
    if (primaryOf.contains(uid) && !primaryOf.contains(NoUser))
        return GroupStanding::Private;
    // The user's, or maybe so, and no other user's that the database shows.
    if (members.contains(uid) || primaryOf.contains(uid) || primaryOf.contains(NoUser))
        return GroupStanding::Unsure;
    return GroupStanding::Shared;
}

bool InstallRootTrust::isPrivateGroup(quint32 uid, quint32 gid)
{
    return standingOfGroup(uid, gid) == GroupStanding::Private;
}

void InstallRootTrust::setGroupLookup(const GroupLookup& lookup)
{
    QMutexLocker lock(&g_lookupLock);
    g_lookup = lookup;
}

void InstallRootTrust::setAccountDatabase(const AccountDatabase& database)
{
    QMutexLocker lock(&g_databaseLock);
    g_database = database;
}

void InstallRootTrust::setModeChange(const ModeChange& change)
{
    QMutexLocker lock(&g_modeChangeLock);
    g_modeChange = change;
}
