/*
 * Lets minizip read an archive through ZipSource by handing it 64-bit I/O callbacks whose stream
 * pointer is the ZipSource itself. Each callback casts that pointer back and calls read, position,
 * seek or error. Reads come either from memory through memcpy or through pread at m_base + m_pos,
 * so the descriptor's own offset never moves. isEmptyArchive looks for an empty archive on its own
 * by reading the archive tail into a buffer.
 */
#include "zipsource.h"

#include "zipextract.h"

#include <QByteArray>
#include <QFile>

#include <unzip.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The source handed to unzOpen2_64 becomes the stream that every later callback receives.
voidpf ZCALLBACK sourceOpen(voidpf, const void* source, int)
{
    return const_cast<void*>(source);
}

uLong ZCALLBACK sourceRead(voidpf, voidpf stream, void* buf, uLong size)
{
    return uLong(static_cast<ZipSource*>(stream)->read(buf, qint64(size)));
}

// The source is read-only, so every write reports 0 bytes written.
uLong ZCALLBACK sourceWrite(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK sourceTell(voidpf, voidpf stream)
{
    return ZPOS64_T(static_cast<ZipSource*>(stream)->position());
}

// Offsets above LLONG_MAX fail here instead of wrapping negative in the qint64 cast.
long ZCALLBACK sourceSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    if (offset > ZPOS64_T(LLONG_MAX))
        return -1;
    return static_cast<ZipSource*>(stream)->seek(qint64(offset), origin) ? 0 : -1;
}

// ~ZipSource closes an owned descriptor, so minizip's close does nothing.
int ZCALLBACK sourceClose(voidpf, voidpf)
{
    return 0; // the owner closes
}

int ZCALLBACK sourceError(voidpf, voidpf stream)
{
    return static_cast<ZipSource*>(stream)->error();
}

// Zip stores its integers little-endian.
int le16(const uchar* p)
{
    return p[0] | (p[1] << 8);
}

quint32 le32(const uchar* p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

} // namespace

ZipSource::~ZipSource()
{
    if (m_ownsFd && m_fd >= 0)
        ::close(m_fd);
}

quint32 ZipSource::openDescriptor(int fd)
{
    if (fd < 0)
        return ZipBadArguments;
    // The current offset becomes m_base, the archive's start; m_size counts only the bytes after
    // it and is clamped to 0 when the offset lies beyond the end of the file.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0)
        return ZipSeekError;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return ZipReadError;
    m_fd = fd;
    m_base = at;
    m_size = qMax<qint64>(0, qint64(st.st_size) - at);
    return ZipOk;
}

quint32 ZipSource::openFile(const QString& nativePath)
{
    const int fd = ::open(QFile::encodeName(nativePath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ZipNoFile;
    // The descriptor is kept and owned before fstat, so the destructor also closes it when the
    // check below fails.
    m_fd = fd;
    m_ownsFd = true;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return ZipNoFile;
    m_size = qint64(st.st_size);
    return ZipOk;
}

quint32 ZipSource::openMemory(const void* data, qint64 length)
{
    if (!data || length < 0)
        return ZipBadArguments;
    m_memory = static_cast<const uchar*>(data);
    m_size = length;
    return ZipOk;
}

void* ZipSource::openUnzip()
{
    zlib_filefunc64_def io;
    io.zopen64_file = sourceOpen;
    io.zread_file = sourceRead;
    io.zwrite_file = sourceWrite;
    io.ztell64_file = sourceTell;
    io.zseek64_file = sourceSeek;
    io.zclose_file = sourceClose;
    io.zerror_file = sourceError;
    io.opaque = nullptr;
    return unzOpen2_64(this, &io);
}

qint64 ZipSource::read(void* buffer, qint64 size)
{
    if (m_pos >= m_size || size <= 0)
        return 0;
    // Clamped to the bytes left: size 100, m_size 1000 and m_pos 950 give want = 50.
    const qint64 want = qMin(size, m_size - m_pos);
    if (m_memory) {
        memcpy(buffer, m_memory + m_pos, size_t(want));
        m_pos += want;
        return want;
    }
    qint64 done = 0;
    // pread may return fewer bytes than asked, so the loop retries; EINTR is retried, any other
    // errno is stored for sourceError, and end of file stops early with a partial count.
    while (done < want) {
        const ssize_t n =
            ::pread(m_fd, static_cast<char*>(buffer) + done, size_t(want - done), off_t(m_base + m_pos + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            break;
        }
        if (n == 0)
            break;
        done += n;
    }
    m_pos += done;
    return done;
}

bool ZipSource::seek(qint64 offset, int origin)
{
    qint64 from;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: from = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: from = m_pos; break;
    case ZLIB_FILEFUNC_SEEK_END: from = m_size; break;
    default: return false;
    }
    // Negative offsets are refused for every origin; a position past the end is allowed, and read
    // then returns 0.
    if (offset < 0 || offset > LLONG_MAX - from)
        return false;
    m_pos = from + offset;
    return true;
}

bool ZipSource::isEmptyArchive()
{
    // The end record is 22 bytes plus a comment of at most 0xffff bytes, so only that tail can
    // hold it.
    const qint64 tailSize = qMin<qint64>(m_size, 22 + 0xffff);
    if (tailSize < 22)
        return false;
    QByteArray tail(int(tailSize), '\0');
    // Leaves m_pos at the end of the data afterwards.
    m_pos = m_size - tailSize;
    if (read(tail.data(), tailSize) != tailSize)
        return false;
    const uchar* t = reinterpret_cast<const uchar*>(tail.constData());
    // Scans backwards for the signature and accepts a match only when its comment length ends
    // exactly at the last byte; this rejects the same four bytes appearing inside a comment.
    for (int at = int(tailSize) - 22; at >= 0; --at) {
        if (t[at] != 'P' || t[at + 1] != 'K' || t[at + 2] != 5 || t[at + 3] != 6)
            continue;
        const int commentLength = le16(t + at + 20);
        if (at + 22 + commentLength != int(tailSize))
            continue;
        // Offsets 8 and 10 hold the entry counts on this disk and in total, and offset 12 holds
        // the directory size.
        const bool noEntries = le16(t + at + 8) == 0 && le16(t + at + 10) == 0;
        const bool noDirectory = le32(t + at + 12) == 0;
        return noEntries && noDirectory;
    }
    return false;
}
