#include "packagestream.h"

namespace {
const char kTrailer[] = "JOXENC";
const qint64 kTrailerSize = 6;
} // namespace

PackageStream::PackageStream(const QString& path, bool encipher, const QByteArray& key)
    : m_file(path)
    , m_encipher(encipher)
    , m_key(key)
{
}

bool PackageStream::open()
{
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    if (m_encipher)
        m_rc4.reset(new Rc4(m_key));
    return true;
}

qint64 PackageStream::size() const
{
    return m_file.size() + (m_encipher ? kTrailerSize : 0);
}

bool PackageStream::read(qint64 offset, qint64 length, QByteArray* out)
{
    out->clear();
    const qint64 plain = m_file.size();
    if (offset < plain) {
        const qint64 n = qMin(length, plain - offset);
        if (m_encipher && offset != m_position) {
            // Out of order: the key stream starts again from the beginning.
            m_rc4.reset(new Rc4(m_key));
            m_position = 0;
            QByteArray skip;
            while (m_position < offset) {
                const qint64 step = qMin<qint64>(1 << 20, offset - m_position);
                skip.resize(int(step));
                m_rc4->apply(skip.data(), step);
                m_position += step;
            }
        }
        if (!m_file.seek(offset))
            return false;
        *out = m_file.read(n);
        if (out->size() != n)
            return false;
        if (m_encipher) {
            m_rc4->apply(out->data(), n);
            m_position += n;
        }
        offset += n;
        length -= n;
    }
    if (m_encipher && length > 0 && offset >= plain) {
        const qint64 from = offset - plain;
        const qint64 n = qMin(length, kTrailerSize - from);
        if (n > 0)
            out->append(kTrailer + from, int(n));
    }
    return true;
}
