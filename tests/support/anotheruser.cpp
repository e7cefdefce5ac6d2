#include "anotheruser.h"
#include "fdtransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace AnotherUser {

QString run(const std::function<QByteArray()>& work, QByteArray* result, bool* refused)
{
    *refused = ::geteuid() != 0;
    if (*refused)
        return QStringLiteral("only root can run a case as another user");
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return QStringLiteral("no pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return QStringLiteral("cannot fork: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (child == 0) {
        ::close(fds[0]);
        // Group first: without root, the group can no longer change.
        const bool became = ::setgroups(0, nullptr) == 0 && ::setgid(Id) == 0 && ::setuid(Id) == 0
                            && ::geteuid() == Id && ::getegid() == Id;
        const bool written = became && [&] { const QByteArray data = work(); return FdTransfer::writeAll(fds[1], data.constData(), data.size()); }();
        ::_exit(became ? (written ? 0 : 2) : 1);
    }
    ::close(fds[1]);
    result->clear();
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result->append(buffer, int(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status))
        return QStringLiteral("the child as user %1 ended by signal %2").arg(Id).arg(WTERMSIG(status));
    *refused = WEXITSTATUS(status) == 1;
    if (*refused)
        return QStringLiteral("the child could not become user %1").arg(Id);
    if (WEXITSTATUS(status) != 0)
        return QStringLiteral("the child as user %1 failed (%2)").arg(Id).arg(WEXITSTATUS(status));
    return QString();
}

QString canReach(const QString& path)
{
    for (QString folder = QFileInfo(path).absolutePath();; folder = QFileInfo(folder).absolutePath()) {
        struct stat st;
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return QStringLiteral("user %1 cannot reach %2: %3 lets no other user search it").arg(Id).arg(path, folder);
        if (folder == QLatin1String("/"))
            return QString();
    }
}

} // namespace AnotherUser
