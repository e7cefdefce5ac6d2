#ifndef QRXSETTINGSMOVE_P_H
#define QRXSETTINGSMOVE_P_H

#include "rxexport.h"

#include <QString>

// The move of settings.dat to a fresh file (a new inode, owner-only from
// the moment it exists), owed once a file of the store's was found readable
// by other users (SettingsFileModes::moveRecord()): a descriptor another
// user opened then keeps reading the file it opened, whatever its mode now,
// and the move leaves that file behind before anything more is written.
namespace QRXSettingsMove {

enum class Outcome {
    NotOwed,  // no move owed, or none that would help (the mount decides who reads): nothing to hold
    Moved,    // the store is a fresh file now
    Deferred, // owed still, and a connection of the user's holds the store: said, tried again at the next opening
    Blocked,  // owed still, and the move could not be made (why): the store opens for reading only
    Busy,     // another opening moves it now, past waitMs
};

// Moves the store when a move is owed and no connection of the user's own
// holds it. *gate: a descriptor the caller holds until SQLite has opened
// the store, then closes (-1: none): while a move is owed and not made,
// every opening that finds the record holds it, so none takes the old file
// while it moves. An opening that holds none (no record was there, or the
// store moved, by this opening or one it waited for) asks movedSince()
// once SQLite has the store open. waitMs: how long to wait for a move
// another opening makes; an opening that waited for a mover that ended
// without moving (killed, or its move failed) takes the move over. *why:
// Blocked, what stopped the move.
RXWIDGETS_TEST_EXPORT Outcome ifOwed(const QString& store, int waitMs, int* gate, QString* why = nullptr);

// What a live connection finds when it looks whether its file is still
// the store (following()).
enum class Follow {
    Same,  // the name still leads to the connection's file, and no move is under way
    Moved, // the name leads to another file (or none): the connection opens again
    Busy,  // a move is under way past waitMs
};

// Of a connection, before each write: where a move is owed, the record
// held shared (waiting up to waitMs while an opening holds it alone) until
// the write is done, so no move copies the store while the write goes in.
class RXWIDGETS_TEST_EXPORT WriteHold
{
public:
    WriteHold() = default;
    ~WriteHold() { release(); }
    WriteHold(const WriteHold&) = delete;
    WriteHold& operator=(const WriteHold&) = delete;
    // Same when the store under the name is still the connection's file
    // (device, inode), the record held where there is one; Moved when it is
    // not (nothing held: the connection opens again); Busy past waitMs.
    Follow take(const QByteArray& store, const QByteArray& record, quint64 device, quint64 inode, int waitMs);
    // Whether a record was there, and is held.
    bool held() const { return m_fd >= 0 || m_lost >= 0; }
    void release();
    // Test seam: each hold is let go at once, as NFS's emulation of flock
    // lets a process's go at any close of the record in the process; held()
    // still says a record was there.
    static void setLetGoAtOnce(bool letGo);

private:
    int m_fd = -1;
    int m_lost = -1; // a descriptor whose hold the seam let go
};

// Of a connection, after each write it commits and before each read: waits
// (up to waitMs, as an opening does) while an opening holds the record of a
// move alone, then looks whether the store under the name is still the file
// (device, inode) the connection has. A move made where this connection
// was not seen (a process of another pid namespace, another machine) thus
// leaves no write of it in the old file only: the write is made again in
// the store. store, record: native paths.
RXWIDGETS_TEST_EXPORT Follow following(const QByteArray& store, const QByteArray& record, quint64 device, quint64 inode,
                                       int waitMs);

// For an opening that holds no gate, once SQLite has the store open: true
// when a move may have begun or ended since the store was judged (device,
// inode: the file judged, 0 not known): a record of the program's is there
// now, or the name leads to another file. The opening then opens again.
// Otherwise the store was open in this process before any move could look
// for connections of the user's, and one that starts finds it.
bool movedSince(const QString& store, quint64 device, quint64 inode);

// The steps of a move, in order, as the test seam sees them.
enum Step {
    Gated = 1,        // the record locked, no connection of the user's holds the store
    LeftoversGone,    // a killed move's fresh file removed
    FreshMade,        // the fresh file made, empty, owner-only
    Copied,           // the store and its log or journal copied beside it
    Recovered,        // SQLite made the copy whole on its own (no log, no journal)
    Synced,           // the copy on disk
    Renamed,          // the copy under the store's name
    OldSidesGone,     // the old log, index and journal removed
    RecordGone,       // the move done
    // Of an opening, not of a move:
    StoreOpening = 100, // about to have SQLite open the store (the gate held, if any)
    StoreOpened,        // SQLite has the store open, the gate not yet let go
    WaitingForAMove,    // about to wait while another opening holds the record alone
    // Of a connection:
    WriteCommitted = 200, // a write committed, not yet looked whether the store moved
    WaitingToWrite,       // about to wait while an opening holds the record alone
    WriteReady,           // about to write, the record held where there is one
    WriteBeginning,       // a write where a move is owed, about to wait for SQLite's write lock, holding nothing
};

// Test seam: called with each step as it is done (null: none).
using StepHook = void (*)(int step);
RXWIDGETS_TEST_EXPORT void setStepHook(StepHook hook);
// Passes an opening's step to the hook.
void reached(Step step);

} // namespace QRXSettingsMove

#endif
