#ifndef PACKAGESTORE_H
#define PACKAGESTORE_H

#include "cpackagecipher.h"
#include "rxexport.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Gives a finished download its name in the "Update" folder, where it stays
// until it is installed (or, when that fails, for the installer, named in
// "WaitSetup.xml"). What lies there already is never replaced: a taken name
// gets " (2)", " (3)" and so on before its extension ("keep (2).zip"). A
// path longer than the waiting list's record holds gets a shorter name (the
// extension kept), so the record names the file whole.
//
// Names are chosen and taken under a lock on the folder (flock), so two
// programs never take the same one, also where the file system cannot
// rename without replacing nor make hard links (vfat, exFAT); where even
// that lock is refused, a name is reserved by creating it exclusively.
//
// A kept package that is neither recorded nor removed yet is named by a
// marker beside it (".tavro-keeping-*"), locked by the run that kept it for
// as long as that run lives. A run killed meanwhile leaves the marker
// unlocked: reclaim() removes its package at the start of the next batch,
// unless a waiting record names it or a live run's marker does. A marker
// is ours only when it reads whole in its own format (markText()); any
// other file of such a name is someone else's and stays, but for an empty
// unlocked one of the exact name mkostemp() makes markers under (a kill
// before the marker's first write leaves it; nothing is lost with it).
//
// The marker says which package it was made for by what survives a
// remount: its size and the MD5 of its whole content. FAT file systems
// number inodes afresh at each mount, FUSE ones give new device numbers,
// and some set a file's time when it is renamed, so neither names a file
// from one mount to the next. The digest costs one read of the package
// when it is kept (far less than the installation's own read and unzip of
// it) and one read of a file of exactly the marked size when a reclaim
// finds one, done without the folder lock. MD5 is enough here: "Update"
// is writable by its owner alone, so a file there that matched without
// being the package would have to be made so by the user. A file that took
// the name later is not the package and stays.
//
// reclaim() moves the package aside under a name made from its marker's
// (".tavro-reclaim-*") and removes it there, and the marker goes last: a
// reclaim killed in between leaves the next one the file and what it was,
// and that one finishes the work. A file there that is not the package
// (someone's that took the name) goes back under its name, or under one
// made from it when that is taken; it is never removed.
//
// A kept package deciphered in place (decipher()) stays found: its plain
// archive is written under a name made from the marker's
// (".tavro-plain-*"), locked while it is written, and the marker says the
// plain archive's size and digest before it replaces the package. A kill
// at any moment leaves the next reclaim the enciphered package, or the
// plain one, and perhaps that temporary, which it removes by its name.
//
// Where the file system can neither rename without replacing nor make
// links (FAT and exFAT through FUSE, older kernels), a name is reserved by
// creating it exclusively before the package moves there. That placeholder
// says what it is in its content, and the marker says, before it is made,
// which name it is made under and when: reclaim() removes a placeholder
// whose package never came, also one a kill left empty just after it was
// made (an empty file of that name made within PlaceholderSlackSec of that
// moment). Any other file of that name stays.
//
// The folder lock is waited for a bounded time (folderLockWaitMs), and
// no longer once stop is set: a holder that never lets go (stopped, or on
// a frozen mount) fails the keep, saying which folder is held (in the
// user's language: that reason ends a batch).
class PackageStore
{
public:
    static const int DefaultFolderLockWaitMs = 30000;

    // Which package a marker was made for: what stays the same when the
    // file is renamed and its file system mounted again.
    struct FileDigest
    {
        qint64 size = -1;
        QByteArray md5; // of the whole content, 16 bytes

        bool operator==(const FileDigest& o) const { return size == o.size && md5 == o.md5; }
        bool operator!=(const FileDigest& o) const { return !(*this == o); }
    };
    // What a marker holds: the package's name and which package it is, and
    // the name a placeholder may have been made under, with the moment
    // (seconds since the epoch) just before it was.
    struct Mark
    {
        QString leaf;
        FileDigest file;
        FileDigest plain; // once it is deciphered in place: the plain archive
        QString placing;
        qint64 placingAt = 0;
        // Its installation ended well and its record, of this digest
        // (setupSoftDigest()), is being written into "Setup.xml" (settle()).
        QByteArray recording;
        // Its installation is recorded (settle()): only the file was left
        // to remove.
        bool installed = false;
    };
    // How far from the marked moment an empty placeholder's time may lie
    // (FAT keeps times in steps of 2 s).
    static const int PlaceholderSlackSec = 2;

    // The marker of one kept package; it goes when this does (release()).
    class Keeping
    {
    public:
        Keeping() = default;
        ~Keeping();
        Keeping(Keeping&& other) noexcept;
        Keeping& operator=(Keeping&& other) noexcept;

        bool isHeld() const { return m_fd >= 0; }
        // The package is recorded (or removed, or left on purpose): the
        // marker goes.
        void release();

    private:
        friend class PackageStore;
        QString m_path;
        int m_fd = -1;

        Keeping(const Keeping&) = delete;
        Keeping& operator=(const Keeping&) = delete;
    };

    // The longest path (UTF-8 bytes) the waiting list's record holds.
    static int maxPathBytes();

    // Moves tempPath (in folder) to its name there; the path it got, or an
    // empty one with *error saying why (tempPath then stays). With keeping,
    // the kept package is marked until keeping is released (its digest
    // read first, before the folder is locked); where the marker cannot be
    // written, nothing is kept. A set stop ends that read and the wait for
    // the folder lock; *folderHeld (when given) says whether the keep
    // failed because that lock was not had within the bound.
    static QString keep(const QString& tempPath, const QString& folder, const QString& name, QString* error,
                        Keeping* keeping = nullptr, const QAtomicInt* stop = nullptr, bool* folderHeld = nullptr);

