#ifndef STALETEMPORARIES_H
#define STALETEMPORARIES_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// The temporary files and folders of ours that a killed program leaves
// behind (".tavro-download-*" and the old web service's ".oldweb-*.part"
// in "Update", ".tavro-install-*", ".tavro-unzip-*" and ".tavro-copy-*"
// beside a device folder's contents). Whoever uses one holds its lock (TemporaryLock) for
// as long as it does, so an entry whose lock can be taken is stale,
// however young it is, and one whose lock is held stays, however old.
//
// Only what is provably ours goes: a name of the exact shape the program
// makes (the "*" of a pattern is the six ASCII letters or digits mkstemp and
// QTemporaryFile put there), and a regular file, never a link. A folder is
// ours only where the stamp made beside it as it was made names it
// (stagingStamp()); an empty one of that shape, which a kill before its
// stamp leaves, goes too, as it holds nothing, and so does an empty stamp
// once its folder is gone. A user's file or folder of a like name stays.
class StaleTemporaries
{
public:
    // Removes the stale entries directly in folder whose names have the
    // shape of one of the patterns. Returns the removed paths.
    static QStringList sweep(const QString& folder, const QStringList& patterns);

    static QStringList updateFolderPatterns()
    {
        return { QStringLiteral(".tavro-download-*"), QStringLiteral(".oldweb-*.part") };
    }
    static QStringList installPatterns()
    {
        return { QStringLiteral(".tavro-install-*"), QStringLiteral(".tavro-unzip-*"), QStringLiteral(".tavro-copy-*") };
    }

    // Whether name has the exact shape of pattern.
    static bool hasShape(const QString& name, const QString& pattern);

    // The stamp that says the staging folder at folderPath is ours: a file
    // beside it, named after it, holding stampText(). Made right after the
    // folder, removed right after it.
    static QString stagingStamp(const QString& folderPath);
    static QByteArray stampText();
    // Makes the stamp of the staging folder at folderPath; false with errno
    // set when it cannot.
    static bool makeStagingStamp(const QString& folderPath);
};

#endif
