#ifndef FOLDERLOOKUP_H
#define FOLDERLOOKUP_H

#include <QByteArray>
#include <QHash>
#include <mutex>
#include <QSharedPointer>
#include <QString>

// Answers the merge's many questions about one device storage ("is this
// package's folder there", "which version folder holds this language")
// with one listing of the folder that holds the packages instead of one
// file-system call per question. Every answer equals the one QFileInfo and
// QDir give; where the listing cannot tell (a name a file system might
// match in another case or spelling, a link, an unreadable folder) the
// file system is asked. One lookup serves one merge: it does not see
// later changes. Safe to use from several threads at once.
class FolderLookup
{
public:
    FolderLookup();
    ~FolderLookup();
    FolderLookup(const FolderLookup&) = delete;
    FolderLookup& operator=(const FolderLookup&) = delete;

    // QFileInfo(base + '/' + below).isDir(); below holds one or more
    // names, the first of which is looked up in base's listing.
    bool isDir(const QString& base, const QString& below);

    // DeviceFolders::greatestVersionFolder(folder, iniSuffix), reading the
    // folder once without sorting it. A folder whose parent was listed is
    // opened from the parent's kept handle.
    QString greatestVersionFolder(const QString& folder, const QString& iniSuffix);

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
        Listing() = default;
        ~Listing();
        Listing(const Listing&) = delete;
        Listing& operator=(const Listing&) = delete;

        State state = Unreadable;
        QHash<QByteArray, Slot> byLowerName; // ASCII names, lower-cased
        bool otherNames = false;             // a name beyond ASCII
        int handle = -1;                     // the listed folder, kept open
    };

    // A listing is made once and never changes afterwards, so the
    // reference stays valid and may be read without the lock.
    const Listing& listing(const QString& folder);

    std::mutex m_mutex;
    QHash<QString, QSharedPointer<const Listing>> m_listings;
};

#endif
