/*
 * Finds or makes the per-user runtime folder and turns outside names into file names that stay
 * inside it. path() picks the session's runtime folder or a uid-named temp folder, then returns it
 * only when the folder is a private one. encodeName percent-encodes every byte other than letters,
 * digits, "_" and "-", and hashes long results. filePath joins the folder and an encoded name, and
 * refuses paths that a local socket address cannot hold.
 */
#include "runtimedir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <errno.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Longest encoded name kept readable; longer ones are hashed.
const int MaxReadableName = 64;

bool isPrivateFolder(const QByteArray& path)
{
    struct stat st;
    // lstat does not follow a symlink, so a link placed at the path fails the directory test.
    if (::lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool ensurePrivateFolder(const QByteArray& path)
{
    // EEXIST is allowed so that a folder already there passes the same ownership and mode check as
    // a new one.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return isPrivateFolder(path);
}

} // namespace

QString RuntimeDir::path()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString dir;
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg) && QFileInfo(xdg).isDir())
        dir = QDir::cleanPath(xdg) + QStringLiteral("/orbel");
    else
        dir = QDir::tempPath() + QStringLiteral("/orbel-") + QString::number(::geteuid());
    return ensurePrivateFolder(QFile::encodeName(dir)) ? dir : QString();
}

QString RuntimeDir::encodeName(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    QString out;
    for (char c : utf8) {
        const uchar u = uchar(c);
        // Example: "a b" becomes "a%20b", and "%" itself becomes "%25", so percent-decoding gives
        // the name back.
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-')
            out += QLatin1Char(c);
        else
            out += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    }
    if (out.isEmpty())
        out = QStringLiteral("%00");
    // The limit applies to the encoded length. For example, 30 encoded bytes make 90 characters,
    // so the name becomes "h-" plus 40 hex digits of SHA-1.
    if (out.size() > MaxReadableName)
        out = QStringLiteral("h-") + QString::fromLatin1(QCryptographicHash::hash(utf8, QCryptographicHash::Sha1).toHex());
    return out;
}

QString RuntimeDir::decodeName(const QString& fileName)
{
    // A hashed name or "%00" cannot be turned back into a name, so it decodes to empty.
    if (fileName.startsWith(QLatin1String("h-")) || fileName == QLatin1String("%00"))
        return QString();
    return QString::fromUtf8(QByteArray::fromPercentEncoding(fileName.toLatin1()));
}

QString RuntimeDir::filePath(const QString& name, const QString& suffix)
{
    const QString dir = path();
    if (dir.isEmpty())
        return QString();
    const QString p = dir + QLatin1Char('/') + encodeName(name) + suffix;
    // sun_path must also hold the terminating NUL, so a path exactly its size is refused.
    if (QFile::encodeName(p).size() >= int(sizeof(sockaddr_un::sun_path)))
        return QString();
    return p;
}
