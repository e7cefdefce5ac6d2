#include "updatelink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Any id but ours.
const uid_t AnotherUser = 4242;

} // namespace

UpdateLink::UpdateLink(Kind kind, const QString& updatePath)
{
    m_target = m_room.filePath(kind == NotAFolder ? QStringLiteral("file") : QStringLiteral("moved"));
    const QByteArray target = QFile::encodeName(m_target);
    const QByteArray link = QFile::encodeName(updatePath);
    const bool foreign =
        kind == LinkOfAnotherUser || kind == FolderOfAnotherUser || kind == ChainThroughAnotherUsersLink;
    if (foreign && ::geteuid() != 0) {
        m_failure = QStringLiteral("only root can give a link or folder to another user");
        return;
    }
    mode_t mode = 0700;
    if (kind == FolderOthersWrite)
        mode = 0777;
    else if (kind == FolderGroupWrites)
        mode = 0770;
    else if (kind == FolderAsMkdirMakes)
        mode = 0775;
    else if (kind == FolderLikeHome)
        mode = 0755;
    bool made = true;
    if (kind == NotAFolder) {
        QFile f(m_target);
        made = f.open(QIODevice::WriteOnly) && f.write("not a folder") == 12;
    } else if (kind != Nowhere) {
        made = ::mkdir(target.constData(), 0700) == 0 && ::chmod(target.constData(), mode) == 0;
    }
    // A chain goes through a second link beside the folder.
    const bool chain = kind == ChainOfOwnLinks || kind == ChainThroughAnotherUsersLink;
    const QByteArray middle = QFile::encodeName(m_room.filePath(QStringLiteral("middle")));
    if (chain)
        made = made && ::symlink(target.constData(), middle.constData()) == 0;
    if (made && kind == ChainThroughAnotherUsersLink)
        made = ::lchown(middle.constData(), AnotherUser, AnotherUser) == 0;
    made = made && QDir().mkpath(QFileInfo(updatePath).absolutePath())
           && ::symlink((chain ? middle : target).constData(), link.constData()) == 0;
    if (made && kind == LinkOfAnotherUser)
        made = ::lchown(link.constData(), AnotherUser, AnotherUser) == 0;
    if (made && kind == FolderOfAnotherUser)
        made = ::chown(target.constData(), AnotherUser, AnotherUser) == 0;
    if (!made)
        m_failure = QStringLiteral("cannot make the link %1 to %2").arg(updatePath, m_target);
}

QStringList UpdateLink::entries() const
{
    const QFileInfo info(m_target);
    if (info.isFile()) {
        QFile f(m_target);
        return { f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString() };
    }
    return QDir(m_target).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
