/*
 * Runs test code in forked children that give up root and become user Id, and sends the bytes that
 * code returns back through a pipe. run() does this in one step. In the child it drops
 * supplementary groups, then sets the gid, then the uid, runs work, writes its result and exits.
 * Exit code 1 means the child could not switch user and 2 means the write failed. Process splits
 * this into two phases over two pipes: setup reports a one-byte state, then the child waits until
 * finish() sends a byte before it runs later. Descriptors builds on Process, and canReach checks
 * the folders above a path.
 */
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

// *refused is set twice: first when this process is not root, then again from the child's exit
// code once the child has been reaped.
QString run(const std::function<QByteArray()>& work, QByteArray* result, bool* refused)
{
    *refused = ::geteuid() != 0;
    if (*refused)
        return QStringLiteral("only root can run a case as another user");
    int fds[2];
    // O_CLOEXEC keeps the pipe ends from surviving into any program that work might exec.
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
        // work runs only after the switch is verified. A failed write makes the child exit with 2,
        // distinct from 1 (could not become the user).
        const bool written = became && [&] { const QByteArray data = work(); return FdTransfer::writeAll(fds[1], data.constData(), data.size()); }();
        ::_exit(became ? (written ? 0 : 2) : 1);
    }
    ::close(fds[1]);
    // The parent's write end has already been closed above. Had it stayed open, read would never
    // return 0 and this loop would never end.
    result->clear();
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // 0 is end of file, which comes once the child exits. Any other error also ends the read
        // with what has arrived so far.
        if (n <= 0)
            break;
        result->append(buffer, int(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal has no exit code, so the signal number is reported instead.
    if (!WIFEXITED(status))
        return QStringLiteral("the child as user %1 ended by signal %2").arg(Id).arg(WTERMSIG(status));
    *refused = WEXITSTATUS(status) == 1;
    // Exit code 1 comes only from a failed user switch, so it counts as refused even though the
    // parent is root.
    if (*refused)
        return QStringLiteral("the child could not become user %1").arg(Id);
    if (WEXITSTATUS(status) != 0)
        return QStringLiteral("the child as user %1 failed (%2)").arg(Id).arg(WEXITSTATUS(status));
    return QString();
}

namespace {

// Same order as in run(): the gid must change while the process still has root, and geteuid and
// getegid confirm both switches held.
bool become()
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(Id) == 0 && ::setuid(Id) == 0 && ::geteuid() == Id
           && ::getegid() == Id;
}

QByteArray readToEnd(int fd)
{
    QByteArray data;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buffer, int(n));
    }
    return data;
}

} // namespace

// A process still running gets its go byte here, so later runs and the child is reaped; its result
// is discarded.
Process::~Process()
{
    QByteArray ignored;
    if (m_pid > 0)
        finish(&ignored);
}

// Two pipes are used: ask carries the parent's one go byte to the child, and answer carries the
// state byte and then later's output back.
QString Process::start(const std::function<bool()>& setup, const std::function<QByteArray()>& later, bool* refused)
{
    *refused = ::geteuid() != 0;
    if (*refused)
        return QStringLiteral("only root can run a process as another user");
    int ask[2];
    int answer[2];
    if (::pipe2(ask, O_CLOEXEC) != 0)
        return QStringLiteral("no pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (::pipe2(answer, O_CLOEXEC) != 0) {
        ::close(ask[0]);
        ::close(ask[1]);
        return QStringLiteral("no pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    const pid_t child = ::fork();
    if (child < 0)
        return QStringLiteral("cannot fork: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (child == 0) {
        ::close(ask[1]);
        ::close(answer[0]);
        // 'r' once set up, 'n' when it could not be, 'u' when the user could not be taken.
        const char state = !become() ? 'u' : setup() ? 'r' : 'n';
        // The state byte is always sent, so the parent's blocking read at the state check below
        // returns even when setup fails.
        FdTransfer::writeAll(answer[1], &state, 1);
        if (state != 'r')
            ::_exit(1);
        char go = 0;
        // If the ask pipe closes without a byte, the child exits with 0 without running later.
        if (!FdTransfer::readAll(ask[0], &go, 1))
            ::_exit(0);
        const QByteArray data = later();
        ::_exit(FdTransfer::writeAll(answer[1], data.constData(), data.size()) ? 0 : 2);
    }
    ::close(ask[0]);
    ::close(answer[1]);
    m_pid = child;
    m_ask = ask[1];
    m_answer = answer[0];
    char state = 0;
    // readAll fails when the child dies before writing, and state then stays 0, which is reported
    // as a failed setup rather than a refusal.
    if (FdTransfer::readAll(m_answer, &state, 1) && state == 'r')
        return QString();
    // It has ended, or ends as its asking pipe closes: nothing is written to it.
    ::close(m_ask);
    ::close(m_answer);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    *refused = state == 'u';
    return state == 'u' ? QStringLiteral("the child could not become user %1").arg(Id)
                        : QStringLiteral("the setup as user %1 failed").arg(Id);
}

// Sending 'g' and then closing ask lets the child run later. The answer pipe is read to end of
// file before waitpid, so a large result cannot block the child's write.
QString Process::finish(QByteArray* result)
{
    result->clear();
    if (m_pid <= 0)
        return QStringLiteral("no process");
    const char go = 'g';
    FdTransfer::writeAll(m_ask, &go, 1);
    ::close(m_ask);
    *result = readToEnd(m_answer);
    ::close(m_answer);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    // A failed write in the child (exit 2) or a signal both land here.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("the process as user %1 did not end well").arg(Id);
    return QString();
}

// Both lambdas run in the forked child, so m_fds fills only in the child's copy of this object.
QString Descriptors::open(const QStringList& files, bool* refused)
{
    return m_process.start(
        [this, files] {
            for (const QString& file : files) {
                const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
                // One failed open makes setup false, so start() reports a failed setup.
                // Descriptors opened before it close when the child exits.
                if (fd < 0)
                    return false;
                m_fds.append(fd);
            }
            return true;
        },
        [this] {
            QByteArray read;
            for (int fd : qAsConst(m_fds)) {
                char buffer[65536];
                for (off_t at = 0;;) {
                    // pread starts each file at offset 0, whatever its file position. Error or end
                    // of file moves on to the next descriptor.
                    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
                    if (n <= 0)
                        break;
                    read.append(buffer, int(n));
                    at += n;
                }
            }
            return read;
        },
        refused);
}

QByteArray Descriptors::read(QString* why)
{
    QByteArray read;
    *why = m_process.finish(&read);
    // On any failure the caller gets empty bytes, never a partial read.
    return why->isEmpty() ? read : QByteArray();
}

// Only the folders above path are checked, not path itself. For /home/a/f the loop checks /home/a,
// /home and /, and stops at "/", whose absolutePath is itself.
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
