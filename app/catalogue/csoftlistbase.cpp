/*
 * Holds the layout and table logic shared by the two software-list pages. buildPage() creates the
 * tool box, three bottom bars and three tables. A derived page's refresh ends in initDone(), which
 * reaches refreshDone() to refill the upgradable, updated and history tables from upgradableList,
 * updatedList and diagList. Tick boxes sit as index widgets in column 1. The header clicks flip
 * them through a flag the derived file owns, and the two upgrade buttons follow the tick counts.
 * startUpgrade() checks the disk and its room, collects the ticked rows into downloadList and
 * emits downloadSignals(). Every message box goes through showBox(), whose bool tells the caller
 * whether the page still exists.
 */
#include "csoftlistbase.h"

#include "ctavrobottombar.h"
#include "ctavrobutton.h"
#include "cudisk.h"
#include "cudisksearch.h"
#include "fixedtext.h"
#include "qlabelrefresh.h"
#include "qrxbutton.h"
#include "qrxcheckbox.h"
#include "qrxglobalconfig.h"
#include "qrxsearchedit.h"
#include "qrxtoolbox.h"
#include "softlistrefresh.h"
#include "softlistrows.h"
#include "softtype.h"
#include "tavrotr.h"
#include "ui_softlist.h"
#include "versionpruner.h"

#include <QDebug>
#include <QHeaderView>
#include <QMessageBox>
#include <QMovie>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// Applied to a page or table before its rows are shown, so selected rows get this colour.
const char* const SelectionStyle = "QTableView::item{selection-background-color:rgb(25,165,230)}";

QFont cellFont()
{
    // Weight 50 is QFont::Normal; every cell of the three tables uses this font.
    return QFont(QStringLiteral("微软雅黑"), 12, 50, false);
}

QStandardItem* textItem(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setFont(cellFont());
    item->setEditable(false);
    return item;
}

QStandardItem* iconItem(const QString& image)
{
    auto* item = new QStandardItem(QIcon(image), QString());
    item->setFont(cellFont());
    item->setEditable(false);
    return item;
}

// Diagnostic software gets one icon and every other type gets the device icon.
QString typeIcon(const SoftItem& item)
{
    return item.type == SoftType::Diagnostic ? QStringLiteral(":/images/tavro.png") : QStringLiteral(":/images/device.png");
}

// filled picks the last column's label once the table holds data; setup passes false.
QStringList upgradableHeaders(bool filled)
{
    return { tavroupdate::tr("序号"), tavroupdate::tr("选择"), QString(), tavroupdate::tr("名称"),
             tavroupdate::tr("已安装版本"), tavroupdate::tr("升级版本"),
             filled ? tavroupdate::tr("最新版本") : tavroupdate::tr("最高版本") };
}

QStringList updatedHeaders(bool filled)
{
    return { tavroupdate::tr("序号"), QString(), tavroupdate::tr("名称"), tavroupdate::tr("已安装版本"),
             filled ? tavroupdate::tr("最新版本") : tavroupdate::tr("最高版本") };
}

QStringList diagHeaders()
{
    return { tavroupdate::tr("序号"), tavroupdate::tr("选择"), QString(), tavroupdate::tr("名称"),
             tavroupdate::tr("已安装版本"), tavroupdate::tr("升级版本"), tavroupdate::tr("最新版本") };
}

// Null when the table has no model or the row's column-1 cell holds no check box.
QCheckBox* tickBox(QTableView* table, int row)
{
    if (!table->model())
        return nullptr;
    return qobject_cast<QCheckBox*>(table->indexWidget(table->model()->index(row, 1)));
}

} // namespace

