#ifndef FOLDERLOOKUP_H
#define FOLDERLOOKUP_H

#include <QByteArray>
#include <QHash>
#include <QString>

// Answers the merge's many questions about one device storage ("is this
// package's folder there", "which version folder holds this language")
// with one listing of the folder that holds the packages instead of one
// file-system call per question. Every answer equals the one QFileInfo and
// QDir give; where the listing cannot tell (a name a file system might
// match in another case or spelling, a link, an unreadable folder) the
// file system is asked. One lookup serves one merge: it does not see
// later changes.
class FolderLookup
{
public:
    // QFileInfo(base + '/' + below).isDir(); below holds one or more
    // names, the first of which is looked up in base's listing.
    bool isDir(const QString& base, const QString& below);

    // DeviceFolders::greatestVersionFolder(folder, iniSuffix), reading the
    // folder once without sorting it.
    static QString greatestVersionFolder(const QString& folder, const QString& iniSuffix);

private:
    struct Slot
    {
        QByteArray name;        // as listed
        unsigned char type = 0; // d_type of the listing
        bool shared = false;    // another name differs from it only in case
    };
    struct Listing
    {
        enum State { Listed, Missing, Unreadable };
        State state = Unreadable;
        QHash<QByteArray, Slot> byLowerName; // ASCII names, lower-cased
        bool otherNames = false;             // a name beyond ASCII
    };

    const Listing& listing(const QString& folder);

    QHash<QString, Listing> m_listings;
};

#endif
