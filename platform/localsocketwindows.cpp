/*
 * Delivers window messages to other processes of the same user over Unix stream sockets named
 * after each window's key plus ".win" in the runtime folder. Every call opens a fresh connection,
 * checks the listener's user, writes one encoded WindowFrame and closes it. Only sendCopyData()
 * waits for an eight-byte reply, bounded by SendTimeoutMs, and a copy-data message to a window of
 * the calling thread is dispatched directly instead.
 */
#include "localsocketwindows.h"

#include "peercredentials.h"
#include "runtimedir.h"
#include "windowendpoint.h"
#include "windowframe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString SocketSuffix = QStringLiteral(".win");
const int ConnectTimeoutMs = 2000;

// Closes the descriptor when it leaves scope, so each early return in the callers releases the
// connection.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { if (m_fd >= 0) ::close(m_fd); }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
private:
    int m_fd;
    Q_DISABLE_COPY(Fd)
};

// A connection to a window of our own user; -1 when there is none.
int connectTo(const QString& path)
{
    if (path.isEmpty())
        return -1;
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un addr;
    memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    // The path must leave room for the terminating zero the memset supplies.
    if (native.size() >= int(sizeof(addr.sun_path)))
        return -1;
    memcpy(addr.sun_path, native.constData(), size_t(native.size()));

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    timeval tv;
    tv.tv_sec = ConnectTimeoutMs / 1000;
    tv.tv_usec = (ConnectTimeoutMs % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    } while (rc != 0 && errno == EINTR);
    // A listener of another user is no window of ours.
    if (rc != 0 || !PeerCredentials::isSameUser(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a peer that closed into an error instead of SIGPIPE; zero bytes sent
        // counts as failure so the loop cannot spin.
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// One deadline covers the whole read: each poll waits only for what is left, so with 10000 ms and
// 9500 gone it waits at most 500. Reads never ask for more than the missing bytes, and a peer
// closing before count bytes is failure.
bool readExact(int fd, int count, int timeoutMs, QByteArray* out)
{
    QElapsedTimer clock;
    clock.start();
    out->clear();
    char buf[64];
    while (out->size() < count) {
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0)
            return false;
        pollfd p = { fd, POLLIN, 0 };
        const int rc = ::poll(&p, 1, left);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc <= 0)
            return false;
        const ssize_t n = ::recv(fd, buf, size_t(qMin<int>(int(sizeof(buf)), count - out->size())), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out->append(buf, int(n));
    }
    return true;
}

} // namespace

QString LocalSocketWindows::socketPath(const WindowHandle& window)
{
    if (window.isNull())
        return QString();
    const QString dir = RuntimeDir::path();
    if (dir.isEmpty())
        return QString();
    const QString path = dir + QLatin1Char('/') + window.key() + SocketSuffix;
    // The same bound connectTo() applies, so a path that cannot be addressed is never returned.
    if (QFile::encodeName(path).size() >= int(sizeof(sockaddr_un::sun_path)))
        return QString();
    return path;
}

// Probes by connecting: the handle comes back only when a listener of the same user accepts, and
// the connection is closed at once.
WindowHandle LocalSocketWindows::find(const QString& title)
{
    const WindowHandle candidate(title);
    Fd fd(connectTo(socketPath(candidate)));
    return fd.valid() ? candidate : WindowHandle();
}

QList<WindowHandle> LocalSocketWindows::topLevelWindows()
{
    QList<WindowHandle> windows;
    const QString dir = RuntimeDir::path();
    if (dir.isEmpty())
        return windows;
    const QStringList entries = QDir(dir).entryList(QStringList() << (QLatin1Char('*') + SocketSuffix), QDir::System | QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& entry : entries) {
        struct stat st;
        // lstat keeps only real socket entries; a link or plain file with the suffix is skipped.
        if (::lstat(QFile::encodeName(dir + QLatin1Char('/') + entry).constData(), &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        windows.append(WindowHandle::fromKey(entry.left(entry.size() - SocketSuffix.size())));
    }
    return windows;
}

// Sends without waiting for any answer; true once the whole frame is written.
bool LocalSocketWindows::postFrame(const WindowHandle& window, const QByteArray& frame)
{
    Fd fd(connectTo(socketPath(window)));
    return fd.valid() && writeAll(fd.get(), frame);
}

bool LocalSocketWindows::post(const WindowHandle& window, quint32 message, quint64 wParam, qint64 lParam)
{
    WindowFrame f;
    f.kind = WindowFrame::Post;
    f.message = message;
    f.wParam = wParam;
    f.lParam = lParam;
    return postFrame(window, f.encode());
}

bool LocalSocketWindows::sendCopyData(const WindowHandle& window, quint64 wParam, quint64 dwData,
                                      const QByteArray& data, qint64* result)
{
    // Refuses a body the frame format cannot carry before anything is sent.
    if (quint32(data.size()) > WindowFrame::MaxBody)
        return false;
    WindowFrame f;
    f.kind = WindowFrame::CopyData;
    f.wParam = wParam;
    f.dwData = dwData;
    f.data = data;

    // A window of this very thread could never answer while we wait on its
    // socket: hand it the message directly, as a sent message to a window of
    // the same thread is handled at once.
    WindowEndpoint* local = WindowEndpoint::localEndpoint(window.key());
    if (local && local->thread() == QThread::currentThread()) {
        *result = local->dispatch(f);
        return true;
    }

    Fd fd(connectTo(socketPath(window)));
    if (!fd.valid() || !writeAll(fd.get(), f.encode()))
        return false;
    QByteArray reply;
    // Succeeds only when the eight-byte reply arrives in time and decodes.
    return readExact(fd.get(), 8, SendTimeoutMs, &reply) && WindowFrame::decodeResult(reply, result);
}

bool LocalSocketWindows::raise(const WindowHandle& window)
{
    WindowFrame f;
    f.kind = WindowFrame::Raise;
    return postFrame(window, f.encode());
}

bool LocalSocketWindows::hide(const WindowHandle& window)
{
    WindowFrame f;
    f.kind = WindowFrame::Hide;
    return postFrame(window, f.encode());
}
