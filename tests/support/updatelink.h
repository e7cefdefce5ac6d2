#ifndef UPDATELINK_H
#define UPDATELINK_H

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// "<install root>/Update" as a symbolic link of one kind, to a place made
// for it in a temporary folder of its own (removed with this object).
class UpdateLink
{
public:
    enum Kind {
        OwnFolder,           // the user's link to the user's owner-only folder
        FolderOthersWrite,   // ... to a folder everybody can write
        FolderGroupWrites,   // ... to a folder its group can write
        LinkOfAnotherUser,   // another user's link to the user's folder
        FolderOfAnotherUser, // the user's link to another user's folder
        NotAFolder,          // the user's link to a file
        Nowhere,             // the user's link to nothing
        FolderAsMkdirMakes,  // ... to a folder made as mkdir makes one (0775)
        FolderLikeHome,      // ... to a folder all may read, none but the user write (0755)
        ChainOfOwnLinks,     // ... to another link of the user's to an owner-only folder
        ChainThroughAnotherUsersLink, // ... to another user's link to the user's owner-only folder
        // The user's link to the user's owner-only folder inside a folder
        // (way()) that is:
        InGroupFolder,         // a group's shared folder (2775)
        InFolderOthersWrite,   // writable by everybody (0777)
        InStickyFolder,        // writable by everybody, sticky (1777, as /tmp)
        InFolderOfAnotherUser, // another user's (0755)
        InStickyFolderOfAnotherUser, // another user's, sticky (1777)
        // The user's link to /proc/self/cwd: the folder each process works in.
        ToProcessFolder,
        // The user's links: in a loop; in a chain of 40 (as many as the
        // kernel follows) or 41 links, Update's own counted.
        LinkLoop,
        ChainOf40Links,
        ChainOf41Links
    };

    // Makes the link at updatePath.
    UpdateLink(Kind kind, const QString& updatePath);

    // Empty when the link is there as asked, else why not (only root can
    // give a file to another user).
    QString failure() const { return m_failure; }
    // The folder (or file) the link leads to at last.
    QString target() const { return m_target; }
    // The folder the target lies in.
    QString way() const;
    // What lies where it points (names below a folder; the file's content).
    QStringList entries() const;

private:
    QTemporaryDir m_room;
    QString m_target;
    QString m_failure;
};

#endif
