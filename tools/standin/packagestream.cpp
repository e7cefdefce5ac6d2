/*
 * Hands out pieces of one file by offset, so they can come in any order, reading each into one
 * reused buffer.
 */
#include "packagestream.h"

PackageStream::PackageStream(const QString& path)
    : m_file(path)
{
}

bool PackageStream::open()
{
    // Unbuffered: each piece is read once, straight into the reply buffer.
    return m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 PackageStream::size() const
{
    return m_file.size();
}

bool PackageStream::read(qint64 offset, qint64 length, const char** data)
{
    // A piece must lie inside the file and be at most 1 GiB, so its length fits the buffer's int
    // size; the buffer only grows.
    if (offset < 0 || length < 0 || offset + length > m_file.size() || length > (1 << 30))
        return false;
    if (m_buffer.size() < length)
        m_buffer.resize(int(length));
    // A read that follows straight on from the last one needs no seek.
    if (m_file.pos() != offset && !m_file.seek(offset))
        return false;
    for (qint64 done = 0; done < length;) {
        const qint64 n = m_file.read(m_buffer.data() + done, length - done);
        if (n <= 0)
            return false;
        done += n;
    }
    *data = m_buffer.constData();
    return true;
}
