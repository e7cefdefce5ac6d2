#ifndef CTHREADDOWNLOAD4OLDWEB_H
#define CTHREADDOWNLOAD4OLDWEB_H

#include "packagestore.h"
#include "softitem.h"

#include <QAtomicInt>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>

class CMyQHttp;

// The worker of the old web service's download dialog. For each task it
// downloads the package through its own CMyQHttp (made in run(), so the
// client and its connection belong to the worker thread, which waits for
// each transfer in a nested event loop), checks the USB disk, stores the
// package in "Update", installs it (CPackageInstaller's old-web targets)
// and records the result in "Setup.xml" or "WaitSetup.xml".
//
// Reports (their values named in DownloadReport): Started(i) for every
// task, also one skipped or waiting for the pause to end;
// DownloadProgress(i, done, total) with total 0 when the size is not known;
// Done(i, ok, 1) per download and Done(i, ok, 2) per installation; at the
// end Done(last task index, ok, 3), ok when every task of the list
// succeeded. A reply without a file name or without a body ends the batch;
// a failed transfer (error, no data for a stall step) fails its task only.
// A package that cannot take its name in "Update" fails its task, and
// downloadFailed says why before its Done, as the web service's worker
// does. Where another program holds "Update" locked past the bound, the
// task at hand fails so, saying which folder is held (in the user's
// language), and the batch ends: nothing more is downloaded. A run ended
// by setStop() sends no final report.
//
// The dialog hands over the tasks and the account values while the
// thread does not run; the results of a task list are kept across runs, so
// a later run repeats only the tasks that did not succeed.
class CThreadDownload4oldweb : public QThread
{
    Q_OBJECT
public:
    static const int MinFreeMB = 15;

    explicit CThreadDownload4oldweb(QObject* parent = nullptr);
    ~CThreadDownload4oldweb() override;

    // A new task list: every task is due again.
    void setTasks(const QList<SoftItem>& tasks);
    // The old web service's account values (those of the process-wide
    // client) and the login's vehicles folder.
    void setCredentials(const QString& serialNo, const QString& userName, const QString& password);
    void setVehicleFolder(const QString& vehicleFolder);

    // Any thread. The worker looks at the flag before each task.
    void setPause(bool pause);
    bool isPaused() const;
    // Ends the run at once (also while paused), aborting the transfer in
    // the worker thread; the owner waits for the thread.
    void setStop(bool stop);

    bool result(int index) const;
    bool isReadyForNext() const { return m_readyForNext; }
    QString installFolder() const;

    // The request's software type of a task type: 2 gives 1, 1 gives 2,
    // any other 0.
    static int softwareType(int taskType);

signals:
    void uDiskFreeSapce();
    void Started(int index);
    void Done(int index, bool ok, int stage);
    void DownloadProgress(int index, int done, int total);
    void InstallProgress(int index, int done, int total);
    void eventloopquit();
    // Why task index failed to install (for the row's tooltip and the log).
    void installFailed(int index, const QString& reason);
    // Why the download of task index failed (sent before its Done).
    void downloadFailed(int index, const QString& reason);

protected:
    void run() override;

private:
    enum class TaskEnd { Next, EndLoop, Return };

    // Worker thread.
    bool copyCredentials();
    TaskEnd runTask(int index, const SoftItem& task);
    // "Update" stayed locked by another program past the bound.
    TaskEnd endHeld(int index, const QString& why);
    bool sleepWhileRunning(int ms);
    bool install(const SoftItem& task, bool deciphered);
    bool runAction(const SoftItem& task, bool deciphered, QString* why);
    bool installPackage(const SoftItem& task, bool deciphered, QString* why);
    bool decryptPackage(const QString& path, QString* why);
    void httpDone(bool error);
    void downloadProgress(int index, int done, int total);
    void setResult(int index, bool ok);
    void finalReport();

    // Inputs, set while the thread does not run.
    QList<SoftItem> m_tasks;
    QString m_serialNo;
    QString m_userName;
    QString m_password;
    QString m_vehicleFolder;

    std::atomic<bool> m_paused;
    std::atomic<bool> m_readyForNext;
    QAtomicInt m_stop;
    mutable QMutex m_lock; // the results and the install folder
    QVector<char> m_results;
    QString m_installFolder;
    int m_taskIndex;

    // Worker thread only.
    CMyQHttp* m_client;
    QString m_packagePath;
    QString m_folderHeld; // why "Update" could not be had, once it could not
    PackageStore::Keeping m_keeping; // the package's marker until it is recorded
    int m_taskType;
    bool m_transferError;
    std::atomic<bool> m_dataSeen;
};

#endif
