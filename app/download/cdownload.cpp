#include "cdownload.h"

#include "ctavrobottombar.h"
#include "ctavrobutton.h"
#include "fixedtext.h"
#include "installerlauncher.h"
#include "logonrun.h"
#include "qrxglobalconfig.h"
#include "qrxprogressbar.h"
#include "tavrotr.h"
#include "winpath.h"

#include "ui_cdownload.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStandardItemModel>

#include <cstring>

namespace {

const int Columns = 5;
const int ProgressColumn = 4;
const int ButtonSlot = 5;
const int ColumnWeights[Columns] = { 50, 50, 424, 200, 300 };
const int WorkerWaitMs = 3000;

// Server refusals seen by every download dialog of the process.
int g_refusalReports = 0;

QFont tableFont()
{
    QFont font(QStringLiteral("微软雅黑"), 12, 50, false);
    return font;
}

// "1023B", "999KB", "1,000KB": a size without a known total.
QString sizeText(int done)
{
    if (done < 1024)
        return QStringLiteral("%1B").arg(done);
    const int k = done / 1024;
    if (k < 1000)
        return QStringLiteral("%1KB").arg(k);
    return QString::asprintf("%d,%03dKB", k / 1000, k % 1000);
}

int percent(int done, int total)
{
    return int(qint64(done) * 100 / total);
}

} // namespace

