#ifndef COMPRESSEDBODY_H
#define COMPRESSEDBODY_H

// Compressed HTTP bodies for the tests: gzip and zlib ("deflate") forms of
// a text, and gzip bombs that inflate to a given size of zeros without the
// test compressing that much (one flushed deflate block of zeros repeated).
// Header-only: a test that includes it links zlib (tavrocore brings it).
#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

namespace CompressedBody {

// Raw deflate of data; final says whether the stream ends with it.
inline QByteArray rawDeflate(const QByteArray& data, bool final)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 64, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, final ? Z_FINISH : Z_FULL_FLUSH);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return out;
}

inline QByteArray gzipFrame(const QByteArray& deflated, uLong crc, quint64 size)
{
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10);
    out += deflated;
    char tail[8];
    qToLittleEndian<quint32>(quint32(crc), tail);
    qToLittleEndian<quint32>(quint32(size), tail + 4);
    return out + QByteArray(tail, 8);
}

inline QByteArray gzip(const QByteArray& data)
{
    return gzipFrame(rawDeflate(data, true),
                     crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())),
                     quint64(data.size()));
}

// RFC 1950 (zlib), what HTTP calls "deflate".
inline QByteArray zlibDeflate(const QByteArray& data)
{
    QByteArray out("\x78\xda", 2);
    out += rawDeflate(data, true);
    const uLong sum = adler32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
    char tail[4];
    qToBigEndian<quint32>(quint32(sum), tail);
    return out + QByteArray(tail, 4);
}

// A valid gzip member of about `compressed` bytes that inflates to ~1030
// times as many zeros.
inline QByteArray gzipBomb(qint64 compressed)
{
    const int block = 1 << 20;
    const QByteArray zeros(block, '\0');
    const QByteArray piece = rawDeflate(zeros, false);
    const uLong pieceCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(block));
    const qint64 count = qMax<qint64>(1, compressed / piece.size());
    QByteArray deflated;
    deflated.reserve(int(count * piece.size() + 2));
    uLong crc = crc32(0, nullptr, 0);
    for (qint64 i = 0; i < count; ++i) {
        deflated += piece;
        crc = crc32_combine(crc, pieceCrc, block);
    }
    deflated += QByteArray("\x03\x00", 2); // an empty final block
    return gzipFrame(deflated, crc, quint64(count) * block);
}

} // namespace CompressedBody

#endif