// toggleAll and toggleDiag point at flags defined in the derived page's file. The page flips them
// but does not own them.
CSoftListBase::CSoftListBase(QWidget* parent, bool* toggleAll, bool* toggleDiag)
    : QWidget(parent)
    , m_overlay(nullptr)
    , m_overlayMovie(nullptr)
    , m_upgradableBar(nullptr)
    , m_updatedBar(nullptr)
    , m_historyBar(nullptr)
    , m_allListButton(nullptr)
    , m_updateButton(nullptr)
    , m_diagButton(nullptr)
    , m_searchEdit(nullptr)
    , m_upgradableModel(nullptr)
    , m_updatedModel(nullptr)
    , m_diagModel(nullptr)
    , m_rowHeight(35)
    , ui(new Ui_SoftList)
    , m_upgradeButton(nullptr)
    , m_showDiagButton(nullptr)
    , m_historyButton(nullptr)
    , m_upgradeDiagButton(nullptr)
    , m_toggleAll(toggleAll)
    , m_toggleDiag(toggleDiag)
{
    ui->setupUi(this);
    CUDisk::installChooser();

    // The overlay shows the animation but does not own it; the page does.
    m_overlayMovie = new QMovie(QStringLiteral(":/images/loading.gif"), QByteArray(), this);
    m_overlay = new QLabelRefresh(this, m_overlayMovie, tavroupdate::tr("正在刷新，请稍等……"));
    m_overlay->setObjectName(QStringLiteral("refreshOverlay"));
    m_overlay->setStyleSheet(QStringLiteral("background-color: rgb( 127, 127, 127)"));
    // Hidden until showOverlay(). It is placed at 30% of the page's size, so an 800×600 page at
    // the origin puts it at (240,180).
    m_overlay->showRefresh(false, -1);
    const QRect g = geometry();
    m_overlay->move(int(g.left() + 0.3 * g.width()), int(g.top() + 0.3 * g.height()));

    // For CSoftList, initDone() is emitted from the worker, so this slot runs later in the GUI
    // thread. For the old-web page it runs at once, inside mergeOldWebLists().
    connect(this, &CSoftListBase::initDone, this, &CSoftListBase::refreshDone);
}

CSoftListBase::~CSoftListBase()
{
    delete ui;
}

// The bars must exist before placeBottomBars() moves them. Derived constructors call this after
// reading their language, not from this constructor.
void CSoftListBase::buildPage()
{
    initToolBox();
    initBottomBar();
    initUpgradableTable();
    initUpdatedTable();
    initDiagTable();
    placeBottomBars();
}

void CSoftListBase::showOverlay()
{
    const QRect g = geometry();
    // Placed at 35% of the width here against 30% at construction: an 800-wide page gives x = 280.
    m_overlay->move(int(g.left() + 0.35 * g.width()), int(g.top() + 0.3 * g.height()));
    m_overlay->showRefresh(true, -1);
}

QTableView* CSoftListBase::historyTable() const
{
    return ui->qrxtableview_diaglist;
}

bool CSoftListBase::startsTicked(const SoftItem& item) const
{
    // The first tick on the upgradable table depends on the saved profile choices as well as the
    // item.
    return SoftListRows::initialTickUpgradable(item, profileList);
}

bool CSoftListBase::startsTickedInHistory(const SoftItem& item) const
{
    return SoftListRows::initialTickDiag(item);
}

// Redraws only column 5 of one history row. An out-of-range row or a missing cell changes nothing.
void CSoftListBase::showUpgradeVersion(int row)
{
    if (row < 0 || row >= diagList.size())
        return;
    QTableView* table = historyTable();
    table->setUpdatesEnabled(false);
    if (QStandardItem* cell = m_diagModel->item(row, 5))
        cell->setText(FixedText::text(diagList.at(row).upgradeVersion));
    table->setUpdatesEnabled(true);
}

void CSoftListBase::refreshDone()
{
    QPointer<CSoftListBase> self(this);
    // The box for an empty list may let the page be deleted; then none of the following steps may
    // run.
    fillUpgradableList(); // may wait in a message box
    if (!self)
        return;
    fillUpdatedList();
    fillDiagList();
    // When another run follows, the overlay stays up and the controls stay disabled until that
    // run's refreshDone().
    if (refreshFollows())
        return;
    m_overlay->showRefresh(false, -1);
    enableButtons(true);
}


