#ifndef PACKAGESTORE_H
#define PACKAGESTORE_H

#include "rxexport.h"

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
// unless a waiting record names it or a live run's marker does.
class PackageStore
{
public:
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
    // empty one with *error saying why. With keeping, the kept package is
    // marked until keeping is released.
    static QString keep(const QString& tempPath, const QString& folder, const QString& name, QString* error,
                        Keeping* keeping = nullptr);

    // Removes the packages in folder that killed runs kept and never
    // recorded: those of unlocked markers that no record of the waiting
    // list (waitListPath) and no live marker names; a list that cannot be
    // read keeps every package. Returns the removed packages.
    static QStringList reclaim(const QString& folder, const QString& waitListPath);

    // The package name a marker's content holds: one name a package may
    // have and a line end, nothing else; empty otherwise (a marker cut
    // short names nothing).
    static QString markedName(const QByteArray& content);

    // The n-th name tried for name (1: the name itself), fitted to
    // maxBytes for the whole path below folder where shortening can.
    static QString candidate(const QString& folder, const QString& name, int n, int maxBytes);

    // Tests: act as on a file system that lacks these calls, failing with
    // these errno values (0: the call is made), and run judgedFree once a
    // name is found free and before the package moves there.
    struct Limits
    {
        int renameNoReplaceErrno = 0;
        int linkErrno = 0;
        int folderLockErrno = 0;
        std::function<void()> judgedFree;
    };
    RXWIDGETS_TEST_SEAM static void setLimits(const Limits& limits);
};

#endif
