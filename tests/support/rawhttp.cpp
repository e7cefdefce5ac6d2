#include "rawhttp.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

namespace {

// Splits head and body once the head is complete; returns false before that.
bool parseHead(RawHttp::Reply* r)
{
    // The head is parsed from scratch on each call as raw grows; e.g. "HTTP/1.1 404 Not Found"
    // splits on spaces and gives status 404.
    const int end = r->raw.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    r->head = r->raw.left(end);
    const QList<QByteArray> lines = r->head.split('\n');
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    r->status = status.value(1).toInt();
    r->headers.clear();
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        // Lines with no colon, or one at the start, are skipped; names are lower-cased to match
        // Reply::header.
        if (colon > 0)
            r->headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    return true;
}

// Decodes a chunked body; false while it is incomplete.
bool dechunk(const QByteArray& in, QByteArray* out)
{
    out->clear();
    int pos = 0;
    for (;;) {
        const int eol = in.indexOf("\r\n", pos);
        if (eol < 0)
            return false;
        bool ok = false;
        // Chunk extensions after ';' are dropped; e.g. "1a;x=y" reads as 26 bytes.
        const int size = in.mid(pos, eol - pos).split(';').value(0).trimmed().toInt(&ok, 16);
        if (!ok)
            return false;
        pos = eol + 2;
        // The last chunk needs one more CRLF after it, the end of any trailers, before the body
        // counts as whole.
        if (size == 0)
            return in.indexOf("\r\n", pos) >= 0;
        // The chunk's data and its trailing CRLF must both be in hand, otherwise wait for more.
        if (in.size() < pos + size + 2)
            return false;
        out->append(in.mid(pos, size));
        pos += size + 2;
    }
}

bool finished(RawHttp::Reply* r, bool closed)
{
    if (!parseHead(r))
        return false;
    // The body starts after the head and its 4-byte blank line.
    const QByteArray rest = r->raw.mid(r->head.size() + 4);
    if (r->header("transfer-encoding").toLower() == "chunked") {
        r->complete = dechunk(rest, &r->body);
        return r->complete;
    }
    if (r->hasHeader("content-length")) {
        const qint64 length = r->header("content-length").toLongLong();
        r->body = rest.left(int(length));
        r->complete = rest.size() >= length;
        return r->complete;
    }
    // With neither length nor chunking, the body is whatever came, complete only once the server
    // closed.
    r->body = rest;
    r->complete = closed;
    return closed;
}

} // namespace

RawHttp::Reply RawHttp::exchange(quint16 port, const QByteArray& request, int timeoutMs)
{
    Reply r;
    QElapsedTimer timer;
    timer.start();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Connecting waits at most 5 s even when the timeout is longer.
    if (!socket.waitForConnected(qMin(timeoutMs, 5000))) {
        r.elapsedMs = timer.elapsed();
        return r;
    }
    r.connected = true;
    socket.write(request);
    socket.waitForBytesWritten(timeoutMs);
    bool closed = false;
    while (!closed) {
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0) {
            r.timedOut = true;
            break;
        }
        // Closed is judged only after a wait fails: a socket no longer connected means the server
        // ended the stream; otherwise the loop checks the time again.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(qMin<qint64>(left, 200)))) {
            if (socket.state() != QAbstractSocket::ConnectedState)
                closed = true;
        }
        r.raw += socket.readAll();
        if (finished(&r, closed))
            break;
    }
    // A reply cut off by the timeout still gets its head and partial body parsed from the bytes so
    // far.
    if (!r.complete)
        finished(&r, closed);
    r.elapsedMs = timer.elapsed();
    return r;
}

QByteArray RawHttp::soapPost(quint16 port, const QString& path, const QByteArray& body)
{
    QByteArray head;
    head += "POST " + path.toUtf8() + " HTTP/1.1\r\n";
    head += "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    head += "User-Agent: gSOAP/2.8\r\n";
    head += "Content-Type: text/xml; charset=utf-8\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Connection: close\r\n";
    head += "SOAPAction: \"\"\r\n";
    head += "\r\n";
    return head + body;
}

QByteArray RawHttp::get(quint16 port, const QString& target, const QMap<QByteArray, QByteArray>& headers)
{
    QByteArray out = "GET " + target.toUtf8() + " HTTP/1.1\r\n";
    out += "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    for (auto it = headers.begin(); it != headers.end(); ++it)
        out += it.key() + ": " + it.value() + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out;
}

QByteArray RawHttp::post(quint16 port, const QString& target, const QByteArray& body, const QByteArray& contentType)
{
    QByteArray out = "POST " + target.toUtf8() + " HTTP/1.1\r\n";
    out += "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out + body;
}