// Each tool-box button comes from one table entry. An entry whose button already exists is
// skipped, so a second call adds nothing. Only the upgradable-page button starts pressed.
void CSoftListBase::initToolBox()
{
    struct PageButton
    {
        QRXButton** button;
        const char* objectName;
        QString text;
        bool pressed;
        void (CSoftListBase::*slot)();
    };
    const PageButton buttons[] = {
        { &m_allListButton, "toolbox_alllist", tavroupdate::tr("可升级软件"), true, &CSoftListBase::toolboxBtn_AllListClicked },
        { &m_updateButton, "toolbox_updatelist", tavroupdate::tr("已更新软件"), false, &CSoftListBase::toolboxBtn_UpdateClicked },
        { &m_diagButton, "toolbox_diaglist", tavroupdate::tr("历史诊断软件"), false, &CSoftListBase::toolboxBtn_DiagClicked },
    };
    for (const PageButton& b : buttons) {
        if (*b.button)
            continue;
        auto* button = new QRXButton(this);
        button->setObjectName(QLatin1String(b.objectName));
        button->SetButtonType(QRXButton::OnlyText);
        button->setCheckable(true);
        button->setChecked(b.pressed);
        ui->qrxtoolbox->AddWidget(button);
        QPalette pal = button->palette();
        pal.setColor(QPalette::ButtonText, QColor(0, 0, 0, 255));
        button->setPalette(pal);
        button->SetText(b.text);
        connect(button, &QAbstractButton::clicked, this, b.slot);
        *b.button = button;
    }
    if (!m_searchEdit) {
        m_searchEdit = new QRXSearchEdit(this);
        m_searchEdit->setObjectName(QStringLiteral("searchEdit"));
        m_searchEdit->resize(180, m_searchEdit->height());
        ui->qrxtoolbox->AddWidget(m_searchEdit);
        connect(m_searchEdit, &QRXSearchEdit::SearchRequest, this, &CSoftListBase::onsearchRequest);
    }
}

// slot is the position on the bar. The icon name selects normal, pressed and disabled images from
// the global configuration.
CTavroButton* CSoftListBase::addBarButton(CTavroBottomBar* bar, int slot, const char* iconName, const QString& text,
                                      const char* objectName, void (CSoftListBase::*handler)(), bool enabled)
{
    auto* button = new CTavroButton(this);
    button->setObjectName(QLatin1String(objectName));
    const QString icon = QLatin1String(iconName);
    button->SetNormalImage(QRXGlobalConfig::GetOperationIcon(icon, QRXButton::Normal));
    button->SetPressedImage(QRXGlobalConfig::GetOperationIcon(icon, QRXButton::Pressed));
    button->SetDisabledImage(QRXGlobalConfig::GetOperationIcon(icon, QRXButton::Disabled));
    button->SetText(text);
    bar->AddWidgetToBottomBar(slot, button);
    connect(button, &QAbstractButton::clicked, this, handler);
    button->setEnabled(enabled);
    return button;
}

// The updated page's diagnostic button and the history button start disabled. The first enables on
// the first filter other than the diagnostic one, the second on the first click in the history
// table.
void CSoftListBase::initBottomBar()
{
    m_upgradableBar = new CTavroBottomBar(ui->page_alllist);
    m_upgradableBar->setObjectName(QStringLiteral("bottombar_alllist"));
    addBarButton(m_upgradableBar, 4, "operation_exit", tavroupdate::tr("退出"), "button_exit", &CSoftListBase::exitLogin, true);
    addBarButton(m_upgradableBar, 5, "operation_refresh", tavroupdate::tr("刷新"), "button_refresh", &CSoftListBase::refresh,
                 true);
    m_upgradeButton = addBarButton(m_upgradableBar, 6, "operation_download", tavroupdate::tr("升级"),
                                   "button_upgrade", &CSoftListBase::downloadLatest, true);

    m_updatedBar = new CTavroBottomBar(ui->page_updatelist);
    m_updatedBar->setObjectName(QStringLiteral("bottombar_updatelist"));
    m_showDiagButton = addBarButton(m_updatedBar, 6, "operation_ok", tavroupdate::tr("诊断软件"), "button_showdiag",
                                    &CSoftListBase::showDiag, false);

    m_historyBar = new CTavroBottomBar(ui->page_diaglist);
    m_historyBar->setObjectName(QStringLiteral("bottombar_diaglist"));
    addBarButton(m_historyBar, 4, "operation_refresh", tavroupdate::tr("刷新"), "button_refreshdiag",
                 &CSoftListBase::refreshHistoryPage, true);
    m_historyButton = addBarButton(m_historyBar, 5, "operation_history", tavroupdate::tr("历史版本"),
                                   "button_history", &CSoftListBase::historyDiag, false);
    m_upgradeDiagButton = addBarButton(m_historyBar, 6, "operation_download", tavroupdate::tr("立即升级"),
                                       "button_upgradediag", &CSoftListBase::downloadDiag, true);
}

