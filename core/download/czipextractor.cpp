/*
 * Reads entries out of a zip archive given as a descriptor, a file or a memory block, through
 * minizip's unz calls. open() wraps the input in a ZipSource, opens the archive and refuses an
 * entry count the central directory has no room for. goTo() walks the directory and records each
 * entry's position in m_positions, so later jumps are direct. describe() turns the central and
 * local headers of one entry into an Entry and caches the last one by index. extractItem() sends
 * an entry to a descriptor, a file (written to a locked temporary, then renamed) or memory; a
 * memory read may span calls, keeping that entry open in m_openIndex until it ends or another call
 * runs closePiecewise(), and close() resets all state.
 */
#include "czipextractor.h"

#include "safepathwalker.h"
#include "temporarylock.h"
#include "testseam.h"
#include "winpath.h"
#include "zipsource.h"

#include <QDir>
#include <QFile>
#include <QTextCodec>
#include <QThread>

#include <unzip.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The chunk size read per unzReadCurrentFile call in copyEntry; the buffer is allocated on first
// use and released by close().
const int CZipExtractor::BufferSize = 256 * 1024;

namespace {

// mkostemp is tried up to six times, sleeping 100 ms after each failure, so a temporary that never
// appears costs about 600 ms before giving up.
const int CreateTries = 6;
const int CreateRetryMs = 100;
// The smallest central header and end record an archive can have.
const quint64 MinCentralHeader = 46;
// open() uses these bounds to judge whether the declared entry count can fit between the first
// central header and the end of the source.
const quint64 MinEndRecord = 22;

// Looked up once per process; if the codec is not available the pointer is null and decodeName
// falls back to Latin-1.
QTextCodec* gbkCodec()
{
    static QTextCodec* const codec = QTextCodec::codecForName("GBK");
    return codec;
}

// Entry names are UTF-8 when general purpose bit 11 says so, else GBK.
QString decodeName(const QByteArray& bytes, quint32 flags)
{
    // 0x800 is general purpose bit 11.
    if (flags & 0x800)
        return QString::fromUtf8(bytes);
    if (QTextCodec* codec = gbkCodec())
        return codec->toUnicode(bytes);
    return QString::fromLatin1(bytes);
}

// The central record of the entry the library stands on, with its raw name.
bool currentEntry(unzFile zip, unz_file_info64* fi, QByteArray* name)
{
    // The first call only learns size_filename; the second passes a buffer one byte longer so the
    // library has room for a terminator, which is then cut off again.
    if (unzGetCurrentFileInfo64(zip, fi, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    name->resize(int(fi->size_filename) + 1);
    if (unzGetCurrentFileInfo64(zip, fi, name->data(), uLong(name->size()), nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    name->resize(int(fi->size_filename));
    return true;
}

// For these host codes the low bits of the external attributes are read as DOS-style flags; for
// any other host, describe() reads the upper 16 bits as a Unix mode.
bool dosLikeHost(int host)
{
    return host == 0 || host == 7 || host == 11 || host == 14;
}

quint16 le16(const uchar* p)
{
    return quint16(p[0] | (p[1] << 8));
}

// Returned signed, so a stored value with the top bit set gives a time before 1970.
qint32 le32(const uchar* p)
{
    return qint32(quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24));
}

// The "UT" (extended timestamp) block of a local extra field: a flag byte,
// then the write, access and creation times present by flags bits 0, 1, 2.
// Times the block's size does not hold are left alone.
void applyExtendedTimes(const QByteArray& extra, ZipEntryInfo* info)
{
    const uchar* data = reinterpret_cast<const uchar*>(extra.constData());
    const int size = extra.size();
    int pos = 0;
    // Each block starts with a two-byte id and a two-byte size; the walk stops once fewer than
    // five bytes remain, and a size reaching past the end is clipped at 221.
    while (size - pos > 4) {
        const int blockSize = le16(data + pos + 2);
        if (data[pos] == 'U' && data[pos + 1] == 'T') {
            const int start = pos + 4;
            const int end = qMin(size, start + blockSize);
            if (start >= end)
                return;
            // Example: flags 0x05 with nine data bytes after the flag fills the write time from
            // bytes 1..4 and the creation time from bytes 5..8; the access time keeps its DOS
            // value.
            const uchar flags = data[start];
            int at = start + 1;
            QDateTime* times[3] = { &info->lastWriteTime, &info->lastAccessTime, &info->creationTime };
            for (int bit = 0; bit < 3; ++bit) {
                if (!(flags & (1 << bit)))
                    continue;
                if (at + 4 > end)
                    break;
                *times[bit] = QDateTime::fromSecsSinceEpoch(le32(data + at), Qt::UTC);
                at += 4;
            }
            return;
        }
        // A block size pointing past the data makes size - pos zero or negative, which ends the
        // loop.
        pos += 4 + blockSize;
    }
}

// One process-wide hook; extractToFile calls it with the temporary's path once an entry is written
// and closed, before the rename gives it its name.
TestSeam<CZipExtractor::WholeEntryHook>& wholeEntryHook()
{
    static TestSeam<CZipExtractor::WholeEntryHook> seam;
    return seam;
}

// Running out of space or quota becomes ZipNoSpace; any other errno is a plain write error.
quint32 writeFailure(int error)
{
    return error == ENOSPC || error == EDQUOT ? quint32(ZipNoSpace) : quint32(ZipWriteError);
}

quint32 createFailure(int error)
{
    return error == ENOSPC || error == EDQUOT ? quint32(ZipNoSpace) : quint32(ZipNoFile);
}

// At most 1 GiB is passed per write call; EINTR retries the same chunk, and a write of zero bytes
// is turned into EIO so callers reading errno see a failure.
bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(qMin<qint64>(size, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// An invalid time gives UTIME_OMIT, so futimens leaves that timestamp as it is.
timespec toTimespec(const QDateTime& t)
{
    timespec ts;
    if (!t.isValid()) {
        ts.tv_sec = 0;
        ts.tv_nsec = UTIME_OMIT;
        return ts;
    }
    const qint64 ms = t.toMSecsSinceEpoch();
    ts.tv_sec = time_t(ms / 1000);
    ts.tv_nsec = long((ms % 1000) * 1000000);
    // Before 1970 the remainder is negative: -1500 ms gives -1 s and -500000000 ns, corrected here
    // to -2 s and 500000000 ns.
    if (ts.tv_nsec < 0) {
        ts.tv_sec -= 1;
        ts.tv_nsec += 1000000000L;
    }
    return ts;
}

void setTimes(int fd, const ZipEntryInfo& info)
{
    // futimens takes the access time first, then the modification time; the creation time is not
    // applied and a failure is ignored.
    const timespec times[2] = { toTimespec(info.lastAccessTime), toTimespec(info.lastWriteTime) };
    ::futimens(fd, times);
}

} // namespace

CZipExtractor::CZipExtractor() = default;

CZipExtractor::~CZipExtractor()
{
    close();
}

quint32 CZipExtractor::open(const void* source, qint64 length, int kind, const char* password)
{
    // A second open() while an archive or a memory read is open is refused; close() must come
    // first.
    if (m_open || m_openIndex >= 0)
        return ZipNotInitialised;
    // The password is copied, so the caller's string need not outlive the call; without one,
    // encrypted entries later fail with ZipPassword.
    if (password) {
        m_password = QByteArray(password);
        m_hasPassword = true;
    }
    m_targetDir = QDir::currentPath();
    if (!m_targetDir.endsWith(QLatin1Char('/')))
        m_targetDir += QLatin1Char('/');

    auto src = std::make_unique<ZipSource>();
    quint32 rc;
    switch (kind) {
    case ZipKindHandle:
        // For a handle the descriptor number travels in the pointer value itself.
        rc = src->openDescriptor(int(reinterpret_cast<intptr_t>(source)));
        break;
    case ZipKindFile:
        rc = source ? src->openFile(WinPath::toNative(*static_cast<const QString*>(source))) : quint32(ZipBadArguments);
        break;
    case ZipKindMemory:
        rc = src->openMemory(source, length);
        break;
    default:
        rc = ZipBadArguments;
    }
    if (rc != ZipOk)
        return rc;

    unzFile zip = static_cast<unzFile>(src->openUnzip());
    // No minizip handle is accepted only for an archive the source reports as empty: it opens with
    // zero entries and m_zip stays null.
    if (!zip) {
        if (!src->isEmptyArchive())
            return ZipNoFile;
        m_source = std::move(src);
        m_open = true;
        m_count = 0;
        return ZipOk;
    }

    unz_global_info64 global;
    // Indices are int, so a count above INT_MAX - 1 is treated as corrupt.
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK || global.number_entry > ZPOS64_T(INT_MAX - 1)) {
        unzClose(zip);
        return ZipCorrupt;
    }
    m_zip = zip;
    m_open = true;
    m_source = std::move(src);
    m_count = qint64(global.number_entry);
    m_positions.clear();
    m_current = -1;
    if (m_count > 0) {
        unz64_file_pos first;
        if (unzGoToFirstFile(zip) != UNZ_OK || unzGetFilePos64(zip, &first) != UNZ_OK) {
            close();
            return ZipCorrupt;
        }
        // Every central header takes 46 bytes at least, and the directory
        // lies between the first one and the end record (22 bytes at least):
        // a count that does not fit there is refused before anything is
        // sized by it.
        const quint64 start = quint64(first.pos_in_zip_directory);
        const quint64 size = quint64(m_source->size());
        // Example: a 1000-byte source whose first central header is at 800 has room 1000 - 800 -
        // 22 = 178, so at most 178 / 46 = 3 entries are accepted; if the source ends before start
        // + 22, room is 0 and any count is refused.
        const quint64 room = size > start + MinEndRecord ? size - start - MinEndRecord : 0;
        if (quint64(m_count) > room / MinCentralHeader) {
            close();
            return ZipTooManyEntries;
        }
        // Position 0 is known at once; the rest are recorded lazily by goTo().
        m_positions.append(qMakePair(quint64(first.pos_in_zip_directory), quint64(first.num_of_file)));
        m_current = 0;
    }
    return ZipOk;
}

void CZipExtractor::setWholeEntryHook(const WholeEntryHook& hook)
{
    wholeEntryHook().set(hook);
}

quint32 CZipExtractor::setTargetDir(const QString& folder)
{
    QString native = folder.isEmpty() ? QDir::currentPath() : WinPath::toNative(folder);
    native = QDir::cleanPath(QDir::current().absoluteFilePath(native));
    if (!native.endsWith(QLatin1Char('/')))
        native += QLatin1Char('/');
    m_targetDir = native;
    return ZipOk;
}

// Callers pass an index already checked against m_count. Example: with positions recorded for
// entries 0..4, goTo(7) jumps to 4 and steps to 5, 6 and 7, recording each position on the way.
quint32 CZipExtractor::goTo(int index)
{
    unzFile zip = static_cast<unzFile>(m_zip);
    if (index == m_current)
        return ZipOk;
    auto jump = [&](int i) {
        unz64_file_pos p;
        p.pos_in_zip_directory = m_positions.at(i).first;
        p.num_of_file = m_positions.at(i).second;
        if (unzGoToFilePos64(zip, &p) != UNZ_OK)
            return false;
        m_current = i;
        return true;
    };
    if (index < m_positions.size())
        return jump(index) ? ZipOk : ZipCorrupt;
    const int last = m_positions.size() - 1;
    if (m_current != last && !jump(last))
        return ZipCorrupt;
    while (m_current < index) {
        unz64_file_pos p;
        if (unzGoToNextFile(zip) != UNZ_OK || unzGetFilePos64(zip, &p) != UNZ_OK) {
            // The library's position is no longer known, so m_current is marked unknown rather
            // than left pointing at an entry it may not stand on.
            m_current = -1;
            return ZipCorrupt;
        }
        ++m_current;
        m_positions.append(qMakePair(quint64(p.pos_in_zip_directory), quint64(p.num_of_file)));
    }
    return ZipOk;
}

quint32 CZipExtractor::describe(int index, Entry* entry)
{
    // A repeat call for the last described index returns the cached Entry without reading any
    // header again.
    if (index == m_cachedIndex) {
        *entry = m_cached;
        return ZipOk;
    }
    quint32 rc = goTo(index);
    if (rc != ZipOk)
        return rc;
    unzFile zip = static_cast<unzFile>(m_zip);

    unz_file_info64 fi;
    QByteArray name;
    if (!currentEntry(zip, &fi, &name))
        return ZipCorrupt;

    // The local header must agree with the central one; its extra field may
    // carry exact times.
    int method = 0;
    int level = 0;
    // Opened raw (last argument 1), so nothing is decompressed; this reads the local header,
    // giving the data offset and the local extra field.
    if (unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK)
        return ZipCorrupt;
    // Where its data begins: entries whose data overlap are refused above.
    const quint64 dataOffset = quint64(unzGetCurrentFileZStreamPos64(zip));
    QByteArray extra;
    // A null buffer asks only for the extra field's size; a negative result is a read failure.
    const int extraSize = unzGetLocalExtrafield(zip, nullptr, 0);
    if (extraSize < 0) {
        unzCloseCurrentFile(zip);
        return ZipReadError;
    }
    if (extraSize > 0) {
        extra.resize(extraSize);
        if (unzGetLocalExtrafield(zip, extra.data(), unsigned(extraSize)) != extraSize) {
            unzCloseCurrentFile(zip);
            return ZipReadError;
        }
    }
    unzCloseCurrentFile(zip);

    Entry e;
    e.flags = quint32(fi.flag);
    e.crc = quint32(fi.crc);
    e.storedName = decodeName(name, e.flags);
    ZipEntryInfo& info = e.info;
    info.index = index;
    // info.name is the sanitised form used for extraction paths, while storedName keeps the
    // decoded name as stored.
    info.name = SafePathWalker::sanitiseName(e.storedName);

    // The host system is the upper byte of the "version made by" field.
    const int host = int((fi.version >> 8) & 0xff);
    const quint32 external = quint32(fi.external_fa);
    if (dosLikeHost(host)) {
        info.attributes = external & (ZipAttrReadOnly | ZipAttrHidden | ZipAttrSystem | ZipAttrDirectory | ZipAttrArchive);
    } else {
        info.attributes = ZipAttrArchive;
        // The upper 16 bits hold a Unix mode: bit 30 is the directory type bit and bit 23 the
        // owner's write permission, whose absence makes the entry read-only.
        if (external & (1u << 30))
            info.attributes |= ZipAttrDirectory;
        if (!(external & (1u << 23)))
            info.attributes |= ZipAttrReadOnly;
        e.symlink = ((external >> 16) & 0170000) == 0120000;
    }
    // A name ending in a separator is a folder whatever its attributes say.
    if (e.storedName.endsWith(QLatin1Char('/')) || e.storedName.endsWith(QLatin1Char('\\')))
        info.attributes |= ZipAttrDirectory;

    const tm_unz& d = fi.tmu_date;
    // The DOS date is local time with months counting from 0; an invalid date or time leaves all
    // three times invalid, which setTimes later skips.
    const QDate date(int(d.tm_year), int(d.tm_mon) + 1, int(d.tm_mday));
    const QTime time(int(d.tm_hour), int(d.tm_min), int(d.tm_sec));
    if (date.isValid() && time.isValid()) {
        const QDateTime utc = QDateTime(date, time, Qt::LocalTime).toUTC();
        info.lastAccessTime = info.creationTime = info.lastWriteTime = utc;
    }
    // Times from a "UT" block replace the DOS-derived ones only where the block carries them.
    applyExtendedTimes(extra, &info);

    info.compressedSize = quint64(fi.compressed_size);
    info.uncompressedSize = quint64(fi.uncompressed_size);
    info.dataOffset = dataOffset;

    m_cached = e;
    m_cachedIndex = index;
    *entry = e;
    return ZipOk;
}

quint32 CZipExtractor::itemInfo(int index, ZipEntryInfo* info)
{
    if (!m_open || !info || index < -1 || index >= m_count)
        return ZipBadArguments;
    closePiecewise();
    // Index -1 returns an empty info whose index field is the entry count.
    if (index == -1) {
        *info = ZipEntryInfo();
        info->index = int(m_count);
        return ZipOk;
    }
    Entry e;
    const quint32 rc = describe(index, &e);
    if (rc == ZipOk)
        *info = e.info;
    return rc;
}

quint32 CZipExtractor::findItem(const QString& name, bool ignoreCase, int* index, ZipEntryInfo* info)
{
    if (!m_open)
        return ZipBadArguments;
    closePiecewise();
    unzFile zip = static_cast<unzFile>(m_zip);
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // A linear scan from entry 0 comparing decoded stored names, not sanitised ones; a failure
    // stepping or reading an entry ends the scan as not found.
    for (int i = 0; i < m_count; ++i) {
        if (goTo(i) != ZipOk)
            break;
        unz_file_info64 fi;
        QByteArray stored;
        if (!currentEntry(zip, &fi, &stored))
            break;
        if (decodeName(stored, quint32(fi.flag)).compare(name, cs) != 0)
            continue;
        if (index)
            *index = i;
        if (info) {
            Entry e;
            const quint32 rc = describe(i, &e);
            if (rc != ZipOk)
                return rc;
            *info = e.info;
        }
        return ZipOk;
    }
    if (index)
        *index = -1;
    if (info) {
        *info = ZipEntryInfo();
        info->index = -1;
    }
    return ZipNotFound;
}

quint32 CZipExtractor::openEntry(const Entry& entry)
{
    // An encrypted entry without a password fails here without asking the library.
    if (entry.encrypted() && !m_hasPassword)
        return ZipPassword;
    unzFile zip = static_cast<unzFile>(m_zip);
    const int rc = unzOpenCurrentFilePassword(zip, m_hasPassword ? m_password.constData() : nullptr);
    if (rc != UNZ_OK)
        return entry.encrypted() ? ZipPassword : ZipCorrupt;
    return ZipOk;
}

// Closes the entry and checks that it was whole: as many bytes as announced
// and a matching CRC-32 (a wrong password shows as a mismatch too).
quint32 CZipExtractor::finishEntry(const Entry& entry, quint64 bytesRead)
{
    const int rc = unzCloseCurrentFile(static_cast<unzFile>(m_zip));
    // An entry is whole only if the byte count matches the declared size and the library's close
    // succeeds, which is where a CRC mismatch shows up.
    const bool whole = bytesRead == entry.info.uncompressedSize && rc == UNZ_OK;
    if (whole)
        return ZipOk;
    return entry.encrypted() ? ZipPassword : ZipCorrupt;
}

quint32 CZipExtractor::copyEntry(const Entry& entry, int fd)
{
    quint32 rc = openEntry(entry);
    if (rc != ZipOk)
        return rc;
    if (!m_buffer)
        m_buffer.reset(new char[BufferSize]);
    unzFile zip = static_cast<unzFile>(m_zip);
    quint64 total = 0;
    for (;;) {
        const int n = unzReadCurrentFile(zip, m_buffer.get(), unsigned(BufferSize));
        if (n == 0)
            break;
        if (n < 0) {
            unzCloseCurrentFile(zip);
            return entry.encrypted() ? ZipPassword : ZipFlateError;
        }
        // Never more than the entry declared: the room was checked for that.
        if (quint64(n) > entry.info.uncompressedSize - total) {
            unzCloseCurrentFile(zip);
            return ZipCorrupt;
        }
        if (!writeAll(fd, m_buffer.get(), n)) {
            const int why = errno;
            unzCloseCurrentFile(zip);
            return writeFailure(why);
        }
        total += quint64(n);
    }
    return finishEntry(entry, total);
}

quint32 CZipExtractor::extractToHandle(const Entry& entry, int fd)
{
    // A folder entry writes nothing to a descriptor and succeeds.
    if (entry.info.attributes & ZipAttrDirectory)
        return ZipOk;
    const quint32 rc = copyEntry(entry, fd);
    if (rc == ZipOk) {
        struct stat st;
        // Times are set only when the descriptor is a regular file, not for a pipe or socket.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            setTimes(fd, entry.info);
    }
    return rc;
}

quint32 CZipExtractor::extractToFile(const Entry& entry, const QString& path)
{
    // Symbolic link entries are never written as files.
    if (entry.symlink)
        return ZipRefused;
    const bool isDir = entry.info.attributes & ZipAttrDirectory;

    QString folder;   // native folder of the file, ending with "/"
    QString fileName; // empty for a folder entry
    // An absolute path is used as given, creating its missing folders; a relative one is resolved
    // under m_targetDir by SafePathWalker, which may refuse it.
    if (SafePathWalker::isAbsoluteForm(path)) {
        // The caller names the place itself.
        QString native = QDir::cleanPath(WinPath::toNative(path));
        if (isDir)
            return SafePathWalker::makeChain(native) ? ZipOk : ZipNoFile;
        const int cut = native.lastIndexOf(QLatin1Char('/'));
        folder = native.left(cut + 1);
        fileName = native.mid(cut + 1);
        if (fileName.isEmpty() || !SafePathWalker::makeChain(folder))
            return ZipNoFile;
    } else {
        errno = 0;
        switch (SafePathWalker::resolve(m_targetDir, path, isDir, &folder, &fileName)) {
        case SafePathWalker::Result::Refused: return ZipRefused;
        case SafePathWalker::Result::Failed: return createFailure(errno);
        case SafePathWalker::Result::Ok: break;
        }
        if (isDir)
            return ZipOk;
    }

    const QByteArray finalPath = QFile::encodeName(folder + fileName);
    struct stat st;
    // An existing folder at the final name fails the entry before any temporary is made.
    if (::lstat(finalPath.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return ZipNoFile;

    // Written beside its place and moved there only once it is whole, so a
    // failed entry never leaves a half-written file under its name. Locked
    // from the moment it exists until it has its name: a sweep of stale
    // temporaries leaves it.
    QByteArray temp;
    int fd = -1;
    TemporaryLock inUse;
    const bool made = TemporaryLock::make(
        [&](QString* path) {
            // The creator may run again; a descriptor left from an earlier run is closed first.
            if (fd >= 0)
                ::close(fd); // one a sweep took as it was made
            fd = -1;
            int createError = 0;
            for (int attempt = 0; attempt < CreateTries; ++attempt) {
                // The template is rebuilt each attempt because mkostemp overwrites the XXXXXX
                // part.
                temp = QFile::encodeName(folder) + ".tavro-unzip-XXXXXX";
                fd = ::mkostemp(temp.data(), O_CLOEXEC);
                if (fd >= 0) {
                    *path = QFile::decodeName(temp);
                    return fd;
                }
                createError = errno;
                if (createError == ENOSPC || createError == EDQUOT)
                    break; // waiting frees nothing
                QThread::msleep(CreateRetryMs);
            }
            errno = createError;
            return -1;
        },
        &inUse, nullptr);
    if (!made) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        return createFailure(error);
    }

    quint32 rc = copyEntry(entry, fd);
    if (rc == ZipOk) {
        // Read-only stays read-only; nobody but the owner ever gets write.
        ::fchmod(fd, (entry.info.attributes & ZipAttrReadOnly) ? 0444 : 0644);
        setTimes(fd, entry.info);
    }
    // A failing close can report a delayed write error; it counts only when nothing failed
    // earlier.
    if (::close(fd) != 0 && rc == ZipOk)
        rc = writeFailure(errno);
    if (rc == ZipOk) {
        const WholeEntryHook hook = wholeEntryHook().get();
        if (hook)
            hook(QFile::decodeName(temp));
    }
    // rename replaces any existing file of that name in one step, so readers see either the old
    // file or the whole new one.
    if (rc == ZipOk && ::rename(temp.constData(), finalPath.constData()) != 0)
        rc = ZipNoFile;
    // On any failure after the temporary exists, it is removed.
    if (rc != ZipOk)
        ::unlink(temp.constData());
    return rc;
}

// A piecewise read: the first call for an index describes and opens the entry, later calls with
// the same index continue it. ZipMoreData means more bytes remain; the call that reaches the end
// runs the size and CRC check, and a zero-length entry finishes at once.
quint32 CZipExtractor::extractToMemory(int index, void* buffer, qint64 capacity, qint64* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (!buffer || capacity <= 0)
        return ZipBadArguments;
    unzFile zip = static_cast<unzFile>(m_zip);
    // Asking for another index first closes the entry in progress; the new index is checked only
    // after that.
    if (index != m_openIndex) {
        closePiecewise();
        if (index < 0 || index >= m_count)
            return ZipBadArguments;
        Entry e;
        quint32 rc = describe(index, &e);
        if (rc != ZipOk)
            return rc;
        rc = openEntry(e);
        if (rc != ZipOk)
            return rc;
        m_openIndex = index;
        m_openEntry = e;
        m_openRead = 0;
    }
    // The library reads at most an int's worth, so a larger capacity is capped at INT_MAX.
    const int n = unzReadCurrentFile(zip, buffer, unsigned(qMin<qint64>(capacity, INT_MAX)));
    if (n < 0) {
        unzCloseCurrentFile(zip);
        m_openIndex = -1;
        return m_openEntry.encrypted() ? ZipPassword : ZipFlateError;
    }
    // Reading past the declared size ends the piecewise read as corrupt, so m_openRead never
    // exceeds uncompressedSize.
    if (quint64(n) > m_openEntry.info.uncompressedSize - m_openRead) {
        unzCloseCurrentFile(zip);
        m_openIndex = -1;
        return ZipCorrupt;
    }
    m_openRead += quint64(n);
    if (bytesRead)
        *bytesRead = n;
    // After the last byte is delivered the same call finishes the entry, even though data was
    // returned.
    if (n > 0 && !unzeof(zip))
        return ZipMoreData;
    m_openIndex = -1;
    return finishEntry(m_openEntry, m_openRead);
}

quint32 CZipExtractor::extractItem(int index, const void* target, qint64 length, int kind, qint64* bytesRead)
{
    if (!m_open)
        return ZipBadArguments;
    // Memory extraction is dispatched before closePiecewise so a piecewise read in progress can
    // continue.
    if (kind == ZipKindMemory)
        return extractToMemory(index, const_cast<void*>(target), length, bytesRead);
    closePiecewise();
    if (index < 0 || index >= m_count)
        return ZipBadArguments;
    Entry e;
    const quint32 rc = describe(index, &e);
    if (rc != ZipOk)
        return rc;
    switch (kind) {
    case ZipKindHandle: {
        // As in open(), the descriptor number is carried in the pointer value.
        const int fd = int(reinterpret_cast<intptr_t>(target));
        return fd < 0 ? quint32(ZipBadArguments) : extractToHandle(e, fd);
    }
    case ZipKindFile:
        return target ? extractToFile(e, *static_cast<const QString*>(target)) : quint32(ZipBadArguments);
    default:
        return ZipBadArguments;
    }
}

void CZipExtractor::closePiecewise()
{
    // The library's current entry is closed only when a piecewise read actually holds it open.
    if (m_openIndex >= 0 && m_zip)
        unzCloseCurrentFile(static_cast<unzFile>(m_zip));
    m_openIndex = -1;
}

quint32 CZipExtractor::close()
{
    closePiecewise();
    if (m_zip)
        unzClose(static_cast<unzFile>(m_zip));
    m_zip = nullptr;
    m_open = false;
    m_source.reset();
    // The password bytes are overwritten with zeros before the buffer is released.
    m_password.fill('\0');
    m_password.clear();
    m_hasPassword = false;
    m_buffer.reset();
    m_count = 0;
    m_current = -1;
    m_cachedIndex = -1;
    m_positions.clear();
    return ZipOk;
}
