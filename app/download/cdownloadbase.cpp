/*
 * Shared machinery of the download dialogs: a five-column table whose last column holds a progress
 * widget per row, and a bottom bar whose button shows pause, continue or retry. Subclasses call
 * rebuildTable to turn a task list into rows, then feed worker reports into the row slots, which
 * address rows by task index through progressCell. The widget appears when a task starts, installs
 * or finishes, and download progress before then is dropped. layoutToSize keeps the bar under the
 * table, and waitAndDropReports ends a worker and discards its queued reports.
 */
#include "cdownloadbase.h"

#include "ctavrobottombar.h"
#include "ctavrobutton.h"
#include "fixedtext.h"
#include "qrxglobalconfig.h"
#include "qrxprogressbar.h"
#include "softtype.h"
#include "tavrotr.h"

#include "ui_cdownload.h"

#include <QThread>
#include <QDebug>
#include <QCoreApplication>
#include <QHeaderView>
#include <QIcon>
#include <QMessageBox>
#include <QScrollBar>
#include <QStandardItemModel>

namespace {

// Column 4 carries the progress widget, and ButtonSlot is the button's index in the bottom bar's
// list, used both when adding it and in button().
const int Columns = 5;
const int ProgressColumn = 4;
const int ButtonSlot = 5;
// The weights add up to 1024, the divisor in setColumnWidths, so the five columns fill the width
// up to rounding.
const int ColumnWeights[Columns] = { 50, 50, 424, 200, 300 };

QFont tableFont()
{
    QFont font(QStringLiteral("微软雅黑"), 12, 50, false);
    return font;
}

QStringList headerLabels()
{
    return { tavroupdate::tr("序号"), QString(), tavroupdate::tr("名称"), tavroupdate::tr("安装版本"),
             tavroupdate::tr("安装进度") };
}

// "1023B", "999KB", "1,000KB": a size without a known total.
QString sizeText(int done)
{
    // Whole kilobytes, truncated, with a separator above 999 KB: 1,048,576 bytes give k = 1024 and
    // "1,024KB", and k = 1005 gives "1,005KB".
    if (done < 1024)
        return QStringLiteral("%1B").arg(done);
    const int k = done / 1024;
    if (k < 1000)
        return QStringLiteral("%1KB").arg(k);
    return QString::asprintf("%d,%03dKB", k / 1000, k % 1000);
}

int percent(int done, int total)
{
    // Widened to 64 bits because done * 100 overflows int from about 21.5 million bytes. total
    // must be nonzero, which both callers check. Example: 30,000,000 of 60,000,000 gives 50.
    return int(qint64(done) * 100 / total);
}

} // namespace