// Each bar spans the stacked widget and sits 1.3 bar heights above its bottom. For example, height
// 500 with a 50-high bar gives y = 435.
void CSoftListBase::placeBottomBars()
{
    const int width = ui->stackedWidget->width();
    const int height = ui->stackedWidget->height();
    for (CTavroBottomBar* bar : { m_upgradableBar, m_updatedBar, m_historyBar }) {
        bar->resize(width, bar->height());
        bar->move(0, int(height - 1.3 * bar->height()));
        bar->AdjustBottomBar();
    }
}

void CSoftListBase::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
}

// The tool box takes the top 40 pixels, and the tables leave 50 more for the bar. For example, a
// 1000×700 page gives a 660-high stack and 610-high tables.
void CSoftListBase::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The page fills the place its parent's layout gives it.
    const int w = event->size().width();
    const int h = event->size().height();
    ui->qrxtoolbox->resize(w, 40);
    ui->stackedWidget->setGeometry(0, 40, w, h - 40);
    ui->widget->resize(w, h - 40);
    ui->widget_2->resize(w, h - 40);
    ui->widget_3->resize(w, h - 40);
    placeBottomBars();
    ui->qrxtableview_alllist->setGeometry(0, 0, w, h - 90);
    ui->qrxtableview_updatelist->setGeometry(0, 0, w, h - 90);
    ui->qrxtableview_diaglist->setGeometry(0, 0, w, h - 90);
    applyColumnWidths(ui->qrxtableview_alllist, SoftListRows::upgradableUnits(), w);
    applyColumnWidths(ui->qrxtableview_updatelist, SoftListRows::updatedUnitsFilled(), w);
    applyColumnWidths(ui->qrxtableview_diaglist, SoftListRows::diagUnitsFilled(), w);
}

// SoftListRows::columnWidths() spreads width over the columns by their units; the table's own
// width is not used here.
void CSoftListBase::applyColumnWidths(QTableView* table, const QVector<int>& units, int width)
{
    const QVector<int> widths = SoftListRows::columnWidths(width, units);
    for (int i = 0; i < widths.size(); ++i)
        table->setColumnWidth(i, widths.at(i));
}

// The model is created only on the first call and is owned by the page; later calls reuse it and
// reset its headers.
void CSoftListBase::setUpTable(QTableView* table, QStandardItemModel** model, int columns, const QStringList& headers,
                           const QVector<int>& units)
{
    const int width = table->width();
    table->setWordWrap(true);
    table->setEnabled(true);
    table->verticalHeader()->hide();
    if (!*model)
        *model = new QStandardItemModel(0, columns, this);
    (*model)->setHorizontalHeaderLabels(headers);
    table->setIconSize(QSize(32, 32));
    table->setModel(*model);
    applyColumnWidths(table, units, width);
    table->horizontalHeader()->setSectionsClickable(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
}

void CSoftListBase::initUpgradableTable()
{
    QTableView* table = ui->qrxtableview_alllist;
    setUpTable(table, &m_upgradableModel, 7, upgradableHeaders(false), SoftListRows::upgradableUnits());
    connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this, &CSoftListBase::headerClicked_alllist);
    connect(table, &QTableView::clicked, this, &CSoftListBase::tableview_alllistClicked);
}

void CSoftListBase::initUpdatedTable()
{
    QTableView* table = ui->qrxtableview_updatelist;
    // The updated and history tables start with set-up units and switch to their filled units once
    // they hold data.
    setUpTable(table, &m_updatedModel, 5, updatedHeaders(false), SoftListRows::updatedUnitsAtSetup());
    connect(table, &QTableView::clicked, this, &CSoftListBase::tableview_updatelistClicked);
}

