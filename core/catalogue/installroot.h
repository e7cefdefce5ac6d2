#ifndef INSTALLROOT_H
#define INSTALLROOT_H

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Paths below the install root (Rootkeeper): the "Update" folder with the
// downloaded packages and the three XML lists. The root is asked for each
// time, never cached. Every path comes back native (through WinPath).
class InstallRoot
{
public:
    // Rootkeeper's root: absolute, no trailing separator.
    static QString root();

    // The root's last folder name: what device kind 1 uses in place of
    // "the install root without its drive".
    static QString rootFolderName();

    // <root>/Update, and a file in it.
    static QString updateFolder();
    static QString updateFile(const QString& fileName);

    static QString profilePath();      // Update/UpdateProfile.xml
    static QString setupListPath();    // Update/Setup.xml
    static QString waitSetupListPath();// Update/WaitSetup.xml

    // The old web service's replies, kept in "Update".
    static constexpr const char* SerialReplyFile = "sn.xml";
    static constexpr const char* DiagReplyFile = "diagnosticlist.xml";
    static constexpr const char* PublicReplyFile = "publicsoftlist.xml";

    // The names the program's own files take in "Update": the lists and the
    // replies themselves.
    static QStringList ownFileNames();
    // Wildcards for every own file there: those names, a list's lock, what
    // an atomic write leaves beside one when it is killed ("<name>.XXXXXX")
    // and an unreadable list kept aside ("<name>.unreadable-*"), and every
    // hidden name (the download, keeping and install temporaries).
    static QStringList ownFilePatterns();
    // Whether a file of this name would be one of them in a folder that
    // compares names as FAT and exFAT do: in any case, trailing dots and
    // spaces dropped.
    static bool isOwnFileName(const QString& name);
    // The name as such a folder compares it.
    static QString foldedName(const QString& name);

    // Creates the Update folder (and missing parents) owner-only; an existing
    // one loses group and other access. A symbolic link there (the user's,
    // to move the folder elsewhere) is followed, through links of the user's
    // (or root's) only, to a folder the user owns that no other user can
    // write, by mode or access list: group write only for the user's own
    // private group. That folder is used as it is; its mode is never
    // changed. Every folder on the way to Update, linked or not, belongs to
    // the user or root and no other user can write it unless it is sticky
    // (as ssh's StrictModes judges them); no link of /proc is followed.
    // False when the folder cannot be made, or is refused (nothing is
    // made or written there), with the reason in *error, in the interface
    // language.
    static bool ensureUpdateFolder(QString* error = nullptr);

    // Whether gid is uid's own private group: the user's primary group,
    // no other user's primary group, and listing no other member.
    static bool isPrivateGroup(quint32 uid, quint32 gid);

    // What the account database says of a group: false when it does not
    // know gid; else the ids of the users it lists as members and of the
    // users whose primary group it is (a member name that names no user
    // counts as another user's, NoUser).
    using GroupLookup = std::function<bool(quint32 gid, QVector<quint32>* members, QVector<quint32>* primaryOf)>;
    static constexpr quint32 NoUser = 0xffffffffu;
    // Test seam: replaces the account database (empty function restores it).
    static void setGroupLookup(const GroupLookup& lookup);
};

#endif
