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
//     process of the user's own has the store or a file beside it open.
//     Every opening that finds the record and does not see the store moved
//     holds it shared from before SQLite opens the store until it has, so
//     none takes the old file during the move. An opening that finds none,
//     or that moved the store or waited for the opening that did, holds
//     nothing, and asks once SQLite has the store open whether a record is
//     there now or the name leads to another file (movedSince()); if so it
//     opens again (twice at most). If not, it had the store open before
//     any move made its record, so a move that starts later finds it among
//     the user's connections and waits. Another user cannot open the record (owner-only), so cannot
//     hold a move off. Where the mount decides who reads (FAT, exFAT),
//     the record goes and nothing moves.
//  2. A killed move's fresh files removed.
//  3. The fresh file made ("settings.dat-fresh", owner-only from the
//     moment it exists; where it does not come out so, the mount decides,
//     as in step 1), and the store, its log and its journal copied beside
//     it as they are: no connection of the user's writes them, and no
//     other user can. No lock on the old files is taken, so another user's
//     lock there holds nothing off.
//  4. SQLite opens the copy: it rolls the log in (or a hot journal back)
//     as it would the store's, and leaves the log (journal_mode=DELETE),
//     so the copy stands alone: the store's values and stamps, page for
//     page as the store and its log hold them.
//  5. The copy given the store's owner bits as the modes' keeper left them
//     (0400 for a store the user made read-only), synced, then renamed over
//     the store, the folder synced.
//  6. The old log, its index and the old journal removed.
//  7. The record removed.
//
// A kill leaves the old store or the new one under the name, never
// neither: the rename is the one change of the name. Before it the old
// store is untouched and its log beside it; the fresh files are a killed
// move's, removed at step 2 of the next one, which the record still asks
// for. After it and before step 6 the old log lies beside the new store:
// SQLite rolls it in at the next opening, and since the copy is the store
// with that very log rolled in, page for page, rolling it in again changes
// no byte; the record still asks for a move, which removes it before
// anything is written. After step 6 only the record remains, and the next
// move finds nothing to hold it and ends at once.
//
// Between steps 5 and 6 a program that is not this library (it neither
// looks for the record nor moves first) could read the new store through
// the old log and index, and so mix old and new pages, only where another
// user holds a read lock on the old index's byte 128 (else SQLite rebuilds
// an index no connection holds) and the index's header is stale. This
// library's openings move again first.

namespace {

QAtomicPointer<void> g_stepHook(nullptr);

void done(QRXSettingsMove::Step step)
{
    auto hook = reinterpret_cast<QRXSettingsMove::StepHook>(g_stepHook.loadAcquire());
    if (hook)
        hook(int(step));
}

using SettingsFileModes::sayOnce;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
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
    return ::unlink(name.constData()) == 0 || errno == ENOENT;
}

