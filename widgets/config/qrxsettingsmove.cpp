#include "qrxsettingsmove_p.h"

#include "settingsfilemodes.h"

#include <QAtomicPointer>
#include <QDebug>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The move, in this order, each step once the one before it is done:
//
//  1. The record ("settings.dat-move") locked exclusively (flock, through a
//     descriptor that writes, as NFS's byte-range emulation needs), and no
//     process of the user's own has the store or a file beside it open (a
//     process whose descriptors cannot be read counts where it holds a lock
//     on one of them). Every opening that finds the record and does not see
//     the store moved holds it from before SQLite opens the store until it
//     has, so none takes the old file during the move. An opening that
//     finds none, or that moved the store or waited for the opening that
//     did, holds nothing, and asks once SQLite has the store open whether a
//     record is there now or the name leads to another file (movedSince());
//     if so it opens again (twice at most). A connection the move cannot
//     see (another pid namespace, another machine) looks after each write
//     it commits and before each read (following()): it waits while the
//     record is held alone, then makes its write again, or reads, in the
//     store under the name. Another user cannot open the record
//     (owner-only), so cannot hold a move off. Where the mount decides who
//     reads (FAT, exFAT), the record goes and nothing moves.
//  2. A killed move's fresh files removed.
//  3. The fresh file made ("settings.dat-fresh", owner-only from the
//     moment it exists; where it does not come out so, the mount decides,
//     as in step 1), and the log, the store and its journal copied beside
//     it as they are, the log first: a checkpoint that runs meanwhile
//     writes into the store only pages the copied log holds. Where a file
//     changed while it was copied (size, times or header: a connection the
//     move did not see wrote it), the copy is made again, three times at
//     most. No lock on the old files is taken, so another user's lock there
//     holds nothing off.
//  4. SQLite opens the copy in exclusive locking mode (so it makes no
//     index, which a full disk could not back): it rolls the log in (or a
//     hot journal back) as it would the store's, and leaves the log
//     (journal_mode=DELETE), so the copy stands alone: the store's values
//     and stamps, page for page as the store and its log hold them.
//  5. The copy given the store's owner bits as the modes' keeper left them
//     (0400 for a store the user made read-only), synced, then renamed over
//     the store, the folder synced.
//  6. The old log, its index and the old journal removed, the folder synced.
//  7. The record removed.
//
// A kill leaves the old store or the new one under the name, never
// neither: the rename is the one change of the name. Before it the old
// store is untouched and its log beside it; the fresh files are a killed
// move's, removed at step 2 of the next one, which the record still asks
// for. After it and before step 6 the old log lies beside the new store:
// SQLite rolls it in at the next opening, and since the copy is the store
// with that very log rolled in, page for page, rolling it in again changes
// no value (the first page takes the log's header again: its journal-mode
// bytes and change counter); the record still asks for a move, which
// removes it before anything is written. After step 6 only the record
// remains, and the next move finds nothing to hold it and ends at once. A
// sync that fails ends the move there, the record kept.
//
// Between steps 5 and 6 a program that is not this library (it neither
// looks for the record nor moves first) could read the new store through
// the old log and index, and so mix old and new pages, only where another
// user holds a read lock on the old index's byte 128 (else SQLite rebuilds
// an index no connection holds) and the index's header is stale. This
// library's openings move again first.

