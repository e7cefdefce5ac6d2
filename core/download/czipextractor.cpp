#include "czipextractor.h"

#include "winpath.h"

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

const int CZipExtractor::BufferSize = 256 * 1024;

// What minizip reads from: a descriptor (from a base offset on) or a memory
// block. Reads use pread, so a caller's descriptor keeps its position.
struct ZipSource
{
    int fd = -1;
    bool ownsFd = false;
    qint64 base = 0;
    qint64 size = 0;
    qint64 pos = 0;
    const uchar* memory = nullptr;
    int error = 0;

    ~ZipSource()
    {
        if (ownsFd && fd >= 0)
            ::close(fd);
    }
};

namespace {

const int CreateTries = 6;
const int CreateRetryMs = 100;

voidpf ZCALLBACK sourceOpen(voidpf, const void* filename, int)
{
    return const_cast<void*>(filename);
}

uLong ZCALLBACK sourceRead(voidpf, voidpf stream, void* buf, uLong size)
{
    auto* s = static_cast<ZipSource*>(stream);
    if (s->pos >= s->size)
        return 0;
    const qint64 want = qMin<qint64>(qint64(size), s->size - s->pos);
    if (s->memory) {
        memcpy(buf, s->memory + s->pos, size_t(want));
        s->pos += want;
        return uLong(want);
    }
    qint64 done = 0;
    while (done < want) {
        const ssize_t n = ::pread(s->fd, static_cast<char*>(buf) + done, size_t(want - done), off_t(s->base + s->pos + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            s->error = errno;
            break;
        }
        if (n == 0)
            break;
        done += n;
    }
    s->pos += done;
    return uLong(done);
}

uLong ZCALLBACK sourceWrite(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK sourceTell(voidpf, voidpf stream)
{
    return ZPOS64_T(static_cast<ZipSource*>(stream)->pos);
}

long ZCALLBACK sourceSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* s = static_cast<ZipSource*>(stream);
    qint64 from;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: from = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: from = s->pos; break;
    case ZLIB_FILEFUNC_SEEK_END: from = s->size; break;
    default: return -1;
    }
    if (offset > ZPOS64_T(LLONG_MAX - from))
        return -1;
    s->pos = from + qint64(offset);
    return 0;
}

int ZCALLBACK sourceClose(voidpf, voidpf)
{
    return 0; // the owner closes
}

int ZCALLBACK sourceError(voidpf, voidpf stream)
{
    return static_cast<ZipSource*>(stream)->error;
}

QTextCodec* gbkCodec()
{
    static QTextCodec* const codec = QTextCodec::codecForName("GBK");
    return codec;
}

// Entry names are UTF-8 when general purpose bit 11 says so, else GBK.
QString decodeName(const QByteArray& bytes, quint32 flags)
{
    if (flags & 0x800)
        return QString::fromUtf8(bytes);
    if (QTextCodec* codec = gbkCodec())
        return codec->toUnicode(bytes);
    return QString::fromLatin1(bytes);
}

// The central record of the entry the library stands on, with its raw name.
bool currentEntry(unzFile zip, unz_file_info64* fi, QByteArray* name)
{
    if (unzGetCurrentFileInfo64(zip, fi, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    name->resize(int(fi->size_filename) + 1);
    if (unzGetCurrentFileInfo64(zip, fi, name->data(), uLong(name->size()), nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    name->resize(int(fi->size_filename));
    return true;
}

bool dosLikeHost(int host)
{
    return host == 0 || host == 7 || host == 11 || host == 14;
}

quint16 le16(const uchar* p)
{
    return quint16(p[0] | (p[1] << 8));
}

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
    while (size - pos > 4) {
        const int blockSize = le16(data + pos + 2);
        if (data[pos] == 'U' && data[pos + 1] == 'T') {
            const int start = pos + 4;
            const int end = qMin(size, start + blockSize);
            if (start >= end)
                return;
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
        pos += 4 + blockSize;
    }
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(qMin<qint64>(size, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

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
    if (ts.tv_nsec < 0) {
        ts.tv_sec -= 1;
        ts.tv_nsec += 1000000000L;
    }
    return ts;
}

void setTimes(int fd, const ZipEntryInfo& info)
{
    const timespec times[2] = { toTimespec(info.lastAccessTime), toTimespec(info.lastWriteTime) };
    ::futimens(fd, times);
}

bool isAbsoluteForm(const QString& p)
{
    return p.startsWith(QLatin1Char('/')) || p.startsWith(QLatin1Char('\\'))
           || (p.size() >= 2 && p.at(1) == QLatin1Char(':'));
}

// Creates every missing folder of an absolute native path, outermost first.
bool makeChain(const QString& path)
{
    const QByteArray full = QFile::encodeName(path);
    struct stat st;
    if (::stat(full.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    for (int i = 1; i <= full.size(); ++i) {
        if (i < full.size() && full.at(i) != '/')
            continue;
        const QByteArray part = full.left(i);
        if (::stat(part.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return false;
            continue;
        }
        if (::mkdir(part.constData(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return ::stat(full.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

enum class StepResult { Ok, Refused, Failed };

// Walks (and creates) the folders `components` below `base`. A link on the
// way is refused: it could lead outside the base.
StepResult walkBelow(const QString& base, const QStringList& components)
{
    QString path = base;
    for (const QString& c : components) {
        path += c;
        const QByteArray native = QFile::encodeName(path);
        struct stat st;
        if (::lstat(native.constData(), &st) != 0) {
            if (::mkdir(native.constData(), 0755) != 0 && errno != EEXIST)
                return StepResult::Failed;
            if (::lstat(native.constData(), &st) != 0)
                return StepResult::Failed;
        }
        if (S_ISLNK(st.st_mode))
            return StepResult::Refused;
        if (!S_ISDIR(st.st_mode))
            return StepResult::Failed;
        path += QLatin1Char('/');
    }
    return StepResult::Ok;
}

// True when the source ends with an end-of-central-directory record that
// announces no entries and an empty directory (its comment may follow).
bool isEmptyArchive(ZipSource* s)
{
    const qint64 tailSize = qMin<qint64>(s->size, 22 + 0xffff);
    if (tailSize < 22)
        return false;
    QByteArray tail(int(tailSize), '\0');
    s->pos = s->size - tailSize;
    if (sourceRead(nullptr, s, tail.data(), uLong(tailSize)) != uLong(tailSize))
        return false;
    const uchar* t = reinterpret_cast<const uchar*>(tail.constData());
    for (int at = int(tailSize) - 22; at >= 0; --at) {
        if (t[at] != 'P' || t[at + 1] != 'K' || t[at + 2] != 5 || t[at + 3] != 6)
            continue;
        const int commentLength = le16(t + at + 20);
        if (at + 22 + commentLength != int(tailSize))
            continue;
        const bool noEntries = le16(t + at + 8) == 0 && le16(t + at + 10) == 0;
        const bool noDirectory = le32(t + at + 12) == 0;
        return noEntries && noDirectory;
    }
    return false;
}

} // namespace

CZipExtractor::CZipExtractor() = default;

CZipExtractor::~CZipExtractor()
{
    close();
}

QString CZipExtractor::sanitiseName(const QString& stored)
{
    static const QString patterns[] = {
        QStringLiteral("\\..\\"), QStringLiteral("\\../"), QStringLiteral("/../"), QStringLiteral("/..\\")
    };
    QString n = stored;
    for (;;) {
        if (n.size() >= 2 && n.at(1) == QLatin1Char(':')) {
            n.remove(0, 2);
            continue;
        }
        if (n.startsWith(QLatin1Char('\\')) || n.startsWith(QLatin1Char('/'))) {
            n.remove(0, 1);
            continue;
        }
        int at = -1;
        for (const QString& p : patterns) {
            at = n.indexOf(p);
            if (at >= 0)
                break;
        }
        if (at >= 0) {
            n.remove(0, at + 4);
            continue;
        }
        // Steps up at the start or the end of the name, and a bare "..".
        if (n.startsWith(QLatin1String("../")) || n.startsWith(QLatin1String("..\\"))) {
            n.remove(0, 3);
            continue;
        }
        if (n == QLatin1String("..")) {
            n.clear();
            continue;
        }
        if (n.endsWith(QLatin1String("/..")) || n.endsWith(QLatin1String("\\.."))) {
            n.chop(3);
            continue;
        }
        break;
    }
    return n;
}

quint32 CZipExtractor::open(const void* source, qint64 length, int kind, const char* password)
{
    if (m_open || m_openIndex >= 0)
        return ZipNotInitialised;
    if (password) {
        m_password = QByteArray(password);
        m_hasPassword = true;
    }
    m_targetDir = QDir::currentPath();
    if (!m_targetDir.endsWith(QLatin1Char('/')))
        m_targetDir += QLatin1Char('/');

    auto src = std::make_unique<ZipSource>();
    struct stat st;
    switch (kind) {
    case ZipKindHandle: {
        const int fd = int(reinterpret_cast<intptr_t>(source));
        if (fd < 0)
            return ZipBadArguments;
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at < 0)
            return ZipSeekError;
        if (::fstat(fd, &st) != 0)
            return ZipReadError;
        src->fd = fd;
        src->base = at;
        src->size = qMax<qint64>(0, qint64(st.st_size) - at);
        break;
    }
    case ZipKindFile: {
        if (!source)
            return ZipBadArguments;
        const QString path = WinPath::toNative(*static_cast<const QString*>(source));
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return ZipNoFile;
        src->fd = fd;
        src->ownsFd = true;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            return ZipNoFile;
        src->size = qint64(st.st_size);
        break;
    }
    case ZipKindMemory:
        if (!source || length < 0)
            return ZipBadArguments;
        src->memory = static_cast<const uchar*>(source);
        src->size = length;
        break;
    default:
        return ZipBadArguments;
    }

    zlib_filefunc64_def io;
    io.zopen64_file = sourceOpen;
    io.zread_file = sourceRead;
    io.zwrite_file = sourceWrite;
    io.ztell64_file = sourceTell;
    io.zseek64_file = sourceSeek;
    io.zclose_file = sourceClose;
    io.zerror_file = sourceError;
    io.opaque = nullptr;
    unzFile zip = unzOpen2_64(src.get(), &io);
    if (!zip) {
        // minizip refuses an archive that holds nothing but its end record.
        if (!isEmptyArchive(src.get()))
            return ZipNoFile;
        m_source = std::move(src);
        m_open = true;
        m_count = 0;
        return ZipOk;
    }

    unz_global_info64 global;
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
        m_positions.append(qMakePair(quint64(first.pos_in_zip_directory), quint64(first.num_of_file)));
        m_current = 0;
    }
    return ZipOk;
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
    if (unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK)
        return ZipCorrupt;
    QByteArray extra;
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
    info.name = sanitiseName(e.storedName);

    const int host = int((fi.version >> 8) & 0xff);
    const quint32 external = quint32(fi.external_fa);
    if (dosLikeHost(host)) {
        info.attributes = external & (ZipAttrReadOnly | ZipAttrHidden | ZipAttrSystem | ZipAttrDirectory | ZipAttrArchive);
    } else {
        info.attributes = ZipAttrArchive;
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
    const QDate date(int(d.tm_year), int(d.tm_mon) + 1, int(d.tm_mday));
    const QTime time(int(d.tm_hour), int(d.tm_min), int(d.tm_sec));
    if (date.isValid() && time.isValid()) {
        const QDateTime utc = QDateTime(date, time, Qt::LocalTime).toUTC();
        info.lastAccessTime = info.creationTime = info.lastWriteTime = utc;
    }
    applyExtendedTimes(extra, &info);

    info.compressedSize = quint64(fi.compressed_size);
    info.uncompressedSize = quint64(fi.uncompressed_size);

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
        if (!writeAll(fd, m_buffer.get(), n)) {
            unzCloseCurrentFile(zip);
            return ZipWriteError;
        }
        total += quint64(n);
    }
    return finishEntry(entry, total);
}

quint32 CZipExtractor::extractToHandle(const Entry& entry, int fd)
{
    if (entry.info.attributes & ZipAttrDirectory)
        return ZipOk;
    const quint32 rc = copyEntry(entry, fd);
    if (rc == ZipOk) {
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            setTimes(fd, entry.info);
    }
    return rc;
}

quint32 CZipExtractor::extractToFile(const Entry& entry, const QString& path)
{
    if (entry.symlink)
        return ZipRefused;
    const bool isDir = entry.info.attributes & ZipAttrDirectory;

    QString folder;   // native folder of the file, ending with "/"
    QString fileName; // empty for a folder entry
    if (isAbsoluteForm(path)) {
        // The caller names the place itself.
        QString native = QDir::cleanPath(WinPath::toNative(path));
        if (isDir) {
            return makeChain(native) ? ZipOk : ZipNoFile;
        }
        const int cut = native.lastIndexOf(QLatin1Char('/'));
        folder = native.left(cut + 1);
        fileName = native.mid(cut + 1);
        if (fileName.isEmpty() || !makeChain(folder))
            return ZipNoFile;
    } else {
        QString rel = path;
        rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
        rel = QDir::cleanPath(rel);
        if (rel == QLatin1String("."))
            rel.clear();
        if (rel == QLatin1String("..") || rel.startsWith(QLatin1String("../")) || rel.startsWith(QLatin1Char('/')))
            return ZipRefused;
        QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!isDir) {
            if (parts.isEmpty())
                return ZipRefused;
            fileName = parts.takeLast();
        }
        if (!makeChain(m_targetDir))
            return ZipNoFile;
        switch (walkBelow(m_targetDir, parts)) {
        case StepResult::Refused: return ZipRefused;
        case StepResult::Failed: return ZipNoFile;
        case StepResult::Ok: break;
        }
        if (isDir)
            return ZipOk;
        folder = m_targetDir + (parts.isEmpty() ? QString() : parts.join(QLatin1Char('/')) + QLatin1Char('/'));
    }

    const QByteArray finalPath = QFile::encodeName(folder + fileName);
    struct stat st;
    if (::lstat(finalPath.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return ZipNoFile;

    // Written beside its place and moved there only once it is whole, so a
    // failed entry never leaves a half-written file under its name.
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < CreateTries; ++attempt) {
        temp = QFile::encodeName(folder) + ".tavro-unzip-XXXXXX";
        fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd >= 0)
            break;
        QThread::msleep(CreateRetryMs);
    }
    if (fd < 0)
        return ZipNoFile;

    quint32 rc = copyEntry(entry, fd);
    if (rc == ZipOk) {
        // Read-only stays read-only; nobody but the owner ever gets write.
        ::fchmod(fd, (entry.info.attributes & ZipAttrReadOnly) ? 0444 : 0644);
        setTimes(fd, entry.info);
    }
    if (::close(fd) != 0 && rc == ZipOk)
        rc = ZipWriteError;
    if (rc == ZipOk && ::rename(temp.constData(), finalPath.constData()) != 0)
        rc = ZipNoFile;
    if (rc != ZipOk)
        ::unlink(temp.constData());
    return rc;
}

quint32 CZipExtractor::extractToMemory(int index, void* buffer, qint64 capacity, qint64* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (!buffer || capacity <= 0)
        return ZipBadArguments;
    unzFile zip = static_cast<unzFile>(m_zip);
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
    const int n = unzReadCurrentFile(zip, buffer, unsigned(qMin<qint64>(capacity, INT_MAX)));
    if (n < 0) {
        unzCloseCurrentFile(zip);
        m_openIndex = -1;
        return m_openEntry.encrypted() ? ZipPassword : ZipFlateError;
    }
    m_openRead += quint64(n);
    if (bytesRead)
        *bytesRead = n;
    if (n > 0 && !unzeof(zip))
        return ZipMoreData;
    m_openIndex = -1;
    return finishEntry(m_openEntry, m_openRead);
}

quint32 CZipExtractor::extractItem(int index, const void* target, qint64 length, int kind, qint64* bytesRead)
{
    if (!m_open)
        return ZipBadArguments;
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