bool syncFolderOf(const QString& path)
{
    const QByteArray name = native(path);
    const int cut = name.lastIndexOf('/');
    const int fd = ::open(cut > 0 ? name.left(cut).constData() : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// A new file, owner-only from the moment it exists; -1 with *why when it
// cannot be made.
int makeFile(const QString& path, QString* why)
{
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        *why = QStringLiteral("%1: %2").arg(path, errorText(errno));
    else
        ::fchmod(fd, 0600); // whatever the umask took away
    return fd;
}

// Copies from, when it is there, into out (made by makeFile(), or made
// here as to). Empty when done, else why not.
QString copyFile(const QString& from, const QString& to, int out = -1)
{
    const int in = ::open(native(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return errno == ENOENT ? QString() : QStringLiteral("%1: %2").arg(from, errorText(errno));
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
            why = QStringLiteral("%1: %2").arg(from, errorText(errno));
            break;
        }
        if (n == 0)
            break;
        for (ssize_t written = 0; written < n && why.isEmpty();) {
            const ssize_t w = ::write(out, buffer + written, size_t(n - written));
            if (w < 0 && errno != EINTR)
                why = QStringLiteral("%1: %2").arg(to, errorText(errno));
            else if (w > 0)
                written += w;
        }
        if (!why.isEmpty())
            break;
    }
    ::close(in);
    if (own && ::close(out) != 0 && why.isEmpty())
        why = QStringLiteral("%1: %2").arg(to, errorText(errno));
    return why;
}

const char* const SideSuffixes[] = { "-journal", "-wal", "-shm" };

// The copy made whole by SQLite on its own, and checked. Empty when done.
QString recover(const QString& fresh)
{
    const QString name = QStringLiteral("settings-move-") + QUuid::createUuid().toString();
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(fresh);
        if (!db.open()) {
            why = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) || !q.next())
                why = q.lastError().text();
            else if (q.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
                why = QStringLiteral("its copy kept the journal mode %1").arg(q.value(0).toString());
            q.finish();
            if (why.isEmpty() && (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next()))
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

// Steps 2 to 7, the record locked and no connection of the user's holding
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
        why = QStringLiteral("%1: %2").arg(store, errorText(errno));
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
    why = copyFile(store, fresh, made);
    if (::close(made) != 0 && why.isEmpty())
        why = QStringLiteral("%1: %2").arg(fresh, errorText(errno));
    for (const char* suffix : { "-wal", "-journal" }) {
        if (why.isEmpty())
            why = copyFile(store + QLatin1String(suffix), fresh + QLatin1String(suffix));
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
    if (sync < 0 || (asked != 0600 && ::fchmod(sync, asked) != 0) || ::fstat(sync, &st) != 0)
        why = QStringLiteral("%1: %2").arg(fresh, errorText(errno));
    else if ((st.st_mode & 07777) != asked)
        why = QStringLiteral("%1: its mode did not become %2").arg(fresh, modeText(asked));
    else if (::fsync(sync) != 0)
        why = QStringLiteral("%1: %2").arg(fresh, errorText(errno));
    if (sync >= 0)
        ::close(sync);
    if (!why.isEmpty()) {
        removeLeftovers(store);
        return moved;
    }
    moved.mode = asked;
    done(QRXSettingsMove::Synced);

    if (::rename(native(fresh).constData(), native(store).constData()) != 0) {
        why = QStringLiteral("%1: %2").arg(store, errorText(errno));
        removeLeftovers(store);
        return moved;
    }
    syncFolderOf(store);
    done(QRXSettingsMove::Renamed);

    for (const char* suffix : SideSuffixes) {
        const QString side = store + QLatin1String(suffix);
        if (!removeFile(side, true)) {
            why = QStringLiteral("%1 cannot be removed").arg(side);
            return moved;
        }
    }
    syncFolderOf(store);
    done(QRXSettingsMove::OldSidesGone);
    return moved;
}

// Waits up to waitMs for a shared hold on the record while another opening
// moves the store.
bool waitShared(int fd, int waitMs)
{
    for (int waited = 0;; ) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true; // no locks here (the file system has none): nothing to wait for
        if (waited >= waitMs)
            return false;
        const int pause = qMin(10, qMax(1, waited / 4));
        QThread::msleep(ulong(pause));
        waited += pause;
    }
}

} // namespace

QRXSettingsMove::Outcome QRXSettingsMove::ifOwed(const QString& store, int waitMs, int* gate)
{
    *gate = -1;
    const QString record = SettingsFileModes::moveRecord(store);
    // Read and write: where flock is a byte-range lock underneath (NFS), an
    // exclusive one needs a descriptor that writes.
    const int fd = ::open(native(record).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    const int unopened = fd < 0 ? errno : 0;
    if (fd < 0 && unopened == ENOENT)
        return Outcome::NotOwed; // the normal path: one failed open
    const auto deferred = [&](const QString& why) {
        sayOnce(QStringLiteral("settings.dat: %1 could be read by other users, and a descriptor one of them opened "
                               "then still reads what is written to it: it moves to a fresh file at the next "
                               "opening that no connection of the user's holds; not now: %2")
                    .arg(store, why));
        return Outcome::Deferred;
    };
    struct stat st;
    if (fd < 0 && unopened != ELOOP)
        return deferred(QStringLiteral("%1 cannot be opened (%2)").arg(record, errorText(unopened)));
    if (fd < 0 || ::fstat(fd, &st) != 0 || !SettingsFileModes::isMoveRecord(st)) {
        if (fd >= 0)
            ::close(fd);
        sayOnce(QStringLiteral("settings.dat: %1 is not a record of the program's (a regular file of the user's "
                               "with one name); the store does not move, and a descriptor another user opened "
                               "while the store could be read may still read it")
                    .arg(record));
        return Outcome::NotOwed;
    }

    const int refused = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    if (refused != 0 && refused != EWOULDBLOCK) {
        // Without the lock an opening could take the old file meanwhile.
        ::close(fd);
        return deferred(QStringLiteral("%1 cannot be locked (%2)").arg(record, errorText(refused)));
    }
    if (refused == EWOULDBLOCK) {
        // Another opening holds it: one opening SQLite's file, or moving
        // the store. Its end is waited for as a held store's would be.
        done(WaitingForAMove);
        if (!waitShared(fd, waitMs)) {
            ::close(fd);
            return Outcome::Busy;
        }
        if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
            // Moved by that opening. A record gone gates no later move: this
            // opening holds nothing, and looks again once SQLite has the
            // store open, as one that found no record does.
            ::close(fd);
            return Outcome::Moved;
        }
        *gate = fd;
        return deferred(QStringLiteral("another opening of the store was under way"));
    }
    // A move that ended just before this one took the lock removed it.
    if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
        ::close(fd);
        return Outcome::NotOwed;
    }
    // Where the mount decides who reads (a record left on FAT), a fresh file
    // would change nothing: the record goes.
    const auto dropped = [&](const QString& why) {
        ::unlink(native(record).constData());
        syncFolderOf(store);
        ::close(fd);
        sayOnce(QStringLiteral("settings.dat: %1 lies where its file system's mount decides who may read it (%2): "
                               "it does not move, and %3 goes")
                    .arg(store, why, record));
        return Outcome::NotOwed;
    };
    if (SettingsFileModes::mountDecides(store))
        return dropped(QStringLiteral("a change of mode does not take there"));
    const QString opener = SettingsFileModes::ownOpening(store);
    if (!opener.isEmpty()) {
        // Shared from here: a lock changes kind in two steps, so a mover
        // may come between, and is waited for.
        ::flock(fd, LOCK_UN);
        if (!waitShared(fd, waitMs)) {
            ::close(fd);
            return Outcome::Busy;
        }
        *gate = fd;
        return deferred(QStringLiteral("a connection of the user's holds it: %1").arg(opener));
    }
    done(Gated);
    const Moved moved = move(store);
    if (!moved.mountSays.isEmpty())
        return dropped(moved.mountSays);
    if (!moved.why.isEmpty()) {
        *gate = fd;
        return deferred(moved.why);
    }
    ::unlink(native(record).constData());
    syncFolderOf(store);
    done(RecordGone);
    ::close(fd);
    qWarning().noquote() << QStringLiteral("settings.dat: %1 moved to a fresh file, owner-only (%2), its values "
                                           "whole: a descriptor another user opened while the store could be read "
                                           "reads nothing written from now on")
                                .arg(store, modeText(moved.mode));
    return Outcome::Moved;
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
