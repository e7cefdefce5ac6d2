/*
 * Builds each Kind of Update link with POSIX calls inside a private temporary room. First comes an
 * optional "way" folder with its own mode, then the target folder or file, then any chain or loop
 * of links, and last the link at updatePath. Each step runs only while every earlier one
 * succeeded. The first failure therefore skips the rest and sets m_failure. Kinds that hand
 * something to another user need root for chown.
 */
#include "updatelink.h"

#include "anotheruser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool makeFolder(const QByteArray& path, mode_t mode)
{
    // The folder is made at 0700 and then chmodded, because the umask could clear bits from
    // mkdir's mode and the setgid and sticky bits are set reliably only by chmod.
    return ::mkdir(path.constData(), 0700) == 0 && ::chmod(path.constData(), mode) == 0;
}

} // namespace

UpdateLink::UpdateLink(Kind kind, const QString& updatePath)
{
    const bool foreign = kind == LinkOfAnotherUser || kind == FolderOfAnotherUser
                         || kind == ChainThroughAnotherUsersLink || kind == InFolderOfAnotherUser
                         || kind == InStickyFolderOfAnotherUser;
    // Only the kinds that give a link or folder to another user need root; all the others can be
    // built by any user.
    if (foreign && ::geteuid() != 0) {
        m_failure = QStringLiteral("only root can give a link or folder to another user");
        return;
    }
    mode_t wayMode = 0;
    if (kind == InGroupFolder)
        wayMode = 02775;
    else if (kind == InFolderOthersWrite)
        wayMode = 0777;
    else if (kind == InStickyFolder || kind == InStickyFolderOfAnotherUser)
        wayMode = 01777;
    else if (kind == InFolderOfAnotherUser)
        wayMode = 0755;
    // Kinds without a mode of their own put the target straight in the room.
    const QString way = wayMode ? m_room.filePath(QStringLiteral("way")) : m_room.path();
    bool made = !wayMode || makeFolder(QFile::encodeName(way), wayMode);
    if (made && (kind == InFolderOfAnotherUser || kind == InStickyFolderOfAnotherUser))
        made = ::chown(QFile::encodeName(way).constData(), AnotherUser::Id, AnotherUser::Id) == 0;
    // For Nowhere, "/moved" is never created, so the link dangles.
    m_target = way + (kind == NotAFolder ? QStringLiteral("/file") : QStringLiteral("/moved"));
    // For ToProcessFolder nothing is created; the link points at the kernel's per-process working
    // folder.
    if (kind == ToProcessFolder)
        m_target = QStringLiteral("/proc/self/cwd");
    const QByteArray target = QFile::encodeName(m_target);
    const QByteArray link = QFile::encodeName(updatePath);
    mode_t mode = 0700;
    if (kind == FolderOthersWrite)
        mode = 0777;
    else if (kind == FolderGroupWrites)
        mode = 0770;
    else if (kind == FolderAsMkdirMakes)
        mode = 0775;
    else if (kind == FolderLikeHome)
        mode = 0755;
    if (kind == NotAFolder) {
        QFile f(m_target);
        made = made && f.open(QIODevice::WriteOnly) && f.write("not a folder") == 12;
    } else if (kind != Nowhere && kind != ToProcessFolder) {
        made = made && makeFolder(target, mode);
    }
    // A chain goes through links beside the folder: middle, or link1 ...
    QByteArray first = target;
    const bool chain = kind == ChainOfOwnLinks || kind == ChainThroughAnotherUsersLink;
    const QByteArray middle = QFile::encodeName(m_room.filePath(QStringLiteral("middle")));
    if (chain) {
        made = made && ::symlink(target.constData(), middle.constData()) == 0;
        first = middle;
    }
    if (made && kind == ChainThroughAnotherUsersLink)
        made = ::lchown(middle.constData(), AnotherUser::Id, AnotherUser::Id) == 0;
    if (kind == ChainOf40Links || kind == ChainOf41Links) {
        // Links are made from link39 (or link40) down to link1, each pointing at the one made
        // before it. With Update itself that gives 40 (or 41) links in front of the target.
        for (int n = kind == ChainOf40Links ? 39 : 40; made && n >= 1; --n) {
            const QByteArray at = QFile::encodeName(m_room.filePath(QStringLiteral("link%1").arg(n)));
            made = ::symlink(first.constData(), at.constData()) == 0;
            first = at;
        }
    }
    if (kind == LinkLoop) {
        const QByteArray a = QFile::encodeName(m_room.filePath(QStringLiteral("a")));
        const QByteArray b = QFile::encodeName(m_room.filePath(QStringLiteral("b")));
        // a and b point at each other, so following Update never reaches an end.
        made = made && ::symlink(b.constData(), a.constData()) == 0 && ::symlink(a.constData(), b.constData()) == 0;
        first = a;
    }
    // Any missing folder above updatePath is created before the link is placed.
    made = made && QDir().mkpath(QFileInfo(updatePath).absolutePath())
           && ::symlink(first.constData(), link.constData()) == 0;
    // lchown gives away the link itself, while the chown below gives away the folder it points to.
    if (made && kind == LinkOfAnotherUser)
        made = ::lchown(link.constData(), AnotherUser::Id, AnotherUser::Id) == 0;
    if (made && kind == FolderOfAnotherUser)
        made = ::chown(target.constData(), AnotherUser::Id, AnotherUser::Id) == 0;
    if (!made)
        m_failure = QStringLiteral("cannot make the link %1 to %2").arg(updatePath, m_target);
}

QString UpdateLink::way() const
{
    // For ToProcessFolder this is /proc/self.
    return QFileInfo(m_target).absolutePath();
}

QStringList UpdateLink::entries() const
{
    const QFileInfo info(m_target);
    // A file target yields its content as the single entry, and an unreadable file yields one
    // empty string.
    if (info.isFile()) {
        QFile f(m_target);
        return { f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString() };
    }
    return QDir(m_target).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
