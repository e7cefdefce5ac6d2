#ifndef WORKERCHECKS_H
#define WORKERCHECKS_H

#include "downloadfixture.h"

#include <QObject>
#include <QStringList>

// The checks both download workers must pass alike: packages that wait
// under their own names, names that fit the record, unreadable lengths, a
// linked "Update" folder, hostile names in the reports and what a killed
// run left. Each worker's
// test derives from this class and says how its worker is driven; QtTest
// runs these slots with the derived class's own.
class WorkerChecks : public QObject
{
    Q_OBJECT
protected:
    // The packages of the stand-in's catalogue these checks use, with the
    // same part in both catalogues.
    enum Package {
        Plain,     // installs
        Broken,    // fails its installation
        HugeCount, // declares 0x7FFFFFFE entries
        KeepA,     // named "keep.zip", fails (failingZip("A"))
        KeepB,     // named "keep.zip", fails (failingZip("B"))
        KeepGood,  // named "keep.zip", installs
        LongNamed  // a name of 244 characters, fails (failingZip("L"))
    };

    virtual const DownloadFixture::Environment& environment() const = 0;
    virtual SoftItem item(Package package) const = 0;
    // The name the server gives the package.
    virtual QString serverName(Package package) const = 0;
    // A file the installation of the package puts below the USB disk.
    virtual QString installedFile(Package package) const = 0;
    // Runs the tasks to the worker's end and returns its reports ("S0",
    // "D0:1:1", ...).
    virtual QStringList runBatch(const QList<SoftItem>& tasks) = 0;
    // The worker's report that ends a batch whose last task was last.
    virtual QString endReport(bool ok, int last) const = 0;
    virtual QString installReason(int index) const = 0;
    // Why the worker said the download of a task failed (downloadFailed),
    // and whether it says so for a failed transfer too (else only its log
    // does); both say so where the package cannot be stored.
    virtual bool reportsTransferReasons() const = 0;
    virtual QString downloadReason(int index) const = 0;
    // The stand-in names every package so from now on.
    virtual bool serveName(const QString& name) = 0;
    // Downloads go to the server on this port of 127.0.0.1 instead.
    virtual void downloadFrom(quint16 port) = 0;
    // A package of one entry that installs, as the worker's server would
    // send it for the task.
    struct RawPackage
    {
        SoftItem task;
        QByteArray bytes;
        QString installedFile; // below the USB disk
        QByteArray headFields; // what the server adds to the reply's head
    };
    virtual RawPackage rawPackage() const = 0;

private slots:
    void declaredCountBeyondTheArchiveWaits();
    void sameServerNameKeepsWhatWaits_data();
    void sameServerNameKeepsWhatWaits();
    void longServerNameIsRecordedWhole();
    void pathTooLongForTheRecordIsShown();
    void unreadableLengthFailsTheDownload_data();
    void unreadableLengthFailsTheDownload();
    void linkedUpdateFolder_data();
    void linkedUpdateFolder();
    void controlCharactersInTheServerNameAreEscaped();
    void packageOfAKilledRunIsReclaimed();
    void heldUpdateFolderEndsTheBatch_data();
    void heldUpdateFolderEndsTheBatch();
    void packageNamedLikeOurFile_data();
    void packageNamedLikeOurFile();

private:
    QByteArray waitList() const;
};

#endif