void CSoftListBase::initDiagTable()
{
    QTableView* table = ui->qrxtableview_diaglist;
    setUpTable(table, &m_diagModel, 7, diagHeaders(), SoftListRows::diagUnitsAtSetup());
    connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this, &CSoftListBase::headerClicked_diaglist);
    connect(table, &QTableView::clicked, this, &CSoftListBase::tableview_diaglistClicked);
}

// Rows without a check box do not count, so the updated table, which has none, always gives 0.
int CSoftListBase::countTicked(QTableView* table) const
{
    int ticked = 0;
    const int rows = table->model() ? table->model()->rowCount() : 0;
    for (int row = 0; row < rows; ++row) {
        const QCheckBox* box = tickBox(table, row);
        if (box && box->isChecked())
            ++ticked;
    }
    return ticked;
}

void CSoftListBase::updateUpgradeButton()
{
    m_upgradeButton->setEnabled(countTicked(ui->qrxtableview_alllist) > 0);
}

void CSoftListBase::updateUpgradeDiagButton()
{
    m_upgradeDiagButton->setEnabled(countTicked(ui->qrxtableview_diaglist) > 0);
}

// Rebuilds the upgradable table from upgradableList. clear() also drops the header labels, so the
// column count and headers are set again. Each row gets a new check box whose first state comes
// from the virtual startsTicked(). The upgrade button then follows the tick count.
void CSoftListBase::fillUpgradableList()
{
    QTableView* table = ui->qrxtableview_alllist;
    const int width = table->width();
    ui->page_alllist->setStyleSheet(QLatin1String(SelectionStyle));
    table->setUpdatesEnabled(false);

    m_upgradableModel->clear();
    m_upgradableModel->setColumnCount(7);
    m_upgradableModel->setHorizontalHeaderLabels(upgradableHeaders(true));
    for (int i = 0; i < upgradableList.size(); ++i) {
        const SoftItem& item = upgradableList.at(i);
        m_upgradableModel->appendRow({ textItem(QString::number(i + 1)), textItem(QString()), iconItem(typeIcon(item)),
                                       textItem(FixedText::text(item.softName)),
                                       textItem(FixedText::text(item.installedVersion)),
                                       textItem(FixedText::text(item.upgradeVersion)),
                                       textItem(FixedText::text(item.topVersion)) });
        // The row exists only after appendRow(), so its height can be set only here.
        table->setRowHeight(i, m_rowHeight);
        auto* box = new QRXCheckBox(table);
        box->setIcon(QIcon(QStringLiteral(":/images/tavro.png")));
        box->setChecked(startsTicked(item));
        connect(box, &QAbstractButton::clicked, this, &CSoftListBase::enableDownloadClicked);
        table->setIndexWidget(m_upgradableModel->index(i, 1), box);
    }
    applyColumnWidths(table, SoftListRows::upgradableUnits(), width);
    table->setUpdatesEnabled(true);

    updateUpgradeButton();

    // Nothing to upgrade is good news only when the diagnostic list was read
    // and no other refresh follows.
    if (upgradableList.isEmpty() && nothingToUpgradeIsNews()) {
        // The overlay is hidden first so the box is not shown behind it.
        m_overlay->showRefresh(false, -1);
        // A page deleted while the box waited must not emit anything.
        if (!warning(tavroupdate::tr("无软件需要升级，所有软件已是最新")))
            return;
    }
    // The count reaches the status bar after a non-empty fill or after the box closes on a living
    // page.
    emit statusBarSignals(upgradableList.size());
}

