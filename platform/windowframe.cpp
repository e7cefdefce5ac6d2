/*
 * Encodes and decodes the window socket frame with QDataStream in big-endian order. encode writes
 * the magic, the version, the kind and that kind's fields into a body, then puts the body's length
 * in front. take reads one frame off the front of a receive buffer and removes its bytes only once
 * the whole frame is there. It rejects a bad length, header or kind, leftover bytes and oversized
 * data. The result codec is a bare 8-byte qint64.
 */
#include "windowframe.h"

#include <QDataStream>

namespace {
const quint32 Magic = 0x4F524257; // "ORBW"
const quint16 Version = 1;
} // namespace

QByteArray WindowFrame::encode() const
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out << Magic << Version << quint8(kind);
    switch (kind) {
    case Post:
        out << message << wParam << lParam;
        break;
    case CopyData:
        out << wParam << dwData << data;
        break;
    case Raise:
    case Hide:
        break;
    }
    QByteArray frame;
    QDataStream head(&frame, QIODevice::WriteOnly);
    head << quint32(body.size());
    return frame + body;
}

WindowFrame::Status WindowFrame::take(QByteArray* buffer, WindowFrame* frame)
{
    if (buffer->size() < 4)
        return Incomplete;
    quint32 length = 0;
    {
        QDataStream head(*buffer);
        head >> length;
    }
    // The 64 spare bytes cover the header and fields around a copy-data block of MaxBody bytes.
    // The check runs before waiting for the body, so a huge length fails at once.
    if (length > MaxBody + 64)
        return Malformed;
    if (quint32(buffer->size()) - 4 < length)
        return Incomplete;

    const QByteArray body = buffer->mid(4, int(length));
    buffer->remove(0, int(length) + 4);

    QDataStream in(body);
    in.setVersion(QDataStream::Qt_5_15);
    quint32 magic = 0;
    quint16 version = 0;
    quint8 kind = 0;
    in >> magic >> version >> kind;
    if (in.status() != QDataStream::Ok || magic != Magic || version != Version)
        return Malformed;

    WindowFrame f;
    switch (kind) {
    case Post:
        in >> f.message >> f.wParam >> f.lParam;
        break;
    case CopyData:
        in >> f.wParam >> f.dwData >> f.data;
        if (quint32(f.data.size()) > MaxBody)
            return Malformed;
        break;
    case Raise:
    case Hide:
        break;
    default:
        return Malformed;
    }
    // Bytes left after the fields make the frame malformed.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return Malformed;
    f.kind = Kind(kind);
    *frame = f;
    return Complete;
}

QByteArray WindowFrame::encodeResult(qint64 result)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << result;
    return bytes;
}

bool WindowFrame::decodeResult(const QByteArray& bytes, qint64* result)
{
    if (bytes.size() != 8)
        return false;
    QDataStream in(bytes);
    in >> *result;
    return in.status() == QDataStream::Ok;
}