CDownload::CDownload(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , m_worker(this)
    , m_nonDiagFailures(0)
    , m_bottomBar(nullptr)
    , m_model(nullptr)
    , m_ui(new Ui::Download)
{
    m_ui->setupUi(this);
    resize(800, 600);
    m_ui->qrxtableview_download->setEnabled(true);
    m_ui->qrxtableview_download->setGeometry(0, 0, 800, 560);
    setMinimumSize(800, 600);
    setMaximumSize(16777215, 16777215);
    resize(800, 600);

    initTable();
    initBottomBar();

    setWindowTitle(tavroupdate::tr("下载"));
    setWindowIcon(QIcon(QStringLiteral(":/images/download.png")));

    connect(&m_worker, &QThreadDownload::Started, this, &CDownload::downloadStarted);
    connect(&m_worker, &QThreadDownload::Done, this, &CDownload::downloadDone);
    connect(&m_worker, &QThreadDownload::DownloadProgress, this, &CDownload::downloadProgress);
    connect(&m_worker, &QThreadDownload::InstallProgress, this, &CDownload::installProgress);
    connect(&m_worker, &QThreadDownload::uDiskFreeSapce, this, &CDownload::uDiskFreeSapce);
    connect(&m_worker, &QThreadDownload::installFailed, this, &CDownload::installFailed);
    connect(&m_worker, &QThreadDownload::downloadFailed, this, &CDownload::installFailed);

    std::memset(cc, 0, sizeof cc);
    std::memset(token, 0, sizeof token);
    std::memset(serialNo, 0, sizeof serialNo);
}

CDownload::~CDownload()
{
    stopWorker();
    delete m_ui;
}

void CDownload::initTable()
{
    QTableView* table = m_ui->qrxtableview_download;
    table->setWordWrap(true);
    table->setEnabled(true);
    table->verticalHeader()->hide();
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_model = new QStandardItemModel(0, Columns, this);
    m_model->setHorizontalHeaderLabels({ tavroupdate::tr("序号"), QString(), tavroupdate::tr("名称"),
                                         tavroupdate::tr("安装版本"), tavroupdate::tr("安装进度") });
    table->setModel(m_model);
    for (int row = 0; row < m_model->rowCount(); ++row)
        table->setRowHeight(row, RowHeight);
    setColumnWidths(table->width());
}

void CDownload::initBottomBar()
{
    m_bottomBar = new CTavroBottomBar(this);
    m_bottomBar->resize(width(), m_bottomBar->height());
    m_bottomBar->move(0, height() - m_bottomBar->height());
    CTavroButton* pause = new CTavroButton(this);
    m_bottomBar->AddWidgetToBottomBar(ButtonSlot, pause);
    setButtonLook(PauseLook);
    m_bottomBar->AdjustBottomBar();
    connect(pause, &CTavroButton::clicked, this, &CDownload::onPause);
}

void CDownload::setColumnWidths(int width)
{
    QTableView* table = m_ui->qrxtableview_download;
    for (int c = 0; c < Columns; ++c)
        table->setColumnWidth(c, width * ColumnWeights[c] / 1024 + 1);
}

CTavroButton* CDownload::button() const
{
    if (!m_bottomBar)
        return nullptr;
    const QList<CTavroButton*>& entries = m_bottomBar->GetBottomBarList();
    return entries.size() > ButtonSlot ? entries.at(ButtonSlot) : nullptr;
}

void CDownload::setButtonLook(ButtonLook look)
{
    CTavroButton* b = button();
    if (!b)
        return;
    QString icon;
    QString text;
    switch (look) {
    case PauseLook:
        icon = QStringLiteral("operation_pause");
        text = tavroupdate::tr("暂停");
        break;
    case ContinueLook:
        icon = QStringLiteral("operation_start");
        text = tavroupdate::tr("继续");
        break;
    case RetryLook:
        icon = QStringLiteral("operation_retry");
        text = tavroupdate::tr("重试");
        break;
    }
    b->SetNormalImage(QRXGlobalConfig::GetOperationIcon(icon, QRXButton::Normal));
    b->SetPressedImage(QRXGlobalConfig::GetOperationIcon(icon, QRXButton::Pressed));
    b->SetDisabledImage(QRXGlobalConfig::GetOperationIcon(icon, QRXButton::Disabled));
    b->SetText(text);
}

void CDownload::showRetry()
{
    CTavroButton* b = button();
    if (!b)
        return;
    b->setUpdatesEnabled(false);
    setButtonLook(RetryLook);
    b->setEnabled(true);
    m_bottomBar->AdjustBottomBar();
    b->setUpdatesEnabled(true);
}

void CDownload::setUpgradableList(const QList<SoftItem>& list)
{
    m_upgradableList = list;
}

void CDownload::setDownloadList(const QList<SoftItem>& list)
{
    resetWorker();
    m_worker.clearResults();
    m_downloadList = list;

    QTableView* table = m_ui->qrxtableview_download;
    table->setUpdatesEnabled(false);
    m_model->clear();
    m_model->setColumnCount(Columns);
    m_model->setHorizontalHeaderLabels({ tavroupdate::tr("序号"), QString(), tavroupdate::tr("名称"),
                                         tavroupdate::tr("安装版本"), tavroupdate::tr("安装进度") });
    const QFont font = tableFont();
    for (int j = 0; j < m_downloadList.size(); ++j) {
        const SoftItem& task = m_downloadList.at(j);
        QList<QStandardItem*> row;
        auto* number = new QStandardItem(QString::number(j + 1));
        number->setFont(font);
        auto* icon = new QStandardItem(QIcon(task.type == 1 ? QStringLiteral(":/images/tavro.png")
                                                             : QStringLiteral(":/images/device.png")),
                                       QString());
        auto* name = new QStandardItem(FixedText::text(task.softName));
        name->setFont(font);
        auto* version = new QStandardItem(FixedText::text(task.upgradeVersion));
        version->setFont(font);
        row << number << icon << name << version;
        for (QStandardItem* item : qAsConst(row))
            item->setEditable(false);
        m_model->appendRow(row);
    }
    for (int r = 0; r < m_model->rowCount(); ++r)
        table->setRowHeight(r, RowHeight);
    setColumnWidths(table->width());
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setUpdatesEnabled(true);
}

void CDownload::startDownload()
{
    m_worker.setTasks(m_downloadList);
    m_worker.setAccountTexts(FixedText::bytes(cc, sizeof cc), FixedText::bytes(token, sizeof token),
                             FixedText::bytes(serialNo, sizeof serialNo));
    m_worker.start(QThread::IdlePriority);
}

void CDownload::stopWorker()
{
    if (!m_worker.isRunning())
        return;
    m_worker.setStop(true);
    if (!m_worker.wait(WorkerWaitMs)) {
        qWarning() << "The download worker did not end within" << WorkerWaitMs << "ms; waiting for it";
        m_worker.wait();
    }
    // Reports the stopped run still had on their way are not for the next one.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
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
    CTavroButton* b = button();
    if (!m_worker.isRunning()) {
        // The batch has ended: this is the retry of what did not succeed.
        m_worker.setTasks(m_downloadList);
        m_worker.start(QThread::IdlePriority);
        if (b) {
            setButtonLook(PauseLook);
            b->setEnabled(true);
            m_bottomBar->AdjustBottomBar();
        }
        return;
    }
    m_worker.setPause(!m_worker.isPaused());
    if (!b)
        return;
    b->setUpdatesEnabled(false);
    setButtonLook(m_worker.isPaused() ? ContinueLook : PauseLook);
    b->setEnabled(true);
    m_bottomBar->AdjustBottomBar();
    b->setUpdatesEnabled(true);
}

QProgressBar* CDownload::progressCell(int row, bool create, QWidget* parent)
{
    QTableView* table = m_ui->qrxtableview_download;
    const QModelIndex index = m_model->index(row, ProgressColumn);
    if (!index.isValid())
        return nullptr;
    auto* cell = qobject_cast<QProgressBar*>(table->indexWidget(index));
    if (cell || !create)
        return cell;
    cell = new QRXProgressBar(parent);
    cell->reset();
    cell->setValue(0);
    table->setIndexWidget(index, cell);
    return cell;
}

void CDownload::setCellLook(QProgressBar* cell, Look look)
{
    static const char* const colours[3][2] = { { "#24A5CA", "#A3E2FF" },
                                               { "#00ff00", "#ccffcc" },
                                               { "#9e9a00", "#ffff93" } };
    const QString sheet =
        QStringLiteral("QProgressBar:horizontal{border: 0px solid #3E3E3E;border-radius: 0px;"
                       "background-color: qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, "
                       "stop:0 #9C9B9B, stop:1 #F4F5F4);}"
                       "QProgressBar::chunk:horizontal{background-color: qlineargradient(spread:pad, "
                       "x1:0, y1:1, x2:0, y2:0, stop:0 %1, stop:1 %2);}")
            .arg(QLatin1String(colours[look][0]), QLatin1String(colours[look][1]));
    cell->setStyleSheet(sheet);
}

void CDownload::downloadStarted(int index)
{
    QTableView* table = m_ui->qrxtableview_download;
    if (index >= 0 && index < m_model->rowCount())
        progressCell(index, true, table);
    if (CTavroButton* b = button())
        b->setEnabled(true);
    const int barHeight = m_bottomBar ? m_bottomBar->height() : 0;
    const int visible = (height() - barHeight) / RowHeight;
    if (index >= visible) {
        QScrollBar* bar = table->verticalScrollBar();
        bar->setValue(bar->value() + 1);
    }
}

void CDownload::downloadProgress(int index, int done, int total)
{
    if (index < 0 || index >= m_model->rowCount() || total < 0)
        return;
    QProgressBar* cell = progressCell(index, false, nullptr);
    if (!cell)
        return;
    if (total > 0) {
        if (cell->value() == 0)
            setCellLook(cell, Blue);
        cell->setFormat(tavroupdate::tr("已下载：") + QStringLiteral("%p%"));
        cell->setValue(percent(done, total));
    } else {
        cell->setFormat(tavroupdate::tr("已下载：") + sizeText(done));
        cell->setValue(100);
    }
}

void CDownload::installProgress(int index, int done, int total)
{
    if (index < 0 || index >= m_model->rowCount())
        return;
    QProgressBar* cell = progressCell(index, true, this);
    if (total <= 0 || !cell)
        return;
    setCellLook(cell, Green);
    cell->setFormat(tavroupdate::tr("已安装：") + QStringLiteral("%p%"));
    cell->setValue(percent(done, total));
}

void CDownload::uDiskFreeSapce()
{
    if (CTavroButton* b = button())
        b->setEnabled(false);
    QMessageBox box(QMessageBox::Information, tavroupdate::tr("提示"),
                    tavroupdate::tr("U盘空间不足，请换空间更大的U盘，或者U盘接触不良，程序将退出安装！"),
                    QMessageBox::Ok, this);
    box.exec();
}

void CDownload::installFailed(int index, const QString& reason)
{
    if (QProgressBar* cell = progressCell(index, false, nullptr))
        cell->setToolTip(reason);
}

int CDownload::remainingCount() const
{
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
    if (index == -2 && !ok && stage == 1) {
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
    if (index == -3 && !ok && stage == 1) {
        QMessageBox box(QMessageBox::Critical, tavroupdate::tr("提示"), tavroupdate::tr("网络故障，请检测网络后再试！"),
                        QMessageBox::Ok, this);
        box.exec();
        showRetry();
        return;
    }
    // 3. Unfinished installations go to the installer.
    if (index == -1 && !ok && stage == 3 && m_nonDiagFailures > 0) {
        bool started = false;
        startInstallerOrRegister(&started);
        if (started)
            return;
    }
    // 4. / 5. The button after a batch.
    if (index == -1 && !ok && stage == 3)
        showRetry();
    if (index == -1 && ok) {
        if (CTavroButton* b = button())
            b->setEnabled(false);
    }
    // 6.
    if (index >= 0 && index < m_downloadList.size() && !ok && m_downloadList.at(index).type != 1)
        ++m_nonDiagFailures;
    // 7. The row.
    if (index >= 0 && index < m_model->rowCount()) {
        QProgressBar* cell = progressCell(index, true, this);
        if (cell) {
            cell->setValue(100);
            if (stage == 1 && ok) {
                cell->setFormat(tavroupdate::tr("下载成功"));
            } else if (stage == 1) {
                setCellLook(cell, Yellow);
                cell->setFormat(tavroupdate::tr("下载失败"));
            } else if (ok) {
                setCellLook(cell, Green);
                cell->setFormat(tavroupdate::tr("安装成功"));
            } else {
                setCellLook(cell, Yellow);
                cell->setFormat(tavroupdate::tr("重启安装"));
            }
        }
    }
    // 8. The entries not in this batch.
    if (index == -1 && ok) {
        const int remaining = remainingCount();
        if (remaining > 0) {
            QMessageBox ask(QMessageBox::Information, tavroupdate::tr("提示"),
                            tavroupdate::tr("还有%1个车型软件%2可升级，您要继续升级吗？").arg(remaining).arg(QString()),
                            QMessageBox::Ok | QMessageBox::Cancel, this);
            if (ask.exec() == QMessageBox::Ok) {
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
    if (index == -1 && !ok && stage == 3) {
        QMessageBox box(QMessageBox::Critical, tavroupdate::tr("提示"), tavroupdate::tr("下载安装失败！"),
                        QMessageBox::Ok, this);
        box.exec();
    } else if (index == -1 && ok && stage == 3) {
        QMessageBox box(QMessageBox::Information, tavroupdate::tr("提示"), tavroupdate::tr("下载安装完毕！"),
                        QMessageBox::Ok, this);
        box.exec();
    }
}

void CDownload::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
}

void CDownload::resizeEvent(QResizeEvent* event)
{
    Q_UNUSED(event);
    const QRect g = geometry();
    const int barHeight = m_bottomBar ? m_bottomBar->height() : 0;
    if (m_bottomBar) {
        m_bottomBar->resize(g.width(), barHeight);
        m_bottomBar->move(0, g.height() - barHeight);
    }
    // The table ends where the bar begins, so the bar hides no row.
    m_ui->qrxtableview_download->setGeometry(0, 0, g.width(), g.height() - barHeight);
    setColumnWidths(g.width());
}