// filter is one of SoftListRows' updated filters. Only the all-software view sets the style and
// repaints live, while the other two suspend drawing during the rebuild. The diagnostic filter
// leaves the show-diagnostic button's state as it is.
void CSoftListBase::fillUpdated(int filter)
{
    QTableView* table = ui->qrxtableview_updatelist;
    const int width = table->width();
    if (filter == SoftListRows::AllUpdated)
        table->setStyleSheet(QLatin1String(SelectionStyle));
    if (filter != SoftListRows::DiagUpdated)
        m_showDiagButton->setEnabled(true);
    // Covers a call before initUpdatedTable() has made the model.
    if (!m_updatedModel) {
        m_updatedModel = new QStandardItemModel(0, 5, this);
        table->setModel(m_updatedModel);
    }
    const bool suspend = filter != SoftListRows::AllUpdated;
    if (suspend)
        table->setUpdatesEnabled(false);

    m_updatedModel->clear();
    m_updatedModel->setColumnCount(5);
    m_updatedModel->setHorizontalHeaderLabels(updatedHeaders(true));
    // The numbering restarts at 1 for the filtered rows, not for their places in updatedList.
    const QList<SoftItem> rows =
        SoftListRows::filterUpdated(updatedList, static_cast<SoftListRows::UpdatedFilter>(filter));
    for (int i = 0; i < rows.size(); ++i) {
        const SoftItem& item = rows.at(i);
        m_updatedModel->appendRow({ textItem(QString::number(i + 1)), iconItem(typeIcon(item)),
                                    textItem(FixedText::text(item.softName)),
                                    textItem(FixedText::text(item.installedVersion)),
                                    textItem(FixedText::text(item.topVersion)) });
        table->setRowHeight(i, m_rowHeight);
    }
    applyColumnWidths(table, SoftListRows::updatedUnitsFilled(), width);
    if (suspend)
        table->setUpdatesEnabled(true);
}

void CSoftListBase::fillUpdatedList()
{
    fillUpdated(SoftListRows::AllUpdated);
}

void CSoftListBase::fillUpdatedPublic()
{
    fillUpdated(SoftListRows::PublicUpdated);
}

void CSoftListBase::fillUpdatedDiag()
{
    fillUpdated(SoftListRows::DiagUpdated);
}

// Rebuilds the history table from diagList with the history headers. The check boxes are added in
// a second pass bounded by both the model's rows and diagList, and their first state comes from
// the virtual startsTickedInHistory().
void CSoftListBase::fillDiagList()
{
    QTableView* table = ui->qrxtableview_diaglist;
    const int width = table->width();
    table->setStyleSheet(QLatin1String(SelectionStyle));
    table->setWordWrap(true);
    table->setEnabled(true);
    table->setUpdatesEnabled(false);
    if (!m_diagModel) {
        m_diagModel = new QStandardItemModel(0, 7, this);
        table->setModel(m_diagModel);
    }

    m_diagModel->clear();
    m_diagModel->setColumnCount(7);
    m_diagModel->setHorizontalHeaderLabels(diagHeaders());
    for (int i = 0; i < diagList.size(); ++i) {
        const SoftItem& item = diagList.at(i);
        m_diagModel->appendRow({ textItem(QString::number(i + 1)), textItem(QString()),
                                 iconItem(QStringLiteral(":/images/tavro.png")), textItem(FixedText::text(item.softName)),
                                 textItem(FixedText::text(item.installedVersion)),
                                 textItem(FixedText::text(item.upgradeVersion)),
                                 textItem(FixedText::text(item.topVersion)) });
        table->setRowHeight(i, m_rowHeight);
    }
    for (int row = 0; row < m_diagModel->rowCount() && row < diagList.size(); ++row) {
        auto* box = new QRXCheckBox(table);
        box->setIcon(QIcon(QStringLiteral(":/images/tavro.png")));
        box->setChecked(startsTickedInHistory(diagList.at(row)));
        connect(box, &QAbstractButton::clicked, this, &CSoftListBase::enableDownloadDiagClicked);
        table->setIndexWidget(m_diagModel->index(row, 1), box);
    }
    applyColumnWidths(table, SoftListRows::diagUnitsFilled(), width);
    table->setUpdatesEnabled(true);
    updateUpgradeDiagButton();
}

// Only a click on the tick column acts. Rows whose item toggleTouches() rejects keep their ticks.
// Every other box is set to the opposite of the flag, which then flips: a false flag ticks them
// all and becomes true.
void CSoftListBase::headerClicked_alllist(int section)
{
    if (section != 1)
        return;
    QTableView* table = ui->qrxtableview_alllist;
    for (int row = 0; row < m_upgradableModel->rowCount(); ++row) {
        // Rows past the end of upgradableList have no item to test and are always set.
        if (row < upgradableList.size() && !SoftListRows::toggleTouches(upgradableList.at(row)))
            continue;
        if (QCheckBox* box = tickBox(table, row))
            box->setChecked(!*m_toggleAll);
    }
    *m_toggleAll = !*m_toggleAll;
    updateUpgradeButton();
}

