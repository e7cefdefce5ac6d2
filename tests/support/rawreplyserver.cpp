/*
 * Runs a loopback HTTP server on its own thread that serves one connection at a time: it reads a
 * request up to the blank line, logs the head, sends the head set by the test and then the body
 * piece the set number of times, and may hold the socket until the client closes. Every blocking
 * wait polls in 50 ms slices and checks the stop flag, so the destructor can set it and join.
 */
#include "rawreplyserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

// How often a waiting call looks at the stop flag.
const int PollMs = 50;

bool waitFor(int fd, short events, const std::atomic<bool>& stop)
{
    while (!stop.load()) {
        pollfd p{ fd, events, 0 };
        const int n = ::poll(&p, 1, PollMs);
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
    return false;
}

} // namespace

RawReplyServer::RawReplyServer() = default;

RawReplyServer::~RawReplyServer()
{
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0)
        ::close(m_listen);
}

bool RawReplyServer::start()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The address is left at port 0, so the kernel picks a free port, read back by getsockname.
    socklen_t size = sizeof address;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listen, 8) != 0
        || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    // The thread starts only once the port is known, so port() is valid after start returns true.
    m_thread = std::thread([this] { run(); });
    return true;
}

void RawReplyServer::setReply(const QByteArray& head, const QByteArray& piece, qint64 times, bool hold)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_head = head;
    m_piece = piece;
    m_times = times;
    m_hold = hold;
}

QList<QByteArray> RawReplyServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

QByteArray RawReplyServer::head(const QList<QByteArray>& fields, const QByteArray& status)
{
    QByteArray out = "HTTP/1.1 " + status + "\r\n";
    for (const QByteArray& field : fields)
        out += field + "\r\n";
    return out + "\r\n";
}

void RawReplyServer::run()
{
    // Connections are served one after another; a held one keeps later clients waiting in the
    // backlog of 8.
    while (waitFor(m_listen, POLLIN, m_stop)) {
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        serve(fd);
        ::close(fd);
    }
}

void RawReplyServer::serve(int fd)
{
    QByteArray request;
    char buffer[4096];
    // Reads until the end of the head or 64 KiB; a request body is never read.
    while (!request.contains("\r\n\r\n") && request.size() < 65536) {
        if (!waitFor(fd, POLLIN, m_stop))
            return;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        request.append(buffer, int(n));
    }
    QByteArray head, piece;
    qint64 times;
    bool hold;
    {
        // Copies the reply under the lock, so a setReply from the test thread mid-send cannot
        // change this response.
        std::lock_guard<std::mutex> lock(m_lock);
        m_requests.append(request.left(request.indexOf("\r\n\r\n") + 4));
        head = m_head;
        piece = m_piece;
        times = m_times;
        hold = m_hold;
    }
    auto sendAll = [&](const QByteArray& bytes) {
        for (qint64 done = 0; done < bytes.size();) {
            if (!waitFor(fd, POLLOUT, m_stop))
                return false;
            // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE.
            const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false; // the client went
            done += n;
        }
        return true;
    };
    bool open = sendAll(head);
    for (qint64 i = 0; open && i < times; ++i)
        open = sendAll(piece);
    // Held: until the client closes (or the server stops).
    while (open && hold && waitFor(fd, POLLIN, m_stop)) {
        if (::recv(fd, buffer, sizeof buffer, 0) <= 0)
            break;
    }
}
