/*
 * Runs an HTTP server on a loopback port in its own thread, so a test can script what a SOAP
 * client receives. The test sets a default reply or queues one-shot replies, and may add a stall
 * before answering, a cut that truncates the reply, or a pace that sends it in chunks. All of
 * these settings sit behind one mutex shared with the server thread. Each connection is read up to
 * its Content-Length, recorded as the last request, answered and closed.
 */
#include "soapreplyserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>

SoapReplyServer::SoapReplyServer()
{
    start();
    // Blocks until run() has bound the socket and set m_port, so url() never sees an unset port.
    m_listening.acquire();
}

SoapReplyServer::~SoapReplyServer()
{
    // The server's accept, read and stall loops check this flag, so wait() can return once the
    // current step ends.
    m_stop = true;
    wait();
}

QByteArray SoapReplyServer::url(const QByteArray &path) const
{
    return "http://127.0.0.1:" + QByteArray::number(m_port) + path;
}

// With TAVRO_SOAP_REPLY_LOG set, every reply a test serves is kept in that
// folder (once, by its digest): tst_soapdifferential reads them all.
static void keepReply(const QByteArray &raw)
{
    const QString folder = qEnvironmentVariable("TAVRO_SOAP_REPLY_LOG");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    // Identical replies share a digest, so a file already present is left alone and each distinct
    // reply is written once.
    QFile file(folder + '/' + QCryptographicHash::hash(raw, QCryptographicHash::Sha1).toHex() + ".http");
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.write(raw);
}

void SoapReplyServer::setReply(const QByteArray &raw)
{
    if (m_kept)
        keepReply(raw);
    QMutexLocker lock(&m_mutex);
    m_reply = raw;
}

static QByteArray soapResponse(const QByteArray &envelope, int status, const QByteArray &extraHead)
{
    // The reason phrase is always "Status" whatever the code. extraHead must end each of its
    // header lines with \r\n itself, since the blank line follows straight after it.
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n"
           + "Content-Type: text/xml; charset=utf-8\r\n"
           + "Content-Length: " + QByteArray::number(envelope.size()) + "\r\n"
           + "Connection: close\r\n" + extraHead + "\r\n" + envelope;
}

void SoapReplyServer::setSoapReply(const QByteArray &envelope, int status, const QByteArray &extraHead)
{
    setReply(soapResponse(envelope, status, extraHead));
}

void SoapReplyServer::queueSoapReply(const QByteArray &envelope)
{
    // Queued replies always carry status 200. They are served in order before the default reply,
    // and each is used once.
    const QByteArray reply = soapResponse(envelope, 200, QByteArray());
    if (m_kept)
        keepReply(reply);
    QMutexLocker lock(&m_mutex);
    m_queue.append(reply);
}

void SoapReplyServer::setStall(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_stallMs = ms;
}

void SoapReplyServer::setCutAfter(int bytes)
{
    QMutexLocker lock(&m_mutex);
    m_cutAfter = bytes;
}

void SoapReplyServer::setPace(int bytes, int ms)
{
    QMutexLocker lock(&m_mutex);
    m_paceBytes = bytes;
    m_trickleMs = ms;
}

qint64 SoapReplyServer::replyBytesSent() const
{
    QMutexLocker lock(&m_mutex);
    return m_sent;
}

QByteArray SoapReplyServer::request() const
{
    QMutexLocker lock(&m_mutex);
    return m_request;
}

QByteArray SoapReplyServer::requestHead() const
{
    const QByteArray all = request();
    const int end = all.indexOf("\r\n\r\n");
    // The head keeps its closing blank line. With no separator, the whole request counts as head
    // and requestBody() gives an empty array.
    return end < 0 ? all : all.left(end + 4);
}

QByteArray SoapReplyServer::requestBody() const
{
    const QByteArray all = request();
    const int end = all.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : all.mid(end + 4);
}

