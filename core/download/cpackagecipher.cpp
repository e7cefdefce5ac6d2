/*
 * Detects the six-byte trailer at the end of a package and, when it is there, deciphers everything
 * before it into a replacement written beside the package. trailerState is the one probe behind
 * readTrailer, hasTrailer and both decryptPackage overloads. decipherInto streams fixed chunks
 * through the cipher into any output device, optionally hashing the plain bytes. The key-loading
 * overload checks the trailer first, so a plain package needs no key, then hands over to the keyed
 * overload. That overload fixes permissions, writes through QSaveFile and commits only after the
 * whole stream succeeded.
 */
#include "cpackagecipher.h"

#include "cpackagekey.h"
#include "crc4.h"

#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <memory>

const char CPackageCipher::Trailer[] = "JOXENC";
// 256 << 10 = 262144 bytes, also the heap buffer each decipherInto call allocates.
const qint64 CPackageCipher::BufferSize = qint64(256) << 10;

namespace {

// A full disk shows as a short write first (Qt then says "Unknown error");
// writing the rest brings out the cause.
bool writeWhole(QFileDevice& out, const char* data, qint64 size)
{
    while (size > 0) {
        // Cleared before each write so that writeError reads the cause of this write, not that of
        // an earlier call.
        errno = 0;
        const qint64 n = out.write(data, size);
        // A zero-byte write also fails; otherwise the loop would make no progress.
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Why the last write failed; a full disk is named as such.
QString writeError(const QFileDevice& out, const QString& path)
{
    // ENOSPC or EDQUOT in errno, or Qt's ResourceError, gives a message naming the folder;
    // anything else keeps Qt's own text.
    if (errno == ENOSPC || errno == EDQUOT || out.error() == QFileDevice::ResourceError)
        return QStringLiteral("no space left in %1").arg(QFileInfo(path).absolutePath());
    return out.errorString();
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// 0: no trailer, 1: trailer, -1: unreadable.
int trailerState(QFile& file)
{
    const qint64 size = file.size();
    // A file shorter than the trailer counts as plain, not as unreadable.
    if (size < CPackageCipher::TrailerSize)
        return 0;
    char tail[CPackageCipher::TrailerSize];
    // A failed seek or short read gives -1, so callers report an I/O error instead of treating the
    // file as plain. This leaves the position at the end of the file.
    if (!file.seek(size - CPackageCipher::TrailerSize)
        || file.read(tail, CPackageCipher::TrailerSize) != CPackageCipher::TrailerSize)
        return -1;
    // Only TrailerSize bytes are compared, so Trailer's terminating NUL plays no part.
    return memcmp(tail, CPackageCipher::Trailer, CPackageCipher::TrailerSize) == 0 ? 1 : 0;
}

} // namespace

bool CPackageCipher::decipherInto(QFile& in, const QByteArray& key, QFileDevice& out, QCryptographicHash* plain,
                                  QString* error)
{
    const QString path = in.fileName();
    CRC4 rc4;
    if (!rc4.setKey(key)) {
        setError(error, QStringLiteral("cannot decipher the package %1: the package key is empty").arg(path));
        return false;
    }
    // Everything but the trailer is cipher text: a 1000-byte file gives 994 bytes. A file shorter
    // than the trailer makes this negative, which is reported as a read error.
    qint64 remaining = in.size() - TrailerSize;
    std::unique_ptr<char[]> buffer(new char[size_t(BufferSize)]);
    // Seeking back to 0 is needed because trailerState left the position at the end.
    if (remaining < 0 || !in.seek(0)) {
        setError(error, QStringLiteral("cannot read the package %1: %2").arg(path, in.errorString()));
        return false;
    }
    while (remaining > 0) {
        const qint64 want = qMin(remaining, BufferSize);
        // A short read is accepted and the loop goes on with the rest; got <= 0 before remaining
        // reaches 0 means the file could not supply its declared length.
        const qint64 got = in.read(buffer.get(), want);
        if (got <= 0) {
            setError(error, QStringLiteral("cannot read the package %1: %2").arg(path, in.errorString()));
            return false;
        }
        // Deciphered in place with the cipher state carried from chunk to chunk, so chunks must go
        // in file order; the same buffer then feeds the hash and the write.
        rc4.process(buffer.get(), got);
        if (plain)
            plain->addData(buffer.get(), int(got));
        if (!writeWhole(out, buffer.get(), got)) {
            setError(error, QStringLiteral("cannot write the deciphered package %1: %2")
                                .arg(path, writeError(out, path)));
            return false;
        }
        remaining -= got;
    }
    return true;
}

bool CPackageCipher::readTrailer(QFile& in, bool* enciphered)
{
    const int state = trailerState(in);
    *enciphered = state == 1;
    return state >= 0;
}

bool CPackageCipher::hasTrailer(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && trailerState(file) == 1;
}

CPackageCipher::Outcome CPackageCipher::decryptPackage(const QString& path, QString* error)
{
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            setError(error, QStringLiteral("cannot open the package %1: %2").arg(path, file.errorString()));
            return Failed;
        }
        const int state = trailerState(file);
        if (state < 0) {
            setError(error, QStringLiteral("cannot read the package %1: %2").arg(path, file.errorString()));
            return Failed;
        }
        // A plain package returns before any key is loaded, so a missing key matters only for
        // enciphered ones.
        if (state == 0)
            return NotEnciphered;
    }
    QByteArray key;
    QString why;
    if (!CPackageKey::load(&key, &why)) {
        setError(error, QStringLiteral("cannot decipher the package %1: %2").arg(path, why));
        return Failed;
    }
    return decryptPackage(path, key, error);
}

CPackageCipher::Outcome CPackageCipher::decryptPackage(const QString& path, const QByteArray& key, QString* error)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        setError(error, QStringLiteral("cannot open the package %1: %2").arg(path, in.errorString()));
        return Failed;
    }
    const int state = trailerState(in);
    if (state < 0) {
        setError(error, QStringLiteral("cannot read the package %1: %2").arg(path, in.errorString()));
        return Failed;
    }
    if (state == 0)
        return NotEnciphered;

    // Checked after the trailer, so a plain package with an empty key still gives NotEnciphered.
    if (key.isEmpty()) {
        setError(error, QStringLiteral("cannot decipher the package %1: the package key is empty").arg(path));
        return Failed;
    }

    // The replacement file takes the place of the package; it must be
    // writable by its owner (never by group or others) to be replaced.
    const QFile::Permissions ownerWrite = QFile::WriteOwner | QFile::WriteUser;
    const QFile::Permissions othersWrite = QFile::WriteGroup | QFile::WriteOther;
    // For example, 0444 becomes 0644 and 0666 becomes 0644.
    const QFile::Permissions perms = (in.permissions() | ownerWrite) & ~othersWrite;
    // The package itself is changed only when it lacks owner write; group and other write are
    // dropped from the replacement at the end.
    if ((in.permissions() & ownerWrite) != ownerWrite && !QFile::setPermissions(path, perms)) {
        setError(error, QStringLiteral("cannot make the package %1 writable").arg(path));
        return Failed;
    }

    QSaveFile out(path);
    // Without the fallback, QSaveFile never writes into the package directly; when no temporary
    // can be made beside it, open fails and the package stays intact.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("cannot create the deciphered package beside %1: %2").arg(path, out.errorString()));
        return Failed;
    }

    if (!decipherInto(in, key, out, nullptr, error)) {
        // Discards the partial temporary; the package at path is unchanged.
        out.cancelWriting();
        return Failed;
    }
    // The package's own handle is closed before commit puts the new file at its path.
    in.close();
    // Cleared so that writeError sees only what commit set.
    errno = 0;
    if (!out.commit()) {
        setError(error, QStringLiteral("cannot replace the package %1: %2").arg(path, writeError(out, path)));
        return Failed;
    }
    // The replacement gets perms: the package's bits with owner write added and group and other
    // write removed.
    QFile::setPermissions(path, perms);
    return Deciphered;
}
