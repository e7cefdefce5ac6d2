/*
 * Drives a batch against the old web service on top of CDownloadBase's table and button. The
 * worker gets its task list in setDownloadList, and its credentials and vehicles folder at each
 * start, from the process-wide client and currentVehicleFolder. A retry from the button therefore
 * reruns the worker on the list it already holds. downloadDone only updates rows and the button,
 * and nothing is counted across the batch.
 */
#include "cdownload4oldweb.h"

#include "cmyqhttp.h"
#include "ctavrobottombar.h"
#include "ctavrobutton.h"
#include "currentvalues.h"
#include "downloadreport.h"
#include "tavrotr.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProgressBar>
#include <QResizeEvent>
#include <QStandardItemModel>

CDownload4oldweb::CDownload4oldweb(QWidget* parent, Qt::WindowFlags flags)
    : CDownloadBase(parent, flags)
    , m_worker(this)
{
    if (CTavroButton* b = button()) {
        // Enabled from construction here, whereas CDownload keeps it disabled until the first task
        // starts.
        b->setEnabled(true);
        connect(b, &CTavroButton::clicked, this, &CDownload4oldweb::onPause);
    }
    connect(&m_worker, &CThreadDownload4oldweb::Done, this, &CDownload4oldweb::downloadDone);
    connect(&m_worker, &CThreadDownload4oldweb::DownloadProgress, this, &CDownload4oldweb::downloadProgress);
    connect(&m_worker, &CThreadDownload4oldweb::InstallProgress, this, &CDownload4oldweb::installProgress);
    connect(&m_worker, &CThreadDownload4oldweb::Started, this, &CDownload4oldweb::downloadStarted);
    connect(&m_worker, &CThreadDownload4oldweb::uDiskFreeSapce, this, &CDownload4oldweb::uDiskFreeSapce);
    connect(&m_worker, &CThreadDownload4oldweb::installFailed, this, &CDownload4oldweb::installFailed);
    // Why a download failed goes to its row, as in the web service's dialog.
    connect(&m_worker, &CThreadDownload4oldweb::downloadFailed, this, &CDownload4oldweb::installFailed);
}

CDownload4oldweb::~CDownload4oldweb()
{
    // The row and done slots are detached before the wait, so reports the worker emits while it
    // stops no longer update rows.
    disconnect(&m_worker, &CThreadDownload4oldweb::Done, this, &CDownload4oldweb::downloadDone);
    disconnect(&m_worker, &CThreadDownload4oldweb::DownloadProgress, this, &CDownload4oldweb::downloadProgress);
    disconnect(&m_worker, &CThreadDownload4oldweb::InstallProgress, this, &CDownload4oldweb::installProgress);
    disconnect(&m_worker, &CThreadDownload4oldweb::Started, this, &CDownload4oldweb::downloadStarted);
    disconnect(&m_worker, &CThreadDownload4oldweb::installFailed, this, &CDownload4oldweb::installFailed);
    disconnect(&m_worker, &CThreadDownload4oldweb::downloadFailed, this, &CDownload4oldweb::installFailed);
    stopWorker();
}

void CDownload4oldweb::setDownloadList(const QList<SoftItem>& list)
{
    // The worker reads its own copy of the list: a running one ends first.
    stopWorker();
    // The worker keeps this list for every later start, retries included.
    m_worker.setTasks(list);
    rebuildTable(list);
}

void CDownload4oldweb::startDownload()
{
    startWorker();
}

void CDownload4oldweb::startWorker()
{
    const CMyQHttp* account = CMyQHttp::instance();
    // Read again at each start, including a retry from the button.
    m_worker.setCredentials(account->serialNo(), account->userName(), account->password());
    m_worker.setVehicleFolder(currentVehicleFolder);
    m_worker.start(QThread::IdlePriority);
}

void CDownload4oldweb::stopWorker()
{
    stopAndWait(m_worker, "The old-web download worker");
}

void CDownload4oldweb::onPause()
{
    if (!m_worker.isRunning()) {
        // The batch has ended: this is the retry of what did not succeed.
        startWorker();
        showPauseState(false);
        return;
    }
    m_worker.setPause(!m_worker.isPaused());
    showPauseState(m_worker.isPaused());
}

void CDownload4oldweb::downloadDone(int index, bool ok, int stage)
{
    // Only rows that have started are reported on.
    if (index < 0 || index >= m_model->rowCount())
        return;
    // create is false, so a report for a row without its progress widget is dropped.
    QProgressBar* cell = progressCell(index, false, nullptr);
    if (!cell)
        return;
    if (ok) {
        if (stage == DownloadReport::DownloadStage) {
            cell->setFormat(tavroupdate::tr("下载成功"));
        } else if (stage == DownloadReport::InstallStage) {
            cell->setFormat(tavroupdate::tr("安装成功"));
        } else if (stage == DownloadReport::RunStage) {
            if (CTavroButton* b = button())
                b->setEnabled(false);
        }
        return;
    }
    // Every failure, whatever its stage, first puts the button in the retry look.
    showRetry();
    if (stage == DownloadReport::DownloadStage) {
        cell->setFormat(tavroupdate::tr("下载失败"));
        // One message box for each failed download, not one per batch.
        showMessage(true, tavroupdate::tr("网络故障，请检测网络后再登录！"));
    } else if (stage == DownloadReport::InstallStage) {
        // A failed install turns yellow with the install-at-restart text, and other failed stages
        // change only the button.
        setCellLook(cell, Yellow);
        cell->setFormat(tavroupdate::tr("重启安装"));
    }
}

void CDownload4oldweb::resizeEvent(QResizeEvent* event)
{
    Q_UNUSED(event);
    // false gives each column exactly its weighted share, unlike CDownload's extra pixel.
    layoutToSize(geometry().size(), false);
}
