/*
 * Keeps the list of removable drives found and the one the user chose, guarded by m_lock because
 * both the GUI thread and workers read them. searchUDisks refreshes the list and forgets a chosen
 * drive that has gone. chooseUDisks returns the drives to use, calling the Chooser only on the
 * application's thread and only once per choice. targetDrive and hasUDisk judge the same state
 * without asking. Every lookup rescans, so a stored drive counts only while it is still present.
 */
#include "cudisksearch.h"

#include "removabledrives.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <climits>

// As a global, its constructor scans the drives during static initialisation, before main runs.
CUDiskSearch theUDiskSearch;

CUDiskSearch::CUDiskSearch(QObject* parent)
    : QObject(parent)
    , m_found(false)
    , m_chosen(false)
    , m_asking(false)
{
    searchUDisks();
}

CUDiskSearch::~CUDiskSearch() = default;

void CUDiskSearch::searchUDisks()
{
    const QStringList drives = RemovableDrives::scan();
    bool found;
    {
        QMutexLocker lock(&m_lock);
        m_drives = drives;
        // targetDrive returns NoDrive on a false m_found without rescanning, so that answer holds
        // until the next searchUDisks.
        m_found = !drives.isEmpty();
        found = m_found;
        if (!m_chosenDrive.isEmpty() && !drives.contains(m_chosenDrive)) {
            qInfo().noquote() << "USB disk" << m_chosenDrive << "is gone; the next choice asks again";
            m_chosenDrive.clear();
            m_chosen = false;
        }
    }
    // Emitted outside the lock, so connected slots can call back into this object.
    if (found)
        emit findUDiskSignals();
}

void CUDiskSearch::setChooser(Chooser chooser)
{
    QMutexLocker lock(&m_lock);
    m_chooser = std::move(chooser);
}

bool CUDiskSearch::canAsk() const
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Asking is allowed only on the application object's thread and only with a chooser set;
    // without an application object it is never allowed.
    if (!app || QThread::currentThread() != app->thread())
        return false;
    QMutexLocker lock(&m_lock);
    return bool(m_chooser);
}

QStringList CUDiskSearch::chooseUDisks()
{
    const QStringList present = RemovableDrives::scan();
    const bool askable = canAsk();
    QStringList candidates;
    Chooser chooser;
    {
        QMutexLocker lock(&m_lock);
        if (!m_chosenDrive.isEmpty()) {
            // A remembered drive that is still present is returned without asking; if it is gone,
            // only a thread that may ask forgets it, and any other thread gets an empty list.
            if (present.contains(m_chosenDrive))
                return QStringList{ m_chosenDrive };
            if (!askable)
                return QStringList();
            qInfo().noquote() << "USB disk" << m_chosenDrive << "is gone; choosing again";
            m_chosenDrive.clear();
            m_chosen = false;
        }
        for (const QString& drive : qAsConst(m_drives))
            if (present.contains(drive))
                candidates.append(drive);
        // With one candidate or none there is nothing to ask. m_chosen with no drive means the
        // user picked nothing, and then all candidates are returned.
        if (candidates.size() <= 1 || m_chosen)
            return candidates;
        // m_asking blocks a second question while the chooser runs, e.g. one reached from an event
        // loop that the chooser spins.
        if (!askable || m_asking)
            return QStringList();
        m_asking = true;
        chooser = m_chooser;
    }

    // Called outside the lock, so the chooser can call back into this object.
    const QString picked = chooser(candidates);

    QMutexLocker lock(&m_lock);
    m_asking = false;
    m_chosenDrive = picked;
    m_chosen = true;
    // An empty pick is still recorded as chosen, so later calls return every candidate without
    // asking again.
    if (m_chosenDrive.isEmpty())
        return candidates;
    return QStringList{ m_chosenDrive };
}

int CUDiskSearch::freeSpaceMB(const QString& drive) const
{
    if (drive.isEmpty())
        return 0;
    quint64 bytes = 0;
    if (!RemovableDrives::freeBytes(drive, &bytes))
        return 0;
    const quint64 mb = bytes / 1024 / 1024;
    // E.g. 5 GiB free gives 5120; the result is clamped at INT_MAX, and an empty name or a failed
    // query gives 0.
    return mb > quint64(INT_MAX) ? INT_MAX : int(mb);
}

bool CUDiskSearch::hasUDisk() const
{
    QString drive;
    const DriveState state = targetDrive(&drive);
    // Several drives and no choice yet: the GUI thread can still ask, a
    // worker cannot, so its check fails.
    return state == DriveReady || (state == DriveNotChosen && canAsk());
}

// Makes the same decision as chooseUDisks but never asks: drives A and B present with no choice
// give DriveNotChosen, and a chosen drive that is gone gives DriveRemoved even if other drives
// remain.
CUDiskSearch::DriveState CUDiskSearch::targetDrive(QString* drive) const
{
    if (drive)
        drive->clear();
    QStringList drives;
    QString chosen;
    {
        QMutexLocker lock(&m_lock);
        if (!m_found)
            return NoDrive;
        drives = m_drives;
        chosen = m_chosenDrive;
    }
    const QStringList present = RemovableDrives::scan();
    if (!chosen.isEmpty()) {
        if (!present.contains(chosen))
            return DriveRemoved;
        if (drive)
            *drive = chosen;
        return DriveReady;
    }
    QStringList candidates;
    for (const QString& d : qAsConst(drives))
        if (present.contains(d))
            candidates.append(d);
    if (candidates.isEmpty())
        return DriveRemoved;
    if (candidates.size() > 1)
        return DriveNotChosen;
    if (drive)
        *drive = candidates.first();
    return DriveReady;
}
