#ifndef RAWREPLYSERVER_H
#define RAWREPLYSERVER_H

#include <QByteArray>
#include <QList>

#include <atomic>
#include <mutex>
#include <thread>

// An HTTP server on 127.0.0.1 that answers every request with bytes set by
// the test, exactly as given: a head, then a body piece sent a number of
// times (so a large reply costs one piece of memory). It then closes the
// connection, or holds it open until the client goes. It runs in its own
// thread, so a client waiting in a nested event loop of the test's thread
// is served.
class RawReplyServer
{
public:
    RawReplyServer();
    ~RawReplyServer();

    bool start();
    quint16 port() const { return m_port; }

    // What every later request gets.
    void setReply(const QByteArray& head, const QByteArray& piece = QByteArray(), qint64 times = 1,
                  bool hold = false);

    // The heads of the requests read so far, in order.
    QList<QByteArray> requests() const;

    // A head with the fields given ("Name: value" lines, without the end).
    static QByteArray head(const QList<QByteArray>& fields, const QByteArray& status = "200 OK");

private:
    void run();
    void serve(int fd);

    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{ false };
    mutable std::mutex m_lock;
    QByteArray m_head;
    QByteArray m_piece;
    qint64 m_times = 0;
    bool m_hold = false;
    QList<QByteArray> m_requests;
};

#endif