namespace {

QAtomicPointer<void> g_stepHook(nullptr);
QAtomicInt g_letGoAtOnce(0);

void done(QRXSettingsMove::Step step)
{
    auto hook = reinterpret_cast<QRXSettingsMove::StepHook>(g_stepHook.loadAcquire());
    if (hook)
        hook(int(step));
}

using SettingsFileModes::FileCall;
using SettingsFileModes::fileCall;
using SettingsFileModes::sayOnce;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString failed(const QString& path)
{
    return QStringLiteral("%1: %2").arg(path, errorText(errno));
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// A file the store's move may remove: a regular file with one name, of the
// user's (a fresh file of ours), or for the store's own log, index and
// journal, of the user's or root's (as the install root's judgement lets
// them be). True when it is not there afterwards.
bool removeFile(const QString& path, bool rootsToo)
{
    const QByteArray name = native(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT;
    const bool owner = st.st_uid == ::geteuid() || (rootsToo && st.st_uid == 0);
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || !owner)
        return false;
    if (fileCall(FileCall::Remove, path) != 0)
        return false;
    return ::unlink(name.constData()) == 0 || errno == ENOENT;
}

// Empty when the folder of path is synced, else why not.
QString syncFolderOf(const QString& path)
{
    const QByteArray name = native(path);
    const int cut = name.lastIndexOf('/');
    const QString folder = cut > 0 ? QFile::decodeName(name.left(cut)) : QStringLiteral(".");
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failed(folder);
    const bool synced = fileCall(FileCall::SyncFolder, folder) == 0 && ::fsync(fd) == 0;
    const QString why = synced ? QString() : failed(folder);
    ::close(fd);
    return why;
}

// A new file, owner-only from the moment it exists; -1 with *why when it
// cannot be made.
int makeFile(const QString& path, QString* why)
{
    const int fd = fileCall(FileCall::Create, path) == 0
                       ? ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                       : -1;
    if (fd < 0)
        *why = failed(path);
    else
        ::fchmod(fd, 0600); // whatever the umask took away; the caller checks the mode
    return fd;
}

// Copies from, when it is there, into out (made by makeFile(), or made
// here as to). Empty when done, else why not.
QString copyFile(const QString& from, const QString& to, int out = -1)
{
    const int in = ::open(native(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return errno == ENOENT ? QString() : failed(from);
    QString why;
    const bool own = out < 0;
    if (own && (out = makeFile(to, &why)) < 0) {
        ::close(in);
        return why;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = failed(from);
            break;
        }
        if (n == 0)
            break;
        for (ssize_t written = 0; written < n && why.isEmpty();) {
            const ssize_t w = fileCall(FileCall::Write, to) == 0 ? ::write(out, buffer + written, size_t(n - written))
                                                                  : -1;
            if (w < 0 && errno != EINTR)
                why = failed(to);
            else if (w > 0)
                written += w;
        }
        if (!why.isEmpty())
            break;
    }
    ::close(in);
    if (own && ::close(out) != 0 && why.isEmpty())
        why = failed(to);
    return why;
}

const char* const SideSuffixes[] = { "-journal", "-wal", "-shm" };

// What tells that a file of the store changed: where it is, its size and
// times, and its first bytes (the store's header with its change counter,
// the log's with its salts).
QByteArray stateOf(const QString& path, int head)
{
    QByteArray state;
    struct stat st;
    if (::lstat(native(path).constData(), &st) != 0)
        return QByteArrayLiteral("none");
    state.append(reinterpret_cast<const char*>(&st.st_ino), sizeof st.st_ino);
    state.append(reinterpret_cast<const char*>(&st.st_size), sizeof st.st_size);
    state.append(reinterpret_cast<const char*>(&st.st_mtim), sizeof st.st_mtim);
    state.append(reinterpret_cast<const char*>(&st.st_ctim), sizeof st.st_ctim);
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        char bytes[136];
        const ssize_t n = ::pread(fd, bytes, size_t(qMin(head, int(sizeof bytes))), 0);
        if (n > 0)
            state.append(bytes, int(n));
        ::close(fd);
    }
    return state;
}

// The index's header counts the log's frames, and how many a checkpoint
// wrote into the store: in WAL mode neither a commit nor a checkpoint
// changes the store's own header.
QByteArray storeState(const QString& store)
{
    return stateOf(store + QLatin1String("-wal"), 32) + '|' + stateOf(store + QLatin1String("-shm"), 136) + '|'
           + stateOf(store, 100) + '|' + stateOf(store + QLatin1String("-journal"), 0);
}

// The copy made whole by SQLite on its own, and checked. Empty when done.
QString recover(const QString& fresh)
{
    const QString name = QStringLiteral("settings-move-") + QUuid::createUuid().toString();
    QString why;
    if (fileCall(FileCall::Recover, fresh) != 0)
        return failed(fresh);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(fresh);
        if (!db.open()) {
            why = db.lastError().text();
        } else {
            QSqlQuery q(db);
            // Before the first access: no shared-memory index is made, so a
            // full disk fails a statement here rather than a mapped page.
            if (!q.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")) || !q.next())
                why = q.lastError().text();
            else if (q.value(0).toString().compare(QLatin1String("exclusive"), Qt::CaseInsensitive) != 0)
                why = QStringLiteral("its copy kept the locking mode %1").arg(q.value(0).toString());
            q.finish();
            if (why.isEmpty() && (!q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) || !q.next()))
                why = q.lastError().text();
            else if (why.isEmpty() && q.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
                why = QStringLiteral("its copy kept the journal mode %1").arg(q.value(0).toString());
            q.finish();
            // The whole check, indexes against their tables too: the store is small.
            if (why.isEmpty() && (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next()))
                why = q.lastError().text();
            else if (why.isEmpty() && q.value(0).toString() != QLatin1String("ok"))
                why = QStringLiteral("its copy fails SQLite's check: %1").arg(q.value(0).toString());
            q.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    for (const char* suffix : SideSuffixes) {
        struct stat st;
        if (why.isEmpty() && ::lstat(native(fresh + QLatin1String(suffix)).constData(), &st) == 0)
            why = QStringLiteral("SQLite left %1%2 beside its copy").arg(fresh, QLatin1String(suffix));
    }
    if (!why.isEmpty())
        why = QStringLiteral("%1: %2").arg(fresh, why);
    return why;
}

QString freshOf(const QString& store)
{
    return store + QLatin1String("-fresh");
}

// A killed move's fresh file and what SQLite made beside it. Empty when
// none is left.
QString removeLeftovers(const QString& store)
{
    const QString fresh = freshOf(store);
    for (const QString& path : { fresh + QLatin1String("-journal"), fresh + QLatin1String("-wal"),
                                 fresh + QLatin1String("-shm"), fresh }) {
        if (!removeFile(path, false))
            return QStringLiteral("%1 is there, and is not a file of the user's that the move left").arg(path);
    }
    return QString();
}

QString modeText(mode_t mode)
{
    return QStringLiteral("0%1").arg(QString::number(mode & 07777, 8));
}

// What a move came to.
struct Moved
{
    QString why;       // empty when moved, else why not
    QString mountSays; // not moved: the mount decides who reads there, as this tells
    mode_t mode = 0;   // moved: the fresh file's mode
};

// How often the copy is made again when the store changed under it.
const int CopyTries = 3;

// Steps 2 to 6, the record locked and no connection of the user's holding
// the store.
Moved move(const QString& store)
{
    Moved moved;
    QString& why = moved.why;
    const QString fresh = freshOf(store);
    // The fresh file keeps the store's owner bits as the modes' keeper left
    // them (0400 for a store the user made read-only), never more.
    struct stat st;
    if (::lstat(native(store).constData(), &st) != 0) {
        why = failed(store);
        return moved;
    }
    const mode_t asked = st.st_mode & S_IRWXU;
    why = removeLeftovers(store);
    if (!why.isEmpty())
        return moved;
    done(QRXSettingsMove::LeftoversGone);

    const int made = makeFile(fresh, &why);
    if (made < 0)
        return moved;
    // Where a file made owner-only does not come out so, the mount decides
    // who reads there (FAT, exFAT), and a fresh file changes nothing.
    if (::fstat(made, &st) != 0 || (st.st_mode & 07777) != 0600) {
        moved.mountSays = QStringLiteral("a fresh file made owner-only there shows mode %1").arg(modeText(st.st_mode));
        ::close(made);
        removeLeftovers(store);
        return moved;
    }
    done(QRXSettingsMove::FreshMade);
    bool same = false;
    for (int attempt = 0; attempt < CopyTries && why.isEmpty() && !same; ++attempt) {
        const QByteArray before = storeState(store);
        if (attempt > 0) {
            for (const char* suffix : { "-wal", "-journal" }) {
                if (!removeFile(fresh + QLatin1String(suffix), false))
                    why = QStringLiteral("%1%2 cannot be removed").arg(fresh, QLatin1String(suffix));
            }
            if (why.isEmpty() && (::ftruncate(made, 0) != 0 || ::lseek(made, 0, SEEK_SET) != 0))
                why = failed(fresh);
        }
        if (why.isEmpty())
            why = copyFile(store + QLatin1String("-wal"), fresh + QLatin1String("-wal"));
        if (why.isEmpty())
            why = copyFile(store, fresh, made);
        if (why.isEmpty())
            why = copyFile(store + QLatin1String("-journal"), fresh + QLatin1String("-journal"));
        same = why.isEmpty() && storeState(store) == before;
    }
    if (::close(made) != 0 && why.isEmpty())
        why = failed(fresh);
    if (why.isEmpty() && !same) {
        // No connection of the user's was seen: what writes may be another
        // user's descriptor that writes (one opened while the store let
        // others write). Nothing goes into the files it shares; while it
        // keeps writing, the store stays read-only (it could as well write
        // anything into the store).
        why = QStringLiteral("%1 changed each time it was copied").arg(store);
    }
    if (!why.isEmpty()) {
        removeLeftovers(store);
        return moved;
    }
    done(QRXSettingsMove::Copied);

    why = recover(fresh);
    if (!why.isEmpty()) {
        removeLeftovers(store);
        return moved;
    }
    done(QRXSettingsMove::Recovered);

    const int sync = ::open(native(fresh).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (sync < 0 || (asked != 0600 && (fileCall(FileCall::Mode, fresh) != 0 || ::fchmod(sync, asked) != 0))
        || ::fstat(sync, &st) != 0)
        why = failed(fresh);
    else if ((st.st_mode & 07777) != asked)
        why = QStringLiteral("%1: its mode did not become %2").arg(fresh, modeText(asked));
    else if (fileCall(FileCall::Sync, fresh) != 0 || ::fsync(sync) != 0)
        why = failed(fresh);
    if (sync >= 0)
        ::close(sync);
    if (!why.isEmpty()) {
        removeLeftovers(store);
        return moved;
    }
    moved.mode = asked;
    done(QRXSettingsMove::Synced);

    if (fileCall(FileCall::Rename, store) != 0 || ::rename(native(fresh).constData(), native(store).constData()) != 0) {
        why = failed(store);
        removeLeftovers(store);
        return moved;
    }
    // The old log goes only once the rename is on disk: a power loss before
    // then may bring the old store back, which needs its log. Where the
    // folder cannot be synced, the move ends here, the record kept: the
    // next one copies the new store with the old log beside it again.
    why = syncFolderOf(store);
    if (!why.isEmpty())
        return moved;
    done(QRXSettingsMove::Renamed);

    for (const char* suffix : SideSuffixes) {
        const QString side = store + QLatin1String(suffix);
        if (!removeFile(side, true)) {
            why = QStringLiteral("%1 cannot be removed").arg(side);
            return moved;
        }
    }
    // The record goes only once they are gone for good: while it is there,
    // a move removes what a power loss brought back.
    why = syncFolderOf(store);
    if (!why.isEmpty())
        return moved;
    done(QRXSettingsMove::OldSidesGone);
    return moved;
}

// Takes the lock of kind (LOCK_SH, LOCK_EX) within waitMs: 0, or why not
// (EWOULDBLOCK: others held it past waitMs). The first pauses are short: a
// look holds the record shared for microseconds, an opening for as long
// as SQLite takes to open the store.
int takeWithin(int fd, int kind, int waitMs)
{
    for (qint64 waitedUs = 0;;) {
        if (::flock(fd, kind | LOCK_NB) == 0)
            return 0;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return errno;
        if (waitedUs >= qint64(waitMs) * 1000)
            return EWOULDBLOCK;
        const qint64 pause = qBound(qint64(50), waitedUs / 4, qint64(10000));
        QThread::usleep(ulong(pause));
        waitedUs += pause;
    }
}

// Waits up to waitMs for a shared hold on the record while another opening
// moves the store.
bool waitShared(int fd, int waitMs)
{
    const int took = takeWithin(fd, LOCK_SH, waitMs);
    return took != EWOULDBLOCK; // another error: no locks here (the file system has none), nothing to wait for
}

// The record alone, within waitMs: 0, or why not.
int takeAlone(int fd, int waitMs)
{
    return takeWithin(fd, LOCK_EX, waitMs);
}

bool gone(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_nlink == 0;
}

} // namespace

QRXSettingsMove::Outcome QRXSettingsMove::ifOwed(const QString& store, int waitMs, int* gate, QString* why)
{
    *gate = -1;
    if (why)
        why->clear();
    const QString record = SettingsFileModes::moveRecord(store);
    // Read and write: where flock is a byte-range lock underneath (NFS), an
    // exclusive one needs a descriptor that writes.
    const int fd = ::open(native(record).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    const int unopened = fd < 0 ? errno : 0;
    if (fd < 0 && unopened == ENOENT)
        return Outcome::NotOwed; // the normal path: one failed open
    const auto owed = [&](const QString& what) {
        return QStringLiteral("settings.dat: %1 could be read by other users, and a descriptor one of them opened "
                              "then still reads what is written to it: it moves to a fresh file at the next "
                              "opening that no connection of the user's holds; %2")
            .arg(store, what);
    };
    // A connection of the user's writes the old files anyway: the opening
    // goes on beside it.
    const auto deferred = [&](const QString& reason) {
        sayOnce(owed(QStringLiteral("not now: %1").arg(reason)));
        return Outcome::Deferred;
    };
    // Anything else: nothing is written into the old files, which a
    // descriptor of another user's may read.
    const auto blocked = [&](const QString& reason) {
        sayOnce(owed(QStringLiteral("until then the store opens for reading only, as the move could not be made: %1")
                         .arg(reason)));
        if (why)
            *why = reason;
        return Outcome::Blocked;
    };
    struct stat st;
    if (fd < 0 && unopened != ELOOP)
        return blocked(QStringLiteral("%1 cannot be opened (%2)").arg(record, errorText(unopened)));
    if (fd < 0 || ::fstat(fd, &st) != 0 || !SettingsFileModes::isMoveRecord(st)) {
        if (fd >= 0)
            ::close(fd);
        sayOnce(QStringLiteral("settings.dat: %1 is not a record of the program's (a regular file of the user's "
                               "with one name); the store does not move, and a descriptor another user opened "
                               "while the store could be read may still read it")
                    .arg(record));
        return Outcome::NotOwed;
    }

    // Where a connection of the user's that writes holds the store, the
    // opening goes on beside it, the record held shared: that connection
    // writes the old files anyway. Any other connection (one that can only
    // read, one whose descriptors cannot be read) holds the move off too,
    // but the opening only reads: nothing goes into the old files. Shared
    // from here: a lock changes kind in two steps, so a mover may come
    // between, and is waited for.
    const auto beside = [&](const QString& opener, bool writes) {
        const QString reason = QStringLiteral("a connection of the user's holds it: %1").arg(opener);
        if (!writes) {
            *gate = fd;
            return blocked(reason);
        }
        ::flock(fd, LOCK_UN);
        if (!waitShared(fd, waitMs)) {
            ::close(fd);
            return Outcome::Busy;
        }
        *gate = fd;
        return deferred(reason);
    };
    int refused = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    if (refused == EWOULDBLOCK) {
        // Another opening holds it: alone while it moves the store, shared
        // while it has SQLite open the store beside a connection of the
        // user's, or a connection's look or write, shared for a moment.
        done(WaitingForAMove);
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
            // No move under way. Beside a connection that writes, this
            // opening goes on at once, as the one holding it does.
            bool writes = false;
            const QString opener = SettingsFileModes::ownOpening(store, &writes);
            if (!opener.isEmpty() && writes && !gone(fd)) {
                *gate = fd;
                return deferred(QStringLiteral("a connection of the user's holds it: %1").arg(opener));
            }
            ::flock(fd, LOCK_UN);
        }
        // Else it takes the record alone once all let go, as a held store's
        // end is waited for: a move ended by then removed the record; one
        // that ended without moving (killed, or it failed) leaves it to this
        // opening.
        refused = takeAlone(fd, waitMs);
        if (refused == EWOULDBLOCK || gone(fd)) {
            ::close(fd);
            return refused == EWOULDBLOCK ? Outcome::Busy : Outcome::Moved;
        }
    }
    if (refused != 0) {
        // Without the lock an opening could take the old file meanwhile.
        ::close(fd);
        return blocked(QStringLiteral("%1 cannot be locked (%2)").arg(record, errorText(refused)));
    }
    // A move that ended just before this one took the lock removed it.
    if (gone(fd)) {
        ::close(fd);
        return Outcome::NotOwed;
    }
    // Where the mount decides who reads (a record left on FAT), a fresh file
    // would change nothing: the record goes. Its removal need not reach the
    // disk: a record a power loss brings back only asks again.
    const auto dropped = [&](const QString& reason) {
        if (fileCall(FileCall::Remove, record) == 0)
            ::unlink(native(record).constData());
        ::close(fd);
        sayOnce(QStringLiteral("settings.dat: %1 lies where its file system's mount decides who may read it (%2): "
                               "it does not move, and %3 goes")
                    .arg(store, reason, record));
        return Outcome::NotOwed;
    };
    if (SettingsFileModes::mountDecides(store))
        return dropped(QStringLiteral("a change of mode does not take there"));
    bool writes = false;
    const QString opener = SettingsFileModes::ownOpening(store, &writes);
    if (!opener.isEmpty())
        return beside(opener, writes);
    done(Gated);
    const Moved moved = move(store);
    if (!moved.mountSays.isEmpty())
        return dropped(moved.mountSays);
    if (!moved.why.isEmpty()) {
        *gate = fd;
        return blocked(moved.why);
    }
    if (fileCall(FileCall::Remove, record) == 0)
        ::unlink(native(record).constData());
    // Not looked at: the store has moved, and a record a power loss brings
    // back only asks for one more move, which finds nothing to do.
    syncFolderOf(store);
    done(RecordGone);
    ::close(fd);
    qWarning().noquote() << QStringLiteral("settings.dat: %1 moved to a fresh file, owner-only (%2), its values "
                                           "whole: a descriptor another user opened while the store could be read "
                                           "reads nothing written from now on")
                                .arg(store, modeText(moved.mode));
    return Outcome::Moved;
}

namespace {

// The record, opened to be held shared, where it is there and a record of
// ours; -1 else.
int openedRecord(const QByteArray& record)
{
    const int fd = ::open(record.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !SettingsFileModes::isMoveRecord(st))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Same while the name leads to the connection's file (device, inode; 0: it
// is not known), Moved where it leads to another or to none. A name that
// cannot be looked at otherwise tells nothing: Same.
QRXSettingsMove::Follow nameLeadsTo(const QByteArray& store, quint64 device, quint64 inode)
{
    struct stat st;
    if (inode == 0)
        return QRXSettingsMove::Follow::Same;
    if (::lstat(store.constData(), &st) != 0)
        return errno == ENOENT ? QRXSettingsMove::Follow::Moved : QRXSettingsMove::Follow::Same;
    return quint64(st.st_dev) == device && quint64(st.st_ino) == inode ? QRXSettingsMove::Follow::Same
                                                                         : QRXSettingsMove::Follow::Moved;
}

} // namespace

QRXSettingsMove::Follow QRXSettingsMove::following(const QByteArray& store, const QByteArray& record, quint64 device,
                                                   quint64 inode, int waitMs)
{
    const int fd = openedRecord(record);
    if (fd >= 0) {
        const bool waited = waitShared(fd, waitMs);
        ::close(fd);
        if (!waited)
            return Follow::Busy;
    }
    return nameLeadsTo(store, device, inode);
}

QRXSettingsMove::Follow QRXSettingsMove::WriteHold::take(const QByteArray& store, const QByteArray& record,
                                                         quint64 device, quint64 inode, int waitMs)
{
    release();
    const int fd = openedRecord(record);
    if (fd >= 0) {
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && (done(WaitingToWrite), !waitShared(fd, waitMs))) {
            ::close(fd);
            return Follow::Busy;
        }
        if (g_letGoAtOnce.loadAcquire()) {
            ::flock(fd, LOCK_UN);
            m_lost = fd;
        } else {
            m_fd = fd;
        }
    }
    const Follow follow = nameLeadsTo(store, device, inode);
    if (follow == Follow::Moved)
        release();
    return follow;
}

void QRXSettingsMove::WriteHold::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_lost >= 0)
        ::close(m_lost);
    m_fd = m_lost = -1;
}

void QRXSettingsMove::WriteHold::setLetGoAtOnce(bool letGo)
{
    g_letGoAtOnce.storeRelease(letGo ? 1 : 0);
}

bool QRXSettingsMove::movedSince(const QString& store, quint64 device, quint64 inode)
{
    struct stat st;
    if (::lstat(native(SettingsFileModes::moveRecord(store)).constData(), &st) == 0
        && SettingsFileModes::isMoveRecord(st))
        return true;
    return inode != 0 && ::lstat(native(store).constData(), &st) == 0
           && (quint64(st.st_dev) != device || quint64(st.st_ino) != inode);
}

void QRXSettingsMove::reached(Step step)
{
    done(step);
}

void QRXSettingsMove::setStepHook(StepHook hook)
{
    g_stepHook.storeRelease(reinterpret_cast<void*>(hook));
}
