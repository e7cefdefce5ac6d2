#ifndef QTHREADDOWNLOAD_H
#define QTHREADDOWNLOAD_H

#include "manualresetevent.h"
#include "packagestore.h"
#include "packagetransfer.h"
#include "softitem.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QUrl>

#include <atomic>


// The worker of the download dialog: for each task it checks the network,
// asks the download service for the package, checks the USB disk, stores
// the package in the "Update" folder and installs it (CPackageInstaller),
// recording the result in "Setup.xml" or "WaitSetup.xml".
//
// Threads: the object and its transfer (PackageTransfer) live in the GUI
// thread, where the HTTP client and its handlers run; run() and the
// installation run in the worker thread, which waits for the transfer on an
// event in steps (DownloadTiming). The package takes its name in "Update"
// only after the disk checks. The worker is never terminated: setStop()
// ends it within a step, and its owner waits for it.
//
// Reports (their values named in DownloadReport): Started(i);
// DownloadProgress(i, done, total) with total 0 when the size is not known;
// Done(i, ok, 1) per download, Done(i, ok, 2) per installation;
// Done(-2, false, 1) when the service refused the request, Done(-3, false,
// 1) when the network is down (the run ends without a final report);
// Done(-1, ok, 3) at the end of a run. A run ended by setStop() sends no
// final report. Where another program holds "Update" locked past the
// bound, the task at hand fails saying so and the batch ends: nothing more
// is downloaded.
class QThreadDownload : public QThread
{
    Q_OBJECT
public:
    static const int MaxResults = 1024;
    static const int MinFreeMB = 15;

    explicit QThreadDownload(QObject* parent = nullptr);
    ~QThreadDownload() override;

    // Inputs of the next run; set them while the thread does not run.
    void setTasks(const QList<SoftItem>& tasks);
    void setAccountTexts(const QByteArray& cc, const QByteArray& token, const QByteArray& serialNo);

    // GUI thread. True also aborts the transfer and wakes the worker.
    void setPause(bool pause);
    void setStop(bool stop);
    bool isPaused() const;

    void clearResults();
    bool result(int index) const;
    QString installFolder() const;

    // The request of a task: path and query below the download site, and
    // the text whose MD5 is the "sign".
    static QString requestPath(const SoftItem& task, const QByteArray& serialNo);
    static QByteArray signedText(const SoftItem& task, const QByteArray& serialNo, const QByteArray& token);

    // "host[:port][/path]" or a URL; the host, the port (80 by default) and
    // the path before the request paths.
    static bool parseDownloadSite(const QString& site, QString* host, int* port, QString* pathPrefix);

signals:
    void uDiskFreeSapce();
    void Started(int index);
    void Done(int index, bool ok, int stage);
    void DownloadProgress(int index, int done, int total);
    void InstallProgress(int index, int done, int total);
    // Why task index failed to install (for the row's tooltip and the log).
    void installFailed(int index, const QString& reason);
    // Why the download of task index failed (sent before its Done).
    void downloadFailed(int index, const QString& reason);

protected:
    void run() override;

private:
    enum class TaskEnd { Next, Repeat, EndLoop, Return };

    // Worker thread.
    TaskEnd runTask(int index);
    // "Update" stayed locked by another program past the bound.
    TaskEnd endHeld(int index, const QString& why);
    bool networkUp();
    bool sleepWhileRunning(int ms);
    void install(const SoftItem& task, bool deciphered);
    bool record(const SoftItem& task, bool ok, QString* error);
    void finalReport();

    // GUI thread.
    void startTransfer(const PackageTransfer::Request& request);
    void abortTransfer(quint64 generation, bool report);
    void wakeWorker(quint64 generation);
    void onProgress(int task, qint64 received, qint64 total);

    // Inputs, set before a run.
    QList<SoftItem> m_tasks;
    QByteArray m_cc;
    QByteArray m_token;
    QByteArray m_serialNo;

    // Shared between the two threads; the event orders the handlers'
    // writes before the worker's reads.
    QAtomicInt m_stop;
    std::atomic<bool> m_paused;
    std::atomic<bool> m_dataSeen;
    std::atomic<bool> m_transferComplete;
    std::atomic<bool> m_refused;
    std::atomic<bool> m_pauseInterrupted;
    std::atomic<int> m_taskIndex;
    std::atomic<int> m_stage;
    std::atomic<quint64> m_generation;
    ManualResetEvent m_event;
    mutable QMutex m_lock; // the results and the install folder
    char m_results[MaxResults];
    QString m_installFolder;

    // Worker thread only.
    int m_taskType = 0;
    int m_installFailures = 0;
    QString m_packagePath;
    QString m_folderHeld; // why "Update" could not be had, once it could not
    PackageStore::Keeping m_keeping; // the package's marker until it is recorded
    QString m_host;
    int m_port = 80;
    QString m_pathPrefix;

    // GUI thread only.
    PackageTransfer* m_transfer;
};

#endif
