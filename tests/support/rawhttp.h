#ifndef RAWHTTP_H
#define RAWHTTP_H

#include <QByteArray>
#include <QMap>
#include <QString>

// A blocking HTTP/1.1 exchange over a plain socket on 127.0.0.1: sends the
// bytes exactly as given and reads until the server closes or time runs out.
// Works without an event loop, so tests and fixtures may call it anywhere.
class RawHttp
{
public:
    struct Reply {
        bool connected = false;
        bool timedOut = false;      // the server neither answered in full nor closed
        bool complete = false;      // status line, head and the whole body arrived
        int status = 0;             // 0: no status line
        QByteArray raw;             // every byte received
        QByteArray head;            // status line and header lines
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;            // de-chunked when chunked
        qint64 elapsedMs = 0;

        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
        bool hasHeader(const QByteArray& name) const { return headers.contains(name.toLower()); }
    };

    static Reply exchange(quint16 port, const QByteArray& request, int timeoutMs = 10000);

    // The POST of a SOAP call in the client's own form (head lines in its order).
    static QByteArray soapPost(quint16 port, const QString& path, const QByteArray& body);
    static QByteArray get(quint16 port, const QString& target, const QMap<QByteArray, QByteArray>& headers = {});
    static QByteArray post(quint16 port, const QString& target, const QByteArray& body = QByteArray(),
                           const QByteArray& contentType = "application/octet-stream");
};

#endif
