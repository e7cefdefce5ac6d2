#include "packagesink.h"

#include "cpackagecipher.h"
#include "crc4.h"

#include <QFile>

#include <cerrno>
#include <cstring>

namespace {

const int TrailerSize = CPackageCipher::TrailerSize;

// Local header, or the end record of an empty archive.
bool zipSignature(const char* head)
{
    return head[0] == 'P' && head[1] == 'K' && ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6));
}

} // namespace

PackageSink::PackageSink(QFile* file, const QByteArray& key)
    : m_file(file)
    , m_key(key)
{
    if (!m_key.isEmpty()) {
        m_rc4.reset(new CRC4);
        if (!m_rc4->setKey(m_key))
            m_rc4.reset();
    }
}

PackageSink::~PackageSink() = default;

QString PackageSink::errorString() const
{
    return m_file->errorString();
}

bool PackageSink::write(char* data, qint64 length)
{
    if (length <= 0)
        return true;
    m_received += length;
    if (m_headSize < 4) {
        const int n = int(qMin<qint64>(4 - m_headSize, length));
        std::memcpy(m_head + m_headSize, data, size_t(n));
        m_headSize += n;
    }
    const qint64 total = m_tailSize + length;
    if (total <= TrailerSize) {
        std::memcpy(m_tail + m_tailSize, data, size_t(length));
        m_tailSize = int(total);
        return true;
    }
    // More than 6 bytes have come, so the first 4 are known.
    if (m_form == Form::Unknown)
        m_form = m_rc4 && !zipSignature(m_head) ? Form::Deciphering : Form::Plain;
    const qint64 commitLength = total - TrailerSize;
    const int fromTail = int(qMin<qint64>(m_tailSize, commitLength));
    const qint64 fromData = commitLength - fromTail;
    if (!commit(m_tail, fromTail) || !commit(data, fromData))
        return false;
    const int left = m_tailSize - fromTail;
    std::memmove(m_tail, m_tail + fromTail, size_t(left));
    std::memcpy(m_tail + left, data + fromData, size_t(length - fromData));
    m_tailSize = left + int(length - fromData);
    return true;
}

bool PackageSink::commit(char* data, qint64 length)
{
    if (length <= 0)
        return true;
    if (m_form == Form::Deciphering)
        m_rc4->process(data, length);
    // A full disk shows as a short write first (Qt then says "Unknown
    // error"); writing the rest brings out the cause.
    qint64 done = 0;
    while (done < length) {
        errno = 0;
        const qint64 n = m_file->write(data + done, length - done);
        if (n <= 0)
            return failed(errno);
        done += n;
    }
    m_committed += length;
    return true;
}

bool PackageSink::failed(int error)
{
    m_noSpace = error == ENOSPC || error == EDQUOT || m_file->error() == QFileDevice::ResourceError;
    return false;
}

bool PackageSink::noSpace() const
{
    return m_noSpace;
}

bool PackageSink::finish()
{
    const bool trailer = m_tailSize == TrailerSize && std::memcmp(m_tail, CPackageCipher::Trailer, TrailerSize) == 0;
    m_deciphered = m_form == Form::Deciphering && trailer;
    if (!m_deciphered) {
        // The package is what arrived, the held-back bytes included. One
        // with the trailer that was not deciphered here is deciphered by
        // the installation.
        if (m_form == Form::Deciphering && !restoreArrived())
            return false;
        m_form = Form::Plain;
        if (!commit(m_tail, m_tailSize))
            return false;
    }
    m_tailSize = 0;
    m_rc4.reset();
    errno = 0;
    return m_file->flush() || failed(errno);
}

// Deciphered as it came but without a trailer: enciphering the file again
// (RC4 is its own inverse) gives back what arrived.
bool PackageSink::restoreArrived()
{
    CRC4 rc4;
    if (!m_file->flush() || !rc4.setKey(m_key) || !m_file->seek(0))
        return false;
    const qint64 step = CPackageCipher::BufferSize;
    std::unique_ptr<char[]> buffer(new char[size_t(step)]);
    qint64 at = 0;
    while (at < m_committed) {
        const qint64 n = m_file->read(buffer.get(), qMin(step, m_committed - at));
        if (n <= 0)
            return false;
        rc4.process(buffer.get(), n);
        if (!m_file->seek(at) || m_file->write(buffer.get(), n) != n || !m_file->flush())
            return false;
        at += n;
    }
    return m_file->seek(m_committed);
}
