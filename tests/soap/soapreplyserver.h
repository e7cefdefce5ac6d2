#ifndef SOAPREPLYSERVER_H
#define SOAPREPLYSERVER_H

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <atomic>

// A one-thread HTTP server on 127.0.0.1 for the SOAP call tests: it records
// each request and answers it with the reply it was given, optionally late,
// cut short or not at all. It runs in its own thread because the calls under
// test block the calling thread.
class SoapReplyServer : public QThread
{
public:
    SoapReplyServer();
    ~SoapReplyServer() override;

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by path.
    QByteArray url(const QByteArray &path = QByteArray()) const;

    // The raw bytes sent back for every request.
    void setReply(const QByteArray &raw);
    // Whether the replies set from now on are kept for tst_soapdifferential
    // (by default they are): a reply the runtime alone is known to misread
    // (a character past U+FFFF) is left out until that test knows it.
    void setKept(bool kept) { m_kept = kept; }
    // A SOAP reply: status line, the usual head and the envelope.
    void setSoapReply(const QByteArray &envelope, int status = 200,
                      const QByteArray &extraHead = QByteArray());
    // A SOAP reply for one request; queued replies go out in order before
    // the reply set above.
    void queueSoapReply(const QByteArray &envelope);
    // Waits this long after the request before answering; setting it again
    // during the wait shortens or ends the wait.
    void setStall(int ms);
    // Sends only this many bytes of the reply, then closes.
    void setCutAfter(int bytes);
    // Sends the reply one byte at a time, one every ms milliseconds, until
    // it is sent or the client hangs up.
    void setTrickle(int ms) { setPace(1, ms); }
    // The same, bytes at a time.
    void setPace(int bytes, int ms);
    // Bytes of the last reply written before the connection ended.
    qint64 replyBytesSent() const;

    QByteArray request() const;      // the last request: head and body
    QByteArray requestHead() const;  // up to and including the empty line
    QByteArray requestBody() const;
    int requestCount() const;

protected:
    void run() override;

private:
    void serve(class QTcpSocket &socket);

    mutable QMutex m_mutex;
    bool m_kept = true;
    QByteArray m_reply;
    QList<QByteArray> m_queue;
    QByteArray m_request;
    int m_stallMs = 0;
    int m_cutAfter = -1;
    int m_trickleMs = 0;
    int m_paceBytes = 1;
    qint64 m_sent = 0;
    int m_requests = 0;
    quint16 m_port = 0;
    QSemaphore m_listening;
    std::atomic<bool> m_stop{false};
};

#endif
