#ifndef SETTINGSFILEMODES_H
#define SETTINGSFILEMODES_H

#include "installroottrust.h"
#include "rxcommonexport.h"

#include <QString>

#include <functional>

#include <sys/stat.h>

// The modes of settings.dat and of the files SQLite keeps beside it
// (its "-journal", "-wal" and "-shm"), once InstallRootTrust has judged
// them all usable. A file with another name too (a hard link) is left as it
// is. settings.dat holds the sign-in token, the user's name, e-mail and
// serial number: each of these files of the user's that others can read is
// made owner-only. A side file the user cannot write beside a
// store the user can (SQLite makes its side files with the store's mode,
// so a run while the store was read-only leaves them so) would open the
// store read-only for good (SQLite gives an empty log the store's mode as
// it opens it, but never the index, which is not empty): it is made
// owner-only and writable again, as SQLite makes it for a writable store,
// while no connection of the user's own holds the store (then the next
// connection is the first on the index, not a writer joining live ones);
// another user's lock or descriptor holds nothing off. Others' read is
// taken away whether or not one holds it: that changes only who may open
// the files later, nothing a connection has open, and a descriptor another
// user opened before still reads the file, so the store is then owed a
// move to a fresh file (moveRecord()), recorded before any mode changes:
// where the record cannot be made, no mode changes, and the log says why.
// Each change is logged; one a file system cannot hold (FAT) leaves the
// file as its mount shows it, is logged once a process, and owes no move.
namespace SettingsFileModes {

// store: settings.dat's path; storeFd: it, opened as a path only (O_PATH).
// change: InstallRootTrust's mode seam, or empty for the system's.
RXCOMMON_TEST_SEAM void keep(const QString& store, int storeFd, const InstallRootTrust::ModeChange& change);

// The record beside the store, "settings.dat-move", that it is owed a move
// to a fresh file: keep() makes it where a file of the store's could be
// read by other users, before any mode changes (and changes none where it
// cannot be made); the move removes it.
RXCOMMON_EXPORT QString moveRecord(const QString& store);
// Why a file of the store's could still be read by other users at keep()'s
// last look at it in this process, its move not recorded; empty when none
// was (or the mount decides who reads there). Nothing is written to the
// store then.
RXCOMMON_EXPORT QString unrecordedMove(const QString& store);
// Whether st is such a record: a regular file of the user's with one name.
RXCOMMON_EXPORT bool isMoveRecord(const struct stat& st);
// Whether the mount decides who may read the file at path (FAT, exFAT): a
// change of mode there did not take, or a file made owner-only there did
// not come out so, as this process has seen on that device and file
// system. Nothing there is owed a move.
RXCOMMON_EXPORT bool mountDecides(const QString& path);
// Which process of the user's own (this one first, then the one found
// last) has a connection to the store, as the log says it ("process N has
// <file> open"); empty when none. *writes: one that can write it (it has
// the store open for writing), else one that can only read it (but for a
// connection of this library that keeps the move's record open while the
// move waits, which follows the move), or a process whose descriptors
// cannot be read (not dumpable) holding a lock on one of the store's files,
// as every SQLite connection in WAL mode keeps one on the index for its
// life. The first process found with either tells (a process with both,
// that it writes). It reads the descriptors of each of the user's
// processes in /proc; a process outside this /proc is not seen. For the
// move alone.
RXCOMMON_EXPORT QString ownOpening(const QString& store, bool* writes);

// Says text as a warning, once a process: what would come again at every
// opening (a store on FAT, one a connection holds, a move that waits).
RXCOMMON_EXPORT void sayOnce(const QString& text);

// The calls that change what lies on disk for the store's record, its modes
// and its move, each announced before it is made (fileCall()), so a test can
// see their order, fail one, or kill the process between any two.
enum class FileCall {
    Create,     // a new file: the record, the fresh copy or its log
    Write,      // a chunk of a copy
    Sync,       // a file's fsync
    SyncFolder, // the folder's fsync
    Mode,       // a change of mode
    Rename,     // the fresh copy over the store
    Remove,     // a file removed
    Recover,    // SQLite opens the fresh copy and makes it whole
};
// Test seam: sees each call first (its file's path); 0 lets it be made,
// else an errno value that the call fails with instead.
using FileCallHook = std::function<int(FileCall call, const QString& path)>;
RXCOMMON_TEST_SEAM void setFileCallHook(const FileCallHook& hook);
// 0 when the call may be made, else the errno value it fails with (errno
// set to it).
RXCOMMON_EXPORT int fileCall(FileCall call, const QString& path);

// Test seam: the processes (by number as this /proc shows them) that the
// look for the user's connections may see; one it rejects is missed, as a
// process of another pid namespace is (empty function: all).
using ProcessFilter = std::function<bool(qint64 pid)>;
RXCOMMON_TEST_SEAM void setProcessFilter(const ProcessFilter& filter);

// Test seam: the folder whose "locks" and "mountinfo" are read in place of
// /proc/locks and /proc/self/mountinfo (empty restores them).
RXCOMMON_TEST_SEAM void setKernelLists(const QString& folder);
// Test seam: called with each file's path once keep() has it open, before
// it looks at it (empty function: none).
using OpenedHook = std::function<void(const QString& path)>;
RXCOMMON_TEST_SEAM void setOpenedHook(const OpenedHook& hook);

} // namespace SettingsFileModes

#endif