int SoapReplyServer::requestCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void SoapReplyServer::run()
{
    QTcpServer server;
    // Port 0 lets the system pick a free port.
    server.listen(QHostAddress::LocalHost, 0);
    m_port = server.serverPort();
    m_listening.release();
    while (!m_stop) {
        if (!server.waitForNewConnection(20))
            continue;
        // Connections are served one after another on this thread, so a stalled reply holds back
        // later clients.
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            serve(*socket);
            delete socket;
        }
    }
}

void SoapReplyServer::serve(QTcpSocket &socket)
{
    // Read the head, then as many body bytes as Content-Length says.
    QByteArray data;
    int bodyStart = -1;
    qint64 length = 0;
    QElapsedTimer clock;
    clock.start();
    while (!m_stop && clock.elapsed() < 60000) {
        if (bodyStart < 0) {
            bodyStart = data.indexOf("\r\n\r\n");
            if (bodyStart >= 0) {
                bodyStart += 4;
                for (const QByteArray &line : data.left(bodyStart).split('\n')) {
                    // Header names match case-insensitively. Skipping the 15 characters of
                    // "content-length:" and trimming drops the trailing \r, so "Content-Length:
                    // 42\r" gives 42. Without the header, length stays 0 and reading stops at the
                    // head.
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
            }
        }
        if (bodyStart >= 0 && data.size() - bodyStart >= length)
            break;
        if (socket.waitForReadyRead(20))
            data += socket.readAll();
        else if (socket.state() != QAbstractSocket::ConnectedState)
            break;
    }

    QByteArray reply;
    int stall;
    int cut;
    int trickle;
    int pace;
    {
        QMutexLocker lock(&m_mutex);
        m_request = data;
        ++m_requests;
        // Settings are copied under the lock so the test can change them while this reply goes
        // out. replyBytesSent() reads 0 until the reply is finished.
        reply = m_queue.isEmpty() ? m_reply : m_queue.takeFirst();
        stall = m_stallMs;
        cut = m_cutAfter;
        trickle = m_trickleMs;
        pace = m_paceBytes;
        m_sent = 0;
    }
    // A stall can be cut short (setStall(0)) while it lasts, so that a test
    // can hold a reply until it has done what must happen meanwhile.
    QElapsedTimer waited;
    waited.start();
    while (!m_stop && waited.elapsed() < stall) {
        QThread::msleep(10);
        QMutexLocker lock(&m_mutex);
        // Only the stall is re-read, so a shorter value set now ends the wait early.
        stall = m_stallMs;
    }
    // A cut of 0 sends nothing; a negative cut leaves the reply whole.
    if (cut >= 0)
        reply.truncate(cut);
    const auto connected = [&socket] { return socket.state() == QAbstractSocket::ConnectedState; };
    qint64 sent = 0;
    if (trickle > 0) {
        // Waiting for input notices a client that hung up.
        while (sent < reply.size() && !m_stop && connected()) {
            // With pace 100 and trickle 50, a 1000-byte reply goes out as 10 chunks roughly 50 ms
            // apart; a last partial chunk is shorter.
            const qint64 step = qMin(qint64(pace), reply.size() - sent);
            socket.write(reply.constData() + sent, step);
            socket.waitForBytesWritten(1000);
            sent += step;
            socket.waitForReadyRead(trickle);
        }
    } else {
        // However slowly the client reads, all of it goes out unless it
        // hangs up.
        socket.write(reply);
        while (socket.bytesToWrite() > 0 && !m_stop && connected())
            socket.waitForBytesWritten(100);
        // Counts only bytes that left Qt's write buffer, which is fewer than the reply size when
        // the client hung up early.
        sent = reply.size() - socket.bytesToWrite();
    }
    {
        QMutexLocker lock(&m_mutex);
        m_sent = sent;
    }
    // Closing after every reply matches the Connection: close header, so each request needs a new
    // connection.
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
}
