#ifndef REMOVABLEDRIVES_H
#define REMOVABLEDRIVES_H

#include "rxexport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Removable drives (USB disks) of this machine. On Linux a drive is named by
// its mount folder (absolute, no trailing separator).
//
// The drives are the mounts of /proc/self/mountinfo whose block device, or
// the disk it is a partition of, has "1" in /sys/block/<disk>/removable.
// $TAVRO_REMOVABLE_DRIVES (colon-separated folders) replaces that scan for
// tests and the demo; only the listed folders that exist count.
//
// All functions are stateless and may be called from any thread.
class RXWIDGETS_TEST_EXPORT RemovableDrives
{
public:
    // The removable drives present now, in mount order.
    static QStringList scan();

    // Whether the drive is still present (mounted, or listed and existing).
    static bool isPresent(const QString& drive);

    // Total free bytes of the drive's file system (not the caller's quota).
    // False when the drive is not present or the space cannot be read.
    static bool freeBytes(const QString& drive, quint64* bytes);

    // The scan over a given mountinfo text and /sys/block folder.
    static QStringList parseMountInfo(const QByteArray& mountInfo, const QString& sysBlockDir);

    // Test seam: replaces the free-space query while set; an empty function
    // restores statvfs.
    using FreeSpaceHook = std::function<bool(const QString& drive, quint64* bytes)>;
    static void setFreeSpaceHook(const FreeSpaceHook& hook);

    // Mount folder text in canonical form (absolute, cleaned, no trailing "/").
    static QString normalise(const QString& folder);
};

#endif
