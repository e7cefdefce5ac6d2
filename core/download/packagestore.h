#ifndef PACKAGESTORE_H
#define PACKAGESTORE_H

#include <QString>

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
class PackageStore
{
public:
    // The longest path (UTF-8 bytes) the waiting list's record holds.
    static int maxPathBytes();

    // Moves tempPath (in folder) to its name there; the path it got, or an
    // empty one with *error saying why.
    static QString keep(const QString& tempPath, const QString& folder, const QString& name, QString* error);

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
    static void setLimits(const Limits& limits);
};

#endif