    // Marks a package that lies in its folder already (one whose record is
    // about to go), as keep() marks a new one, until keeping is released:
    // a kill before it is removed leaves it to the next reclaim(). False
    // with *error saying why when it cannot be marked.
    static bool mark(const QString& packagePath, Keeping* keeping, QString* error);

    // Deciphers the kept package at packagePath in place, as
    // CPackageCipher::decryptPackage() does (with key, or when none is
    // given, the configuration's, read only for an enciphered package),
    // marked all the way (see above). Without a held keeping, just as
    // decryptPackage() does.
    static CPackageCipher::Outcome decipher(const QString& packagePath, Keeping* keeping, QString* error,
                                            const QByteArray* key = nullptr);

    // Ends the keeping of a package whose installation ended (installed or
    // not): record() writes its record (the installation, or the package
    // waiting), then an installed package goes, then its marker. A kill
    // between any two leaves a package its record names, or one the next
    // reclaim() removes, or a marker of a file that is gone. An installed
    // one's marker says first which record is being written (its digest,
    // installedRecord), and once record() wrote it that it is recorded: the
    // reclaim's log line says it was recorded when the marker says so or
    // "Setup.xml" holds that record. Where the marker cannot say which
    // record, the installed package goes before its record is written, so
    // no kill leaves it to a reclaim that would tell it wrongly. record()'s
    // answer. A package that was not installed and whose record could not
    // be written goes too: nothing would name it.
    static bool settle(const QString& packagePath, bool installed, const QByteArray& installedRecord,
                       Keeping* keeping, const std::function<bool()>& record);

    // Removes the packages in folder that killed runs kept and never
    // recorded: those of unlocked markers that no record of the waiting
    // list (waitListPath) and no live marker names, and only while the
    // file there is still the one marked (its size and digest); and the
    // placeholders whose packages never came. Whether a removed package's
    // installation was recorded, the log says from its marker or, when
    // that was cut short while the record was written, from the install
    // root's "Setup.xml". A list that cannot be read
    // keeps every package, and so does a folder whose lock cannot be had:
    // within the bound, *folderHeld (when given) then says so for the
    // caller to show; without it, the log does. The folder is let go while
    // files of a marked size are read for their digests (a set stop ends
    // that) and locked again to act. Returns the removed packages.
    static QStringList reclaim(const QString& folder, const QString& waitListPath, const QAtomicInt* stop = nullptr,
                               QString* folderHeld = nullptr);
    // What a killed run left in the install root's "Update" (its stale
    // temporaries, its kept packages), at the start of a batch: only once
    // the folder is judged the user's alone, so a refused one (another
    // user's link, a folder others can write) is neither read nor touched.
    static void tidyUpdateFolder(const QAtomicInt* stop, QString* folderHeld);

    // A marker's content, always MarkerBytes long (so one write replaces
    // it whole): a line saying what it is, then, once it names a package,
    // "leaf <name>" and "file <size> <md5 in hex>", "plain <size> <md5 in
    // hex>" once it is deciphered in place, "placing <name> <seconds>"
    // while a placeholder may be made, "recording <digest in hex>" while
    // its installation's record is written, and "installed" once it is. readMark() is true for a
    // marker that names a package (a name one may have); isMarker() for
    // any marker of ours, also one that names nothing yet.
    static const int MarkerBytes = 1024;
    static bool readMark(const QByteArray& content, Mark* mark);
    static bool isMarker(const QByteArray& content);
    // The content that readMark() reads as mark (one with an empty leaf:
    // a marker that names nothing yet).
    static QByteArray markText(const Mark& mark);
    // What a placeholder of ours holds.
    static QByteArray placeholderText();

    // The n-th name tried for name (1: the name itself), fitted to
    // maxBytes for the whole path below folder where shortening can.
    static QString candidate(const QString& folder, const QString& name, int n, int maxBytes);

    // Tests: act as on a file system that lacks these calls, failing with
    // these errno values (0: the call is made), and run judgedFree once a
    // name is found free and before the package moves there; markerMade
    // once a marker exists, before it is locked; placeholderMade once a
    // placeholder exists (true: after its content is written), before the
    // package replaces it; settled after each step
    // of settle() but the last (0: recorded, 1: the marker says so, 2:
    // installed package removed);
    // reclaiming after each step of removing a killed run's package (1:
    // judged to be the package, 2: moved aside, 3: removed); deciphering
    // after each step of decipher() (1: its temporary made, 2: written
    // whole, 3: marked, 4: in the package's place); digesting after each
    // piece of a file read for its digest (the bytes read so far), and
    // with -1 once the whole file is read;
    // folderLockWaitMs bounds the wait for the folder lock (0:
    // DefaultFolderLockWaitMs); markerWriteErrno makes every write of a
    // marker's content fail with it (0: they are made).
    struct Limits
    {
        int renameNoReplaceErrno = 0;
        int linkErrno = 0;
        int folderLockErrno = 0;
        std::function<void()> judgedFree;
        std::function<void()> markerMade;
        std::function<void(bool written)> placeholderMade;
        std::function<void(int step)> settled;
        std::function<void(int step)> reclaiming;
        std::function<void(int step)> deciphering;
        std::function<void(qint64 read)> digesting;
        int folderLockWaitMs = 0;
        int markerWriteErrno = 0;
    };
    RXWIDGETS_TEST_SEAM static void setLimits(const Limits& limits);
};

#endif