// Same as the upgradable header, but every row's box is set with no exception.
void CSoftListBase::headerClicked_diaglist(int section)
{
    if (section != 1)
        return;
    QTableView* table = ui->qrxtableview_diaglist;
    for (int row = 0; row < m_diagModel->rowCount(); ++row)
        if (QCheckBox* box = tickBox(table, row))
            box->setChecked(!*m_toggleDiag);
    *m_toggleDiag = !*m_toggleDiag;
    updateUpgradeDiagButton();
}

void CSoftListBase::enableDownloadClicked(bool)
{
    updateUpgradeButton();
}

void CSoftListBase::enableDownloadDiagClicked(bool)
{
    updateUpgradeDiagButton();
}

void CSoftListBase::tableview_alllistClicked(QModelIndex)
{
}

void CSoftListBase::tableview_updatelistClicked(QModelIndex)
{
}

void CSoftListBase::tableview_diaglistClicked(QModelIndex)
{
    // The history button starts disabled and is enabled by the first click on any history row.
    if (!m_historyButton->isEnabled())
        m_historyButton->setEnabled(true);
}

void CSoftListBase::showAll()
{
    fillUpdatedList();
}

void CSoftListBase::showPublic()
{
    fillUpdatedPublic();
}

void CSoftListBase::showDiag()
{
    fillUpdatedDiag();
}

void CSoftListBase::toolboxBtn_AllListClicked()
{
    ui->stackedWidget->setCurrentIndex(0);
}

void CSoftListBase::toolboxBtn_UpdateClicked()
{
    ui->stackedWidget->setCurrentIndex(1);
}

void CSoftListBase::toolboxBtn_DiagClicked()
{
    ui->stackedWidget->setCurrentIndex(2);
}

// Searches the visible page's name column, 3 on the two tick tables and 2 on the updated one. The
// first name that starts with the text, ignoring case, is scrolled to and selected; for example
// "ab" finds "ABS". An empty text does nothing.
void CSoftListBase::onsearchRequest(QString text)
{
    if (text.isEmpty())
        return;
    QTableView* table = nullptr;
    int column = 0;
    switch (ui->stackedWidget->currentIndex()) {
    case 0: table = ui->qrxtableview_alllist; column = 3; break;
    case 1: table = ui->qrxtableview_updatelist; column = 2; break;
    case 2: table = ui->qrxtableview_diaglist; column = 3; break;
    default: return;
    }
    const QAbstractItemModel* model = table->model();
    const int rows = model ? model->rowCount() : 0;
    for (int row = 0; row < rows; ++row) {
        const QString name = model->index(row, column).data().toString();
        if (!name.startsWith(text, Qt::CaseInsensitive))
            continue;
        ui->stackedWidget->currentWidget()->setStyleSheet(QLatin1String(SelectionStyle));
        table->verticalScrollBar()->setValue(row);
        table->selectRow(row);
        return;
    }
    // Reached only when no row matches.
    warning(tavroupdate::tr("没有要搜寻的相关软件"));
}

// The tables themselves stay enabled; only the three bars and the tool box follow on.
void CSoftListBase::enableButtons(bool on)
{
    m_upgradableBar->setEnabled(on);
    m_updatedBar->setEnabled(on);
    m_historyBar->setEnabled(on);
    ui->qrxtoolbox->setEnabled(on);
}

void CSoftListBase::downloadLatest()
{
    startUpgrade(false);
}

void CSoftListBase::downloadDiag()
{
    startUpgrade(true);
}

