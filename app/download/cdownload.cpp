/*
 * Drives one web-service download batch: CDownloadBase owns the table, the button and the row
 * slots, and this class adds the worker, the three account texts and the end-of-batch decisions.
 * setDownloadList stops any running worker and rebuilds the rows, and startDownload then hands the
 * worker that same list and the texts, so setDownloadList must come first. Worker reports arrive
 * as signals, and downloadDone handles them in numbered steps, where an early step may return
 * before the row and end-of-batch steps run. The button either flips the pause flag or, once the
 * worker has ended, restarts it as a retry.
 */
#include "cdownload.h"

#include "ctavrobottombar.h"
#include "ctavrobutton.h"
#include "downloadreport.h"
#include "fixedtext.h"
#include "installerlauncher.h"
#include "logonrun.h"
#include "softtype.h"
#include "tavrotr.h"
#include "winpath.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressBar>
#include <QResizeEvent>
#include <QStandardItemModel>

#include <cstring>

namespace {

// Server refusals seen by every download dialog of the process.
int g_refusalReports = 0;

} // namespace

CDownload::CDownload(QWidget* parent, Qt::WindowFlags flags)
    : CDownloadBase(parent, flags)
    , m_worker(this)
    , m_nonDiagFailures(0)
{
    // button() gives null when the bottom bar has no entry at its slot, and then no pause or retry
    // is wired.
    if (CTavroButton* b = button())
        connect(b, &CTavroButton::clicked, this, &CDownload::onPause);
    connect(&m_worker, &QThreadDownload::Started, this, &CDownload::downloadStarted);
    connect(&m_worker, &QThreadDownload::Done, this, &CDownload::downloadDone);
    connect(&m_worker, &QThreadDownload::DownloadProgress, this, &CDownload::downloadProgress);
    connect(&m_worker, &QThreadDownload::InstallProgress, this, &CDownload::installProgress);
    connect(&m_worker, &QThreadDownload::uDiskFreeSapce, this, &CDownload::uDiskFreeSapce);
    connect(&m_worker, &QThreadDownload::installFailed, this, &CDownload::installFailed);
    // A download failure reuses installFailed, which only puts the reason into the row's tooltip.
    connect(&m_worker, &QThreadDownload::downloadFailed, this, &CDownload::installFailed);

    // The three texts start zeroed, so a field the main window leaves unfilled holds no stray
    // bytes when startDownload reads it.
    std::memset(cc, 0, sizeof cc);
    std::memset(token, 0, sizeof token);
    std::memset(serialNo, 0, sizeof serialNo);
}

CDownload::~CDownload()
{
    // m_worker is a member QThread that is destroyed after this body, and Qt aborts when a running
    // thread is destroyed, so it has to end here.
    stopWorker();
}

void CDownload::setDownloadList(const QList<SoftItem>& list)
{
    // The old worker is stopped before its results are cleared and the rows rebuilt, so it no
    // longer runs while both change.
    resetWorker();
    m_worker.clearResults();
    rebuildTable(list);
}

void CDownload::startDownload()
{
    // Reads m_downloadList, which rebuildTable set during setDownloadList.
    m_worker.setTasks(m_downloadList);
    m_worker.setAccountTexts(FixedText::bytes(cc, sizeof cc), FixedText::bytes(token, sizeof token),
                             FixedText::bytes(serialNo, sizeof serialNo));
    // The button stays disabled from resetWorker until the first Started report, whose base slot
    // enables it.
    m_worker.start(QThread::IdlePriority);
}

void CDownload::stopWorker()
{
    stopAndWait(m_worker, "The download worker");
}

void CDownload::resetWorker()
{
    if (CTavroButton* b = button()) {
        setButtonLook(PauseLook);
        m_bottomBar->AdjustBottomBar();
        b->setEnabled(false);
    }
    stopWorker();
}

