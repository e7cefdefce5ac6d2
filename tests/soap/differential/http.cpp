/*
 * Reads a raw HTTP reply into status, content type and decoded body, and rewrites a reply so the
 * valid numeric character references in its body become the characters themselves. httpOf undoes
 * chunking, Content-Length and gzip or deflate encoding; withShortReferences takes its Http
 * together with the same reply and rebuilds the head around the new body. A reply that does not
 * start with "HTTP/" or has no blank line after its head is taken as bare body.
 */
#include "http.h"

#include <QList>

#include <zlib.h>

#include <cstring>
#include <utility>

namespace Differential {

namespace {

// Returns the decoded bytes, or empty where neither attempt yields any; output may pass cap by up
// to one 64 KiB chunk, since cap is checked before each inflate.
QByteArray inflated(const QByteArray &data, qint64 cap)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // gzip or zlib as the head says, then raw deflate as some servers send.
    for (const int bits : {15 + 32, -15}) {
        if (inflateInit2(&z, bits) != Z_OK)
            return QByteArray();
        QByteArray out;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        z.avail_in = uInt(data.size());
        int result = Z_OK;
        char chunk[65536];
        while (result == Z_OK && out.size() < cap) {
            z.next_out = reinterpret_cast<Bytef *>(chunk);
            z.avail_out = sizeof chunk;
            result = inflate(&z, Z_NO_FLUSH);
            out.append(chunk, int(sizeof chunk - z.avail_out));
            // No input left and no progress means the stream was cut short: stop instead of
            // looping, keeping what was decoded.
            if (result == Z_BUF_ERROR && z.avail_in == 0)
                break;
        }
        inflateEnd(&z);
        // Any output counts, so a truncated stream gives its decoded prefix rather than a raw
        // deflate retry.
        if (result == Z_STREAM_END || (result == Z_OK && out.size() >= cap) || !out.isEmpty())
            return out;
    }
    return QByteArray();
}

} // namespace

Http httpOf(const QByteArray &reply)
{
    Http http;
    const int end = reply.indexOf("\r\n\r\n");
    if (!reply.startsWith("HTTP/") || end < 0) {
        http.body = reply;
        return http;
    }
    const QList<QByteArray> lines = reply.left(end).split('\n');
    // The status is the second space-separated word, e.g. "HTTP/1.1 500 Error" gives 500; a
    // missing or non-numeric word gives 0.
    http.status = lines.value(0).split(' ').value(1).toInt();
    qint64 length = -1;
    bool chunked = false;
    QByteArray encoding;
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = lines.at(i).left(colon).trimmed().toLower();
        const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
        // Names compare case-insensitively after trimming (which also drops the '\r' that
        // splitting on '\n' leaves); a repeated header keeps its last value.
        if (key == "content-length")
            length = value.toLongLong();
        else if (key == "transfer-encoding")
            chunked = value.toLower().contains("chunked");
        else if (key == "content-type")
            http.contentType = value.toLower();
        else if (key == "content-encoding")
            encoding = value.toLower();
    }
    QByteArray body = reply.mid(end + 4);
    if (chunked) {
        QByteArray joined;
        int at = 0;
        for (;;) {
            const int line = body.indexOf("\r\n", at);
            if (line < 0)
                break;
            bool ok = false;
            // The size is hex before any ';' extension, e.g. "1a;x=y" is 26; a bad or zero size
            // ends the body, dropping any trailers.
            const int size = body.mid(at, line - at).split(';').value(0).trimmed().toInt(&ok, 16);
            if (!ok || size <= 0)
                break;
            joined += body.mid(line + 2, size);
            // Skips the size line's CRLF, the data and the CRLF closing the chunk.
            at = line + 2 + size + 2;
        }
        body = joined;
    } else if (length >= 0 && length < body.size()) {
        body.truncate(int(length));
        http.pastLength = true;
    }
    if (encoding.contains("gzip") || encoding.contains("deflate"))
        body = inflated(body, 64 * 1024 * 1024);
    http.body = body;
    return http;
}

QByteArray withShortReferences(const QByteArray &reply, const Http &http)
{
    const QByteArray &body = http.body;
    QByteArray out;
    out.reserve(body.size());
    int i = 0;
    while (i < body.size()) {
        const char c = body.at(i);
        if (c == '<') {
            int to = i + 1;
            // CDATA, comments and instructions are copied whole to their end marker (or the body's
            // end), so references inside them stay; any other '<' copies one byte.
            for (const auto &pass : {std::make_pair("<![CDATA[", "]]>"), std::make_pair("<!--", "-->"),
                                     std::make_pair("<?", "?>")}) {
                if (body.mid(i, int(std::strlen(pass.first))) == pass.first) {
                    const int end = body.indexOf(pass.second, i);
                    to = end < 0 ? body.size() : end + int(std::strlen(pass.second));
                    break;
                }
            }
            out += body.mid(i, to - i);
            i = to;
            continue;
        }
        if (c == '&' && body.mid(i, 2) == "&#") {
            const int end = body.indexOf(';', i);
            bool ok = false;
            const QByteArray digits = end < 0 ? QByteArray() : body.mid(i + 2, end - i - 2);
            const uint v = digits.startsWith('x') ? digits.mid(1).toUInt(&ok, 16) : digits.toUInt(&ok, 10);
            // Zero, surrogates and values above 0x10FFFF are copied byte by byte. "&#x41;" becomes
            // "A", "&#60;" becomes "&lt;", "&#9;" stays a reference.
            if (ok && v > 0 && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) {
                if (v == '<')
                    out += "&lt;";
                else if (v == '&')
                    out += "&amp;";
                else if (v == '>')
                    out += "&gt;";
                else if (v == '"')
                    out += "&quot;";
                else if (v == '\'')
                    out += "&apos;";
                else if (v < 0x20)
                    out += "&#" + QByteArray::number(v) + ';';
                else
                    out += QString::fromUcs4(&v, 1).toUtf8();
                i = end + 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    const int headEnd = reply.indexOf("\r\n\r\n");
    // A bare reply gets a made-up status line, 200 when no status was read.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(http.status ? http.status : 200) + " Status\r\n";
    if (reply.startsWith("HTTP/") && headEnd >= 0) {
        const QList<QByteArray> lines = reply.left(headEnd).split('\n');
        head = lines.value(0) + '\n';
        for (int l = 1; l < lines.size(); ++l) {
            const QByteArray key = lines.at(l).left(lines.at(l).indexOf(':')).trimmed().toLower();
            // The body is now plain and unchunked, so the old length and encodings are dropped and
            // one new Content-Length is written.
            if (key != "content-length" && key != "transfer-encoding" && key != "content-encoding")
                head += lines.at(l) + '\n';
        }
    }
    return head + "Content-Length: " + QByteArray::number(out.size()) + "\r\n\r\n" + out;
}

} // namespace Differential