// The upgrade runs in this order: disk present, ticked rows collected, room on the chosen drive,
// saved choices for the upgradable page, pruning of old versions, then the download signal. Each
// failure before the pruning shows a box and stops.
void CSoftListBase::startUpgrade(bool fromHistory)
{
    const QString noDisk = tavroupdate::tr("没有发现u盘,请插入u盘进行下载！");
    if (!SoftListRefresh::diskPresent(theUDiskSearch)) {
        information(noDisk);
        // The search is restarted so a disk inserted after the box can be found.
        theUDiskSearch.searchUDisks();
        return;
    }

    const int ticked = fromHistory ? collectCheckedDiag() : collectCheckedUpgradable();
    if (ticked == 0) {
        information(tavroupdate::tr("还没选择下载软件，请返回可升级软件界面选择需要下载的软件！"));
        return;
    }

    QPointer<CSoftListBase> self(this);
    // May ask the user to choose a drive; the page can be deleted during that wait.
    const SoftListRefresh::Room room = SoftListRefresh::targetDrive(theUDiskSearch, ticked, nullptr); // may ask
    if (!self)
        return;
    if (room == SoftListRefresh::NoDisk) {
        information(noDisk);
        theUDiskSearch.searchUDisks();
        return;
    }
    if (room == SoftListRefresh::NotEnoughRoom) {
        information(tavroupdate::tr("U盘空间大小可能不足，请换空间更大的U盘"));
        return;
    }

    if (!fromHistory)
        saveSoftChoices();
    // Its result is not checked: the download starts whether or not the walk ran.
    pruneBeforeUpgrade();
    emit downloadSignals();
}

// Refills downloadList with the ticked rows, bounded by both the table's rows and upgradableList,
// and returns how many were taken.
int CSoftListBase::collectCheckedUpgradable()
{
    downloadList.clear();
    QTableView* table = ui->qrxtableview_alllist;
    const int rows = table->model() ? table->model()->rowCount() : 0;
    for (int row = 0; row < rows && row < upgradableList.size(); ++row) {
        const QCheckBox* box = tickBox(table, row);
        if (box && box->isChecked())
            downloadList.append(upgradableList.at(row));
    }
    return downloadList.size();
}

int CSoftListBase::collectCheckedDiag()
{
    downloadList.clear();
    QTableView* table = ui->qrxtableview_diaglist;
    const int rows = table->model() ? table->model()->rowCount() : 0;
    for (int row = 0; row < rows && row < diagList.size(); ++row) {
        const QCheckBox* box = tickBox(table, row);
        if (box && box->isChecked())
            downloadList.append(diagList.at(row));
    }
    return downloadList.size();
}

// Pairs each row's name from column 3 with its tick. Rows without a box are left out. A write
// failure is only logged.
void CSoftListBase::saveSoftChoices()
{
    QTableView* table = ui->qrxtableview_alllist;
    QAbstractItemModel* model = table->model();
    if (!model)
        return;
    QList<QPair<QString, bool>> ticks;
    for (int row = 0; row < model->rowCount(); ++row)
        if (const QCheckBox* box = tickBox(table, row))
            ticks.append(qMakePair(model->index(row, 3).data().toString(), box->isChecked()));
    if (!SoftListRefresh::saveChoices(ticks, &profileList))
        qWarning() << "The software profile could not be written; the upgrade goes on";
}

bool CSoftListBase::removeFolderTree(const QString& path)
{
    return VersionPruner::removeFolderTree(path);
}

void CSoftListBase::exitLogin()
{
    emit loginOffSignals();
}

bool CSoftListBase::showBox(int icon, const QString& text)
{
    // The main window may replace this page while the box waits (its event
    // loop runs): the box lives on the heap, as the page's child, so that
    // going with the page is safe; the caller learns that the page is gone.
    QPointer<CSoftListBase> self(this);
    QPointer<QMessageBox> box = new QMessageBox(static_cast<QMessageBox::Icon>(icon), tavroupdate::tr("提示"), text,
                                                QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->exec();
    // If the page, and with it the box, was deleted during exec(), the QPointer is null and this
    // delete does nothing.
    delete box.data();
    // True only when the page still exists after the box closed.
    return !self.isNull();
}

bool CSoftListBase::information(const QString& text)
{
    return showBox(QMessageBox::Information, text);
}

bool CSoftListBase::critical(const QString& text)
{
    return showBox(QMessageBox::Critical, text);
}

bool CSoftListBase::warning(const QString& text)
{
    return showBox(QMessageBox::Warning, text);
}