void CDownload::onPause()
{
    if (!m_worker.isRunning()) {
        // The batch has ended: this is the retry of what did not succeed.
        m_worker.setTasks(m_downloadList);
        m_worker.start(QThread::IdlePriority);
        showPauseState(false);
        return;
    }
    // While the worker runs, each click flips the flag, and the button shows continue when paused
    // and pause otherwise.
    m_worker.setPause(!m_worker.isPaused());
    showPauseState(m_worker.isPaused());
}

int CDownload::remainingCount() const
{
    // Entries match on softId, type and lang together, and each upgradable entry without a match
    // counts once, duplicates included. Example: five upgradable entries, two of them in the
    // batch, give 3.
    int count = 0;
    for (const SoftItem& entry : m_upgradableList) {
        bool inBatch = false;
        for (const SoftItem& task : m_downloadList) {
            if (task.softId == entry.softId && task.type == entry.type && task.lang == entry.lang) {
                inBatch = true;
                break;
            }
        }
        if (!inBatch)
            ++count;
    }
    return count;
}

void CDownload::startInstallerOrRegister(bool* started)
{
    *started = false;
    // The installer runs only if the user agrees, and a Cancel or a failed start both fall through
    // to the registration below.
    QMessageBox ask(QMessageBox::Information, tavroupdate::tr("提示"),
                    tavroupdate::tr("安装未完成，由于相关应用程序正在运行。需要立刻关闭相关应用程序来完成安装么？"
                                    "否则将在电脑重启后再安装！"),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    if (ask.exec() == QMessageBox::Ok) {
        const QString installer = QCoreApplication::applicationDirPath() + QStringLiteral("/temp/Setup.exe");
        QString why;
        if (InstallerLauncher::startInstaller(installer, &why)) {
            *started = true;
            return;
        }
        // Not started: the installation stays unfinished, as after Cancel.
        qWarning().noquote() << "The installer did not start:" << why;
    }
    // This fixed path is registered for the next logon only if the file exists, a failed
    // registration is only logged, and started stays false.
    const QString atLogon = QStringLiteral("C:\\Orbel\\temp\\Setup.exe");
    if (QFileInfo::exists(WinPath::toNative(atLogon))) {
        QString why;
        if (!LogonRun::registerRunOnce(atLogon, QStringList(), &why))
            qWarning().noquote() << "The installer is not registered for the next logon:" << why;
    }
}

void CDownload::downloadDone(int index, bool ok, int stage)
{
    // 1. Refusals: every third one of the process is shown.
    if (index == DownloadReport::Refused && !ok && stage == DownloadReport::DownloadStage) {
        // The counter is shared by every dialog of the process. Trace: at 0 and 1 it is bumped and
        // the report ignored, and at 2 it returns to 0 and the message and retry look appear, so
        // the 3rd, 6th and 9th refusals are shown.
        const int seen = g_refusalReports;
        g_refusalReports = seen + 1;
        if (seen < 2)
            return;
        g_refusalReports = 0;
        QMessageBox box(QMessageBox::Critical, tavroupdate::tr("提示"), tavroupdate::tr("网络故障，请检测网络后再登录！"),
                        QMessageBox::Ok, this);
        box.exec();
        showRetry();
        return;
    }
    // 2. No network.
    if (index == DownloadReport::NoNetwork && !ok && stage == DownloadReport::DownloadStage) {
        QMessageBox box(QMessageBox::Critical, tavroupdate::tr("提示"), tavroupdate::tr("网络故障，请检测网络后再试！"),
                        QMessageBox::Ok, this);
        box.exec();
        showRetry();
        return;
    }
    // 3. Unfinished installations go to the installer.
    if (index == DownloadReport::RunEnded && !ok && stage == DownloadReport::RunStage && m_nonDiagFailures > 0) {
        // m_nonDiagFailures is raised by earlier per-task failures of non-diagnostic software,
        // counted only for indices inside the task list. A started installer ends the handling
        // here, with no retry look and no message.
        bool started = false;
        startInstallerOrRegister(&started);
        if (started)
            return;
    }
    // 4. / 5. The button after a batch.
    if (index == DownloadReport::RunEnded && !ok && stage == DownloadReport::RunStage)
        showRetry();
    if (index == DownloadReport::RunEnded && ok) {
        if (CTavroButton* b = button())
            b->setEnabled(false);
    }
    // 6.
    if (index >= 0 && index < m_downloadList.size() && !ok && m_downloadList.at(index).type != SoftType::Diagnostic)
        ++m_nonDiagFailures;
    // 7. The row.
    if (index >= 0 && index < m_model->rowCount()) {
        // The widget is created if the row never started, and every finished row shows a full bar
        // with a text by stage and outcome, while a successful download keeps its current look.
        QProgressBar* cell = progressCell(index, true, this);
        if (cell) {
            cell->setValue(100);
            if (stage == DownloadReport::DownloadStage && ok) {
                cell->setFormat(tavroupdate::tr("下载成功"));
            } else if (stage == DownloadReport::DownloadStage) {
                setCellLook(cell, Yellow);
                cell->setFormat(tavroupdate::tr("下载失败"));
            } else if (ok) {
                setCellLook(cell, Green);
                cell->setFormat(tavroupdate::tr("安装成功"));
            } else {
                setCellLook(cell, Yellow);
                // Any failure outside the download stage gets the yellow install-at-restart text.
                cell->setFormat(tavroupdate::tr("重启安装"));
            }
        }
    }
    // 8. The entries not in this batch.
    if (index == DownloadReport::RunEnded && ok) {
        const int remaining = remainingCount();
        // When entries outside the batch remain, the question replaces the end message, and this
        // branch returns on Ok and on Cancel alike.
        if (remaining > 0) {
            QMessageBox ask(QMessageBox::Information, tavroupdate::tr("提示"),
                            tavroupdate::tr("还有%1个车型软件%2可升级，您要继续升级吗？").arg(remaining).arg(QString()),
                            QMessageBox::Ok | QMessageBox::Cancel, this);
            if (ask.exec() == QMessageBox::Ok) {
                // Removes in place: k only advances past a kept entry, because removeAt shifts the
                // next entry into slot k. Example: upgradable A B C D E with batch A B leaves C D
                // E, which becomes the next batch, and at its end remainingCount finds none, so
                // step 9 can show the completion message.
                for (int k = 0; k < m_upgradableList.size();) {
                    const SoftItem& entry = m_upgradableList.at(k);
                    bool inBatch = false;
                    for (const SoftItem& task : qAsConst(m_downloadList)) {
                        if (task.softId == entry.softId && task.type == entry.type && task.lang == entry.lang) {
                            inBatch = true;
                            break;
                        }
                    }
                    if (inBatch)
                        m_upgradableList.removeAt(k);
                    else
                        ++k;
                }
                setDownloadList(m_upgradableList);
                startDownload();
            }
            return;
        }
    }
    // 9. The end of the batch.
    if (index == DownloadReport::RunEnded && !ok && stage == DownloadReport::RunStage) {
        // Reached after a failed batch that started no installer, or after a successful one with
        // nothing left to offer.
        QMessageBox box(QMessageBox::Critical, tavroupdate::tr("提示"), tavroupdate::tr("下载安装失败！"),
                        QMessageBox::Ok, this);
        box.exec();
    } else if (index == DownloadReport::RunEnded && ok && stage == DownloadReport::RunStage) {
        QMessageBox box(QMessageBox::Information, tavroupdate::tr("提示"), tavroupdate::tr("下载安装完毕！"),
                        QMessageBox::Ok, this);
        box.exec();
    }
}

void CDownload::resizeEvent(QResizeEvent* event)
{
    Q_UNUSED(event);
    // true adds one pixel to each column width, where the old-web dialog passes false.
    layoutToSize(geometry().size(), true);
}
