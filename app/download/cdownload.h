#ifndef CDOWNLOAD_H
#define CDOWNLOAD_H

#include "qthreaddownload.h"
#include "softitem.h"

#include <QDialog>
#include <QList>

class CTavroBottomBar;
class CTavroButton;
class QProgressBar;
class QStandardItemModel;

namespace Ui {
class Download;
}

// The download dialog of the web-service path: one row per task with its
// progress, a pause / continue / retry button, and at the end of a batch the
// offer of the remaining upgradable entries, the completion message or the
// hand-over of unfinished installations to the installer.
//
// The main window fills the three texts, sets the lists, starts the
// download and runs the dialog modally. Closing the dialog stops the worker
// and waits for it; the worker is never terminated.
class CDownload : public QDialog
{
    Q_OBJECT
public:
    CDownload(QWidget* parent, Qt::WindowFlags flags);
    ~CDownload() override;

    void setUpgradableList(const QList<SoftItem>& list);
    void setDownloadList(const QList<SoftItem>& list);
    void startDownload();

    QThreadDownload* worker() { return &m_worker; }

    // Filled by the main window before the worker starts.
    char cc[260];
    char token[260];
    char serialNo[260];

    static const int RowHeight = 35;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onPause();
    void downloadStarted(int index);
    void downloadDone(int index, bool ok, int stage);
    void downloadProgress(int index, int done, int total);
    void installProgress(int index, int done, int total);
    void uDiskFreeSapce();
    void installFailed(int index, const QString& reason);

private:
    enum Look { Blue, Green, Yellow };
    enum ButtonLook { PauseLook, ContinueLook, RetryLook };

    void initTable();
    void initBottomBar();
    void resetWorker();
    void stopWorker();
    int remainingCount() const;
    void setColumnWidths(int width);
    CTavroButton* button() const;
    void setButtonLook(ButtonLook look);
    void showRetry();
    QProgressBar* progressCell(int row, bool create, QWidget* parent);
    static void setCellLook(QProgressBar* cell, Look look);
    void startInstallerOrRegister(bool* started);

    QList<SoftItem> m_upgradableList;
    QList<SoftItem> m_downloadList;
    QThreadDownload m_worker;
    int m_nonDiagFailures;
    CTavroBottomBar* m_bottomBar;
    QStandardItemModel* m_model;
    Ui::Download* m_ui;
};

#endif
