#ifndef CDOWNLOAD_H
#define CDOWNLOAD_H

#include "cdownloadbase.h"
#include "qthreaddownload.h"
#include "softitem.h"

#include <QList>

// The download dialog of the web-service path: one row per task with its
// progress, a pause / continue / retry button, and at the end of a batch the
// offer of the remaining upgradable entries, the completion message or the
// hand-over of unfinished installations to the installer.
//
// The main window fills the three texts, sets the lists, starts the
// download and runs the dialog modally. Closing the dialog stops the worker
// and waits for it; the worker is never terminated.
class CDownload : public CDownloadBase
{
    Q_OBJECT
public:
    CDownload(QWidget* parent, Qt::WindowFlags flags);
    ~CDownload() override;

    void setDownloadList(const QList<SoftItem>& list);
    void startDownload();

    QThreadDownload* worker() { return &m_worker; }

    // Filled by the main window before the worker starts.
    char cc[260];
    char token[260];
    char serialNo[260];

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onPause();
    void downloadDone(int index, bool ok, int stage);

private:
    void resetWorker();
    void stopWorker();
    int remainingCount() const;
    void startInstallerOrRegister(bool* started);

    QThreadDownload m_worker;
    int m_nonDiagFailures;
};

#endif
