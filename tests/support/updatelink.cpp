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
    const bool foreign = kind == LinkOfAnotherUser || kind == FolderOfAnotherUser;
    if (foreign && ::geteuid() != 0) {
        m_failure = QStringLiteral("only root can give a link or folder to another user");
        return;
    }
    mode_t mode = 0700;
    if (kind == FolderOthersWrite)
        mode = 0777;
    else if (kind == FolderGroupWrites)
        mode = 0770;
    bool made = true;
    if (kind == NotAFolder) {
        QFile f(m_target);
        made = f.open(QIODevice::WriteOnly) && f.write("not a folder") == 12;
    } else if (kind != Nowhere) {
        made = ::mkdir(target.constData(), 0700) == 0 && ::chmod(target.constData(), mode) == 0;
    }
    made = made && QDir().mkpath(QFileInfo(updatePath).absolutePath())
           && ::symlink(target.constData(), link.constData()) == 0;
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
