#ifndef CUDISKSEARCH_H
#define CUDISKSEARCH_H

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

// The single finder of removable drives (USB disks) and the user's choice
// among several. Searching and choosing, which may show a message and the
// drive dialog, happen in the GUI thread; worker threads only read the last
// result, and there "several drives, none chosen" gives no drive instead of
// a dialog. Every answer checks that the drive is still present, so a USB
// disk pulled out after the search shows up as "no drive", not as a full one.
class CUDiskSearch : public QObject
{
    Q_OBJECT
public:
    // What a worker finds when it asks for the drive to install onto.
    enum DriveState {
        DriveReady,      // one drive to use
        NoDrive,         // the last search found none
        DriveNotChosen,  // several drives and the user has not chosen yet
        DriveRemoved     // the drive found or chosen before is gone
    };

    explicit CUDiskSearch(QObject* parent = nullptr);
    ~CUDiskSearch() override;

    // Looks for removable drives again; emits findUDiskSignals() when any
    // was found. A chosen drive that is no longer there is forgotten.
    void searchUDisks();

    // The drives to install onto: the chosen drive, or the drives of the last
    // search that are still present. With several and none chosen, the GUI
    // thread asks the user once; any other thread gets an empty list.
    QStringList chooseUDisks();

    // Free space of a present drive in whole megabytes; 0 for an empty text,
    // a drive that is not present, or when the space cannot be read.
    int freeSpaceMB(const QString& drive) const;

    // True when the last search found a drive and the drive to use (the
    // chosen one, or any found one) is still present. In a worker thread,
    // several drives with none chosen count as no drive.
    bool hasUDisk() const;

    // The drive a worker installs onto, without any dialog.
    DriveState targetDrive(QString* drive) const;

signals:
    void findUDiskSignals();

private:
    static bool inGuiThread();
    QString askUser(const QStringList& drives);

    mutable QMutex m_lock;
    QStringList m_drives; // last search, in scan order
    bool m_found;
    QString m_chosenDrive;
    bool m_chosen;
    bool m_asking; // the choice dialog is open (its event loop may call back)
};

// The process-wide finder, made during static initialisation; its constructor
// searches once.
extern CUDiskSearch theUDiskSearch;

#endif
