#ifndef INSTALLROOTTRUST_H
#define INSTALLROOTTRUST_H

#include "rxcommonexport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>

#include <sys/types.h>

// Whether the suite may use the install root (Rootkeeper's), the folders it
// keeps there and settings.dat: the one judgement both deliverables go
// through before they open or make anything there.
//
// The programs make files there by name, so the root must be the user's
// (or root's) and no other user may write it, sticky or not. Every folder
// on the way to it belongs to the user or root, and no other user may write
// it unless it is sticky (as ssh's StrictModes judges one); links on the
// way are followed through links of the user's or root's only, none of
// /proc. Who may write is read from the mode and the access list; group
// write is trusted only for the user's own private group. A refused root is
// not used at all: nothing is made, read or written there.
//
// Every answer that refuses says why in the interface language, naming the
// folder or file.
class RXCOMMON_EXPORT InstallRootTrust
{
    Q_DECLARE_TR_FUNCTIONS(InstallRootTrust)

public:
    static constexpr const char* SettingsFileName = "settings.dat";

    // The root, made owner-only (with any missing folder above it) when it
    // is not there yet and the way to it is trusted. An existing root is
    // used as it is: its mode is never changed.
    static bool ensureRoot(QString* error = nullptr);

    // The root as ensureRoot() judges it, then the folder "<root>/<name>"
    // (the suite's "Update"): made owner-only when missing; an existing one
    // no other user can write is used as it is, one another user could write
    // is made owner-only, and refused where its mode does not change (FAT).
    // A symbolic link there (the user's, to move the folder elsewhere) is
    // followed, through links of the user's (or root's) only, to a folder
    // the user owns that no other user can write; that folder's mode is
    // never changed.
    static bool ensureFolder(const QString& name, QString* error = nullptr);

    // The root as ensureRoot() judges it (made when missing only if it is
    // the default one: one $ORBEL_ROOT names must be there), then
    // settings.dat in it, made owner-only when
    // missing, opened without following a link and judged on what was
    // opened: a regular file of the user's (or root's), with no other name
    // (a hard link), that no other user can write. SQLite opens the files
    // beside it by name (its "-journal", "-wal" and "-shm"): each one there
    // is judged the same way. The root
    // being trusted, no other user can put another file under any of these
    // names afterwards. Those of the user's that others can read are made
    // owner-only, and a side file the user cannot write beside a store the
    // user can is made writable again while no connection holds the store
    // (settingsfilemodes.h). Returns a descriptor opened as a path only (O_PATH),
    // the caller's to close: closing it drops none of this process's locks
    // on the file. -1 when refused or not opened, with *error saying why.
    static int openSettingsFile(QString* path, QString* error);
    // The same, for a caller that only asks whether it may be used before
    // it signs in; the root, default or named, is made as ensureRoot()
    // makes it, so both deliverables' sign-ins treat a missing root alike.
    static bool ensureSettingsFile(QString* error = nullptr);

    // Whether a file at path (native) may be read: one outside the install
    // root may; one in it (links on the way to either resolved) only while
    // the root is trusted, judged as ensureRoot() judges it (nothing is
    // made).
    static bool mayRead(const QString& path, QString* error = nullptr);

    // Whether gid is uid's own private group: the user's primary group,
    // bearing the user's name (a user private group, known without listing
    // every user, which a directory service may not do), listing no other
    // member, and no other user's primary group as far as the system lists
    // users.
    static bool isPrivateGroup(quint32 uid, quint32 gid);
    // What the account database tells of gid for uid: Private as
    // isPrivateGroup(); Shared when another user is in it (a member, a user
    // listed with it as primary group, or the user whose name it bears when
    // it is that user's primary group) or uid is not; Unsure when uid
    // is in it and no other user is known to be, but the database cannot
    // tell that none is (a group not named after the user, whose other
    // users a directory service need not list; a group or user it does not
    // know).
    enum class GroupStanding { Private, Shared, Unsure };
    static GroupStanding standingOfGroup(quint32 uid, quint32 gid);

    // What the account database says of a group: false when it does not
    // know gid; else the ids of the users it lists as members and of the
    // users whose primary group it is (a member name that names no user
    // counts as another user's, NoUser; NoUser among the users whose
    // primary group it is: users the database may not show).
    using GroupLookup = std::function<bool(quint32 gid, QVector<quint32>* members, QVector<quint32>* primaryOf)>;
    static constexpr quint32 NoUser = 0xffffffffu;
    // Test seam: replaces the account database (empty function restores it).
    RXCOMMON_TEST_SEAM static void setGroupLookup(const GroupLookup& lookup);

    // The account database as getgrgid, getpwnam, getpwuid and getpwent
    // answer, for isPrivateGroup() when no GroupLookup replaces it.
    struct AccountDatabase
    {
        // A group's name and the names it lists as members.
        std::function<bool(quint32 gid, QByteArray* name, QList<QByteArray>* members)> group;
        std::function<bool(const QByteArray& name, quint32* uid)> userNamed;
        // A user's name and primary group.
        std::function<bool(quint32 uid, QByteArray* name, quint32* gid)> user;
        // Every user the database lists, with its primary group.
        std::function<void(const std::function<void(quint32 uid, quint32 gid)>& each)> listUsers;
    };
    // Test seam: replaces the system's account database (a default one
    // restores it).
    RXCOMMON_TEST_SEAM static void setAccountDatabase(const AccountDatabase& database);

    // Changes an open folder's mode, as fchmod does (0 or -1 with errno),
    // or that of settings.dat or a file beside it, opened as a path only.
    using ModeChange = std::function<int(int fd, mode_t mode)>;
    // Test seam: replaces fchmod (empty function restores it), to act as
    // FAT does, where a mode cannot change.
    RXCOMMON_TEST_SEAM static void setModeChange(const ModeChange& change);
};

#endif
