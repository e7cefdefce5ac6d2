#ifndef CUDISKSEARCH_H
#define CUDISKSEARCH_H

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The single finder of removable drives (USB disks) and the user's choice
// among several. Searching and choosing happen in the GUI thread, where the
// choice is asked through the chooser the program installs (a message and
// the drive dialog); worker threads only read the last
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

    // Asks the user for one of several drives; returns the one taken (empty:
    // none). Runs in the GUI thread and may run an event loop.
    using Chooser = std::function<QString(const QStringList& drives)>;

    explicit CUDiskSearch(QObject* parent = nullptr);

    // Without a chooser nobody can be asked: several drives with none chosen
    // then give no drive, as in a worker thread.
    void setChooser(Chooser chooser);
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
    // The user can be asked here and now: GUI thread, chooser installed.
    bool canAsk() const;

    mutable QMutex m_lock;
    QStringList m_drives; // last search, in scan order
    bool m_found;
    QString m_chosenDrive;
    bool m_chosen;
    bool m_asking; // the choice dialog is open (its event loop may call back)
    Chooser m_chooser;
};

// The process-wide finder, made during static initialisation; its constructor
// searches once.
extern CUDiskSearch theUDiskSearch;

#endif
