#ifndef STALETEMPORARIES_H
#define STALETEMPORARIES_H

#include <QString>
#include <QStringList>

// The temporary files and folders of ours that a killed program leaves
// behind (".tavro-download-*" and the old web service's ".oldweb-*.part"
// in "Update", ".tavro-install-*" and ".tavro-unzip-*" beside a device
// folder's contents). Whoever uses one holds its lock (TemporaryLock) for
// as long as it does, so an entry whose lock can be taken is stale,
// however young it is, and one whose lock is held stays, however old.
class StaleTemporaries
{
public:
    // Removes the stale entries directly in folder whose names match one of
    // the patterns (wildcards); links are never followed (a link of such a
    // name is never in use: it goes itself). Returns the removed paths.
    static QStringList sweep(const QString& folder, const QStringList& patterns);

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
