/*
 * toNative turns a Windows-style path into a native one. It makes every separator a slash, then
 * matches a drive path against prefix-to-folder mappings in priority order: test overrides, then
 * ORBEL_PATHMAP entries, then the built-in roots. A drive path that matches none goes under the
 * install root's drives folder. setMapping and clearMappings change the overrides under a mutex,
 * and the list is copied before matching, so matching runs without the lock.
 */
#include "winpath.h"

#include "rootkeeper.h"

#include <QList>
#include <QMutex>
#include <QPair>

namespace {

using Mapping = QPair<QString, QString>; // normalised Windows prefix, native folder

// Guards g_overrides.
QMutex g_lock;
QList<Mapping> g_overrides;

// "c:/orbel/" -> "C:/Orbel" style: forward slashes, no trailing separator.
QString normalisePrefix(QString prefix)
{
    prefix.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    return prefix;
}

QList<Mapping> currentMappings()
{
    // The root and the environment are read again on every call, so changes take effect on the
    // next lookup.
    const QString root = Rootkeeper().GetRootDir();
    QList<Mapping> maps;
    {
        QMutexLocker lock(&g_lock);
        maps = g_overrides;
    }
    // An entry without "=", or with "=" first, is skipped. Only the prefix is normalised:
    // "C:\Orbel\=/x" gives the prefix "C:/Orbel" and the folder "/x" unchanged.
    const QStringList fromEnv = qEnvironmentVariable("ORBEL_PATHMAP").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& entry : fromEnv) {
        const int eq = entry.indexOf(QLatin1Char('='));
        if (eq > 0)
            maps.append({ normalisePrefix(entry.left(eq)), entry.mid(eq + 1) });
    }
    // The built-in roots come last, so an override or an environment entry for the same prefix
    // wins.
    maps.append({ QStringLiteral("C:/Orbel"), root });
    maps.append({ QStringLiteral("D:/Orbel"), root + QStringLiteral("/D") });
    maps.append({ QStringLiteral("C:/Version.txt"), root + QStringLiteral("/Version.txt") });
    return maps;
}

bool isDrivePath(const QString& p)
{
    // An ASCII letter and a colon, then either nothing or a slash: "C:" and "C:/x" pass, "C:x" and
    // "1:/x" do not.
    return p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter() && p.at(0).unicode() < 128
           && (p.size() == 2 || p.at(2) == QLatin1Char('/'));
}

} // namespace

namespace WinPath {

QString toNative(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));

    if (isDrivePath(p)) {
        for (const Mapping& m : currentMappings()) {
            // The boundary check keeps "C:/Orbel2" from matching "C:/Orbel"; with root "/opt/r",
            // "c:/orbel/a" becomes "/opt/r/a".
            if (p.startsWith(m.first, Qt::CaseInsensitive)
                && (p.size() == m.first.size() || p.at(m.first.size()) == QLatin1Char('/'))) {
                return m.second + p.mid(m.first.size());
            }
        }
        const QString root = Rootkeeper().GetRootDir();
        // "e:/data" becomes "<root>/drives/E/data"; "e:" alone becomes "<root>/drives/E".
        return root + QStringLiteral("/drives/") + p.at(0).toUpper() + p.mid(2);
    }

    // "\home\x" from joining an absolute native root keeps its leading "/";
    // collapse doubled separators that joining may have produced.
    while (p.contains(QStringLiteral("//")))
        p.replace(QStringLiteral("//"), QStringLiteral("/"));
    return p;
}

void setMapping(const QString& windowsPrefix, const QString& nativeFolder)
{
    QMutexLocker lock(&g_lock);
    const QString key = normalisePrefix(windowsPrefix);
    for (Mapping& m : g_overrides) {
        if (m.first.compare(key, Qt::CaseInsensitive) == 0) {
            m.second = nativeFolder;
            return;
        }
    }
    // A new prefix goes in front, so it is tried before older overrides; a known prefix keeps its
    // place and only its folder changes.
    g_overrides.prepend({ key, nativeFolder });
}

void clearMappings()
{
    QMutexLocker lock(&g_lock);
    g_overrides.clear();
}

} // namespace WinPath
