#ifndef STALETEMPORARIES_H
#define STALETEMPORARIES_H

#include <QString>
#include <QStringList>

// The temporary files and folders of ours that a killed program leaves
// behind (".tavro-download-*" and the old web service's ".oldweb-*.part"
// in "Update", ".tavro-install-*" and
// ".tavro-unzip-*" beside a device folder's contents). A live transfer or
// installation writes to its own all the time, so only entries untouched
// for longer than maxAgeSeconds are taken as stale and removed.
class StaleTemporaries
{
public:
    static const int DefaultMaxAgeSeconds = 3600;

    // Removes the stale entries directly in folder whose names match one of
    // the patterns (wildcards); links are never followed. Returns the
    // removed paths.
    static QStringList sweep(const QString& folder, const QStringList& patterns,
                             int maxAgeSeconds = DefaultMaxAgeSeconds);

    static QStringList updateFolderPatterns()
    {
        return { QStringLiteral(".tavro-download-*"), QStringLiteral(".oldweb-*.part") };
    }
    static QStringList installPatterns()
    {
        return { QStringLiteral(".tavro-install-*"), QStringLiteral(".tavro-unzip-*") };
    }
};

#endif
