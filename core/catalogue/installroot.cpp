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
#include <pwd.h>
#include <sys/stat.h>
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

bool trustedLinkOwner(uid_t uid)
{
    // Root's links (a moved /home) are as safe as root itself.
    return uid == ::geteuid() || uid == 0;
}

enum class Walk { Done, ForeignLink, Nowhere, TooManyLinks };

// Follows path's links one at a time, as the kernel would, and stops at any
// link of another user's: that user could point it elsewhere later. Gives
// the path it leads to, free of links.
Walk resolve(const QByteArray& path, QByteArray* resolved, QByteArray* foreign)
{
    QList<QByteArray> rest = path.split('/');
    QByteArray done; // empty: the root folder
    int links = 0;
    while (!rest.isEmpty()) {
        const QByteArray part = rest.takeFirst();
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            done.truncate(qMax(0, done.lastIndexOf('/')));
            continue;
        }
        const QByteArray next = done + '/' + part;
        struct stat st;
        if (::lstat(next.constData(), &st) != 0)
            return Walk::Nowhere;
        if (!S_ISLNK(st.st_mode)) {
            done = next;
            continue;
        }
        if (!trustedLinkOwner(st.st_uid)) {
            *foreign = next;
            return Walk::ForeignLink;
        }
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
    *resolved = done.isEmpty() ? QByteArray("/") : done;
    return Walk::Done;
}

// Checks where the user's link at native leads; empty when it may be used.
QString refusalOfLink(const QString& folder, const QByteArray& native)
{
    const uid_t user = ::geteuid();
    QByteArray absolute = native;
    if (!absolute.startsWith('/'))
        absolute = QFile::encodeName(QDir::currentPath()) + '/' + absolute;
    QByteArray resolved;
    QByteArray foreign;
    switch (resolve(absolute, &resolved, &foreign)) {
    case Walk::Done:
        break;
    case Walk::ForeignLink:
        if (foreign == absolute)
            return tavroupdate::tr("拒绝使用 %1：它是属于其他用户的符号链接").arg(folder);
        return tavroupdate::tr("拒绝使用 %1：它经过属于其他用户的符号链接 %2").arg(folder, QFile::decodeName(foreign));
    case Walk::Nowhere:
        return tavroupdate::tr("拒绝使用 %1：它是不指向任何位置的符号链接").arg(folder);
    case Walk::TooManyLinks:
        return tavroupdate::tr("拒绝使用 %1：它经过的符号链接太多").arg(folder);
    }
    // The folder is judged by what is open, and must be what the link
    // leads to now.
    const int fd = ::open(resolved.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    const bool opened = fd >= 0 && ::fstat(fd, &st) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!opened) {
        struct stat there;
        if (::lstat(resolved.constData(), &there) == 0 && !S_ISDIR(there.st_mode))
            return tavroupdate::tr("拒绝使用 %1：它是指向非文件夹的符号链接").arg(folder);
        return tavroupdate::tr("拒绝使用 %1：它是不指向任何位置的符号链接").arg(folder);
    }
    struct stat now;
    if (::stat(native.constData(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)
        return tavroupdate::tr("拒绝使用 %1：检查时它指向的文件夹变了").arg(folder);
    if (st.st_uid != user)
        return tavroupdate::tr("拒绝使用 %1：它是指向其他用户的文件夹的符号链接").arg(folder);
    if (st.st_mode & S_IWOTH)
        return tavroupdate::tr("拒绝使用 %1：它是指向所有用户都能写入的文件夹的符号链接").arg(folder);
    if ((st.st_mode & S_IWGRP) && !InstallRoot::isPrivateGroup(quint32(user), quint32(st.st_gid)))
        return tavroupdate::tr("拒绝使用 %1：它是指向组 %2 能写入的文件夹的符号链接，而该组不只属于您")
            .arg(folder, groupName(st.st_gid));
    return QString();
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
    // A root named by $ORBEL_ROOT that is not there yet is made owner-only,
    // like the default one: it will hold settings.dat and the packages.
    const QString rootFolder = WinPath::toNative(root());
    if (!QFileInfo(rootFolder).isDir()) {
        const QString parent = QFileInfo(rootFolder).absolutePath();
        if (!QDir().mkpath(parent) || (::mkdir(QFile::encodeName(rootFolder).constData(), 0700) != 0 && errno != EEXIST))
            return failWith(tavroupdate::tr("无法创建 %1").arg(rootFolder));
    }
    const QByteArray native = QFile::encodeName(folder);
    struct stat st;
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
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return failWith(tavroupdate::tr("无法将 %1 设为仅所有者可用").arg(folder));
    return true;
}