CDownloadBase::CDownloadBase(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , m_bottomBar(nullptr)
    , m_model(nullptr)
    , m_ui(new Ui::Download)
{
    // Sizes are set before initTable and initBottomBar, since the first takes column widths from
    // the table's width and the second puts the bar at the dialog's bottom edge.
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
}

CDownloadBase::~CDownloadBase()
{
    // m_ui is a plain pointer owned here, while the widgets it built belong to the dialog.
    delete m_ui;
}

QTableView* CDownloadBase::table() const
{
    return m_ui->qrxtableview_download;
}

void CDownloadBase::initTable()
{
    QTableView* view = table();
    view->setWordWrap(true);
    view->setEnabled(true);
    view->verticalHeader()->hide();
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The model belongs to the dialog, and with no rows yet the row-height loop below does nothing
    // until rebuildTable.
    m_model = new QStandardItemModel(0, Columns, this);
    m_model->setHorizontalHeaderLabels(headerLabels());
    view->setModel(m_model);
    for (int row = 0; row < m_model->rowCount(); ++row)
        view->setRowHeight(row, RowHeight);
    setColumnWidths(view->width());
}

void CDownloadBase::initBottomBar()
{
    m_bottomBar = new CTavroBottomBar(this);
    m_bottomBar->resize(width(), m_bottomBar->height());
    m_bottomBar->move(0, height() - m_bottomBar->height());
    CTavroButton* pause = new CTavroButton(this);
    // button() later finds this button at the same slot.
    m_bottomBar->AddWidgetToBottomBar(ButtonSlot, pause);
    setButtonLook(PauseLook);
    m_bottomBar->AdjustBottomBar();
}

void CDownloadBase::setUpgradableList(const QList<SoftItem>& list)
{
    m_upgradableList = list;
}

void CDownloadBase::rebuildTable(const QList<SoftItem>& list)
{
    // Stored so that a row index and a task index are the same number.
    m_downloadList = list;
    QTableView* view = table();
    view->setUpdatesEnabled(false);
    // clear also drops the columns and header items, so both are set again.
    m_model->clear();
    m_model->setColumnCount(Columns);
    m_model->setHorizontalHeaderLabels(headerLabels());
    const QFont font = tableFont();
    for (int j = 0; j < m_downloadList.size(); ++j) {
        const SoftItem& task = m_downloadList.at(j);
        QList<QStandardItem*> row;
        auto* number = new QStandardItem(QString::number(j + 1));
        number->setFont(font);
        // Column 1 shows one icon for diagnostic software and another for everything else, and the
        // progress column gets no item, only a widget later.
        auto* icon = new QStandardItem(QIcon(task.type == SoftType::Diagnostic ? QStringLiteral(":/images/tavro.png")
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
        view->setRowHeight(r, RowHeight);
    setColumnWidths(view->width());
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setUpdatesEnabled(true);
}

void CDownloadBase::setColumnWidths(int width, bool plusOne)
{
    // Each width is width * weight / 1024, plus one with plusOne. Example at 800 pixels: 39, 39,
    // 331, 156 and 234, total 799, or 804 with plusOne.
    QTableView* view = table();
    for (int c = 0; c < Columns; ++c)
        view->setColumnWidth(c, width * ColumnWeights[c] / 1024 + (plusOne ? 1 : 0));
}

CTavroButton* CDownloadBase::button() const
{
    // Null before initBottomBar and whenever the bar's list has no entry at ButtonSlot, so every
    // caller checks for it.
    if (!m_bottomBar)
        return nullptr;
    const QList<CTavroButton*>& entries = m_bottomBar->GetBottomBarList();
    return entries.size() > ButtonSlot ? entries.at(ButtonSlot) : nullptr;
}

void CDownloadBase::setButtonLook(ButtonLook look)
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
    // Each look sets icons for the normal, pressed and disabled states.
    b->SetNormalImage(QRXGlobalConfig::GetOperationIcon(icon, QRXButton::Normal));
    b->SetPressedImage(QRXGlobalConfig::GetOperationIcon(icon, QRXButton::Pressed));
    b->SetDisabledImage(QRXGlobalConfig::GetOperationIcon(icon, QRXButton::Disabled));
    b->SetText(text);
}

void CDownloadBase::showRetry()
{
    CTavroButton* b = button();
    if (!b)
        return;
    // Updates are held while the icons and text change, and AdjustBottomBar runs once the new text
    // is set.
    b->setUpdatesEnabled(false);
    setButtonLook(RetryLook);
    b->setEnabled(true);
    m_bottomBar->AdjustBottomBar();
    b->setUpdatesEnabled(true);
}

void CDownloadBase::showPauseState(bool paused)
{
    CTavroButton* b = button();
    if (!b)
        return;
    b->setUpdatesEnabled(false);
    // Paused shows continue and running shows pause, and in both cases the button is enabled.
    setButtonLook(paused ? ContinueLook : PauseLook);
    b->setEnabled(true);
    m_bottomBar->AdjustBottomBar();
    b->setUpdatesEnabled(true);
}

QProgressBar* CDownloadBase::progressCell(int row, bool create, QWidget* parent)
{
    QTableView* view = table();
    const QModelIndex index = m_model->index(row, ProgressColumn);
    // A row out of range gives an invalid index and a null result.
    if (!index.isValid())
        return nullptr;
    auto* cell = qobject_cast<QProgressBar*>(view->indexWidget(index));
    // Without create this only looks up, returning null for a row with no widget yet.
    if (cell || !create)
        return cell;
    cell = new QRXProgressBar(parent);
    cell->reset();
    cell->setValue(0);
    // The view takes ownership of the widget, so the parent argument only applies until this call.
    view->setIndexWidget(index, cell);
    return cell;
}

void CDownloadBase::setCellLook(QProgressBar* cell, Look look)
{
    // look indexes the rows directly, so Look values must stay within 0..2, and each row gives the
    // chunk gradient's two stops.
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

void CDownloadBase::showMessage(bool critical, const QString& text)
{
    QMessageBox box(critical ? QMessageBox::Critical : QMessageBox::Information, tavroupdate::tr("提示"), text,
                    QMessageBox::Ok, this);
    box.exec();
}

void CDownloadBase::downloadStarted(int index)
{
    QTableView* view = table();
    if (index >= 0 && index < m_model->rowCount()) {
        // A reason from an earlier try no longer holds.
        if (QProgressBar* cell = progressCell(index, true, view))
            cell->setToolTip(QString());
    }
    if (CTavroButton* b = button())
        b->setEnabled(true);
    const int barHeight = m_bottomBar ? m_bottomBar->height() : 0;
    // Rows that fit above the bar. A task starting at or past that count moves the scrollbar one
    // step: if 13 rows fit, starting row 13 scrolls by one, and so does each later start.
    const int visible = (height() - barHeight) / RowHeight;
    if (index >= visible) {
        QScrollBar* bar = view->verticalScrollBar();
        bar->setValue(bar->value() + 1);
    }
}

void CDownloadBase::downloadProgress(int index, int done, int total)
{
    // Negative totals are dropped, and zero means the size is unknown.
    if (index < 0 || index >= m_model->rowCount() || total < 0)
        return;
    QProgressBar* cell = progressCell(index, false, nullptr);
    // Download progress needs the widget that downloadStarted made, so a report for a row that
    // never started is dropped.
    if (!cell)
        return;
    if (total > 0) {
        // The blue look is set only while the bar still reads 0, so later reports leave the look
        // alone.
        if (cell->value() == 0)
            setCellLook(cell, Blue);
        cell->setFormat(tavroupdate::tr("已下载：") + QStringLiteral("%p%"));
        cell->setValue(percent(done, total));
    } else {
        cell->setFormat(tavroupdate::tr("已下载：") + sizeText(done));
        // With no total the bar is shown full and the text carries the byte count.
        cell->setValue(100);
    }
}

void CDownloadBase::installProgress(int index, int done, int total)
{
    if (index < 0 || index >= m_model->rowCount())
        return;
    QProgressBar* cell = progressCell(index, true, this);
    // A zero total would divide by zero in percent, so such reports only create the widget.
    if (total <= 0 || !cell)
        return;
    setCellLook(cell, Green);
    cell->setFormat(tavroupdate::tr("已安装：") + QStringLiteral("%p%"));
    cell->setValue(percent(done, total));
}

void CDownloadBase::uDiskFreeSapce()
{
    // The button is disabled before the message and stays disabled afterwards.
    if (CTavroButton* b = button())
        b->setEnabled(false);
    showMessage(false, tavroupdate::tr("U盘空间不足，请换空间更大的U盘，或者U盘接触不良，程序将退出安装！"));
}

void CDownloadBase::installFailed(int index, const QString& reason)
{
    // progressCell rejects out-of-range indices, and a row without a widget gets no tooltip.
    if (QProgressBar* cell = progressCell(index, false, nullptr))
        cell->setToolTip(reason);
}

void CDownloadBase::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
}

void CDownloadBase::layoutToSize(const QSize& size, bool widthsPlusOne)
{
    const int barHeight = m_bottomBar ? m_bottomBar->height() : 0;
    if (m_bottomBar) {
        m_bottomBar->resize(size.width(), barHeight);
        m_bottomBar->move(0, size.height() - barHeight);
    }
    // The table ends where the bar begins, so the bar hides no row.
    table()->setGeometry(0, 0, size.width(), size.height() - barHeight);
    // Column widths follow the new width as well.
    setColumnWidths(size.width(), widthsPlusOne);
}

void CDownloadBase::waitAndDropReports(QThread& worker, const char* name)
{
    // Stopping takes a stall step at most; past this a warning says why
    // closing hangs.
    const int warnAfterMs = 3000;
    if (!worker.wait(warnAfterMs)) {
        qWarning() << name << "did not end within" << warnAfterMs << "ms; waiting for it";
        worker.wait();
    }
    // Signals the worker queued to this dialog before it ended are discarded, so none reaches a
    // slot after the wait.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}
