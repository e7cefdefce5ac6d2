#include "csoftlist.h"

#include "clogin.h"
#include "ctavrobottombar.h"
#include "ctavrobutton.h"
#include "cudisk.h"
#include "cudisksearch.h"
#include "currentvalues.h"
#include "diagfailure.h"
#include "displaylist.h"
#include "fixedtext.h"
#include "qlabelrefresh.h"
#include "qrxbutton.h"
#include "qrxcheckbox.h"
#include "qrxglobalconfig.h"
#include "qrxsearchedit.h"
#include "qrxtoolbox.h"
#include "qthreadrefresh.h"
#include "servicelanguage.h"
#include "softlistrefresh.h"
#include "softlistrows.h"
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

#include <cstring>

namespace {

// The header toggles of the upgradable and the history table: whether the
// last click on "选择" ticked the rows. They live as long as the program.
bool toggleAllList = false;
bool toggleDiagList = false;

const char* const SelectionStyle = "QTableView::item{selection-background-color:rgb(25,165,230)}";

QFont cellFont()
{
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

QString typeIcon(const SoftItem& item)
{
    return item.type == 1 ? QStringLiteral(":/images/tavro.png") : QStringLiteral(":/images/device.png");
}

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

QCheckBox* tickBox(QTableView* table, int row)
{
    if (!table->model())
        return nullptr;
    return qobject_cast<QCheckBox*>(table->indexWidget(table->model()->index(row, 1)));
}

} // namespace

CSoftList::CSoftList(QWidget* parent)
    : QWidget(parent)
    , serialResetCount(0)
    , m_refreshThread(new QThreadRefresh(this))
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
    , m_diagSoftLangId(1001)
    , ui(new Ui_SoftList)
    , m_upgradeButton(nullptr)
    , m_showDiagButton(nullptr)
    , m_historyButton(nullptr)
    , m_upgradeDiagButton(nullptr)
    , m_refreshPending(false)
    , m_diagFailed(false)
    , m_leaving(false)
{
    std::memset(serialNo, 0, sizeof serialNo);
    std::memset(token, 0, sizeof token);
    std::memset(cc, 0, sizeof cc);

    ui->setupUi(this);
    CUDisk::installChooser();

    // The hidden login object signs the requests; make it here, in the GUI
    // thread, before a worker can ask for it.
    CLogin::getInstance(nullptr);

    // The overlay shows the animation but does not own it; the page does.
    m_overlayMovie = new QMovie(QStringLiteral(":/images/loading.gif"), QByteArray(), this);
    m_overlay = new QLabelRefresh(this, m_overlayMovie, tavroupdate::tr("正在刷新，请稍等……"));
    m_overlay->setObjectName(QStringLiteral("refreshOverlay"));
    m_overlay->setStyleSheet(QStringLiteral("background-color: rgb( 127, 127, 127)"));
    m_overlay->showRefresh(false, -1);
    const QRect g = geometry();
    m_overlay->move(int(g.left() + 0.3 * g.width()), int(g.top() + 0.3 * g.height()));

    connect(this, &CSoftList::queryDiagDone, this, &CSoftList::refreshDiagDone);
    connect(this, &CSoftList::queryPublicDone, this, &CSoftList::refreshPublicDone);
    connect(this, &CSoftList::initDone, this, &CSoftList::refreshDone);
    connect(m_refreshThread, &QThread::finished, this, &CSoftList::workerFinished);

    readDiagSoftLangId();

    initToolBox();
    initBottomBar();
    initUpgradableTable();
    initUpdatedTable();
    initDiagTable();
    placeBottomBars();

    refresh();
    ui->stackedWidget->setCurrentIndex(0);
}

CSoftList::~CSoftList()
{
    if (m_refreshThread->isRunning()) {
        // The worker writes into this page: it must end before the page goes.
        m_refreshThread->requestStop();
        m_cancel.cancel();
        m_refreshThread->quit();
        if (!m_refreshThread->wait(3000)) {
            qWarning() << "Refresh worker still running after 3 s; waiting for it to end";
            m_refreshThread->wait();
        }
    }
    delete ui;
}

bool CSoftList::isRefreshing() const
{
    return m_refreshThread->isRunning();
}

// ---------------------------------------------------------------------------
// Language

void CSoftList::readDiagSoftLangId()
{
    m_diagSoftLangId = ServiceLanguage::readConfigured(); // English unless set
}

QString CSoftList::diagSoftLangName() const
{
    return ServiceLanguage::nameOf(m_diagSoftLangId);
}

// ---------------------------------------------------------------------------
// Building the page

void CSoftList::initToolBox()
{
    struct PageButton
    {
        QRXButton** button;
        const char* objectName;
        QString text;
        bool pressed;
        void (CSoftList::*slot)();
    };
    const PageButton buttons[] = {
        { &m_allListButton, "toolbox_alllist", tavroupdate::tr("可升级软件"), true, &CSoftList::toolboxBtn_AllListClicked },
        { &m_updateButton, "toolbox_updatelist", tavroupdate::tr("已更新软件"), false, &CSoftList::toolboxBtn_UpdateClicked },
        { &m_diagButton, "toolbox_diaglist", tavroupdate::tr("历史诊断软件"), false, &CSoftList::toolboxBtn_DiagClicked },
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
        connect(m_searchEdit, &QRXSearchEdit::SearchRequest, this, &CSoftList::onsearchRequest);
    }
}

CTavroButton* CSoftList::addBarButton(CTavroBottomBar* bar, int slot, const char* iconName, const QString& text,
                                      const char* objectName, void (CSoftList::*handler)(), bool enabled)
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

void CSoftList::initBottomBar()
{
    m_upgradableBar = new CTavroBottomBar(ui->page_alllist);
    m_upgradableBar->setObjectName(QStringLiteral("bottombar_alllist"));
    addBarButton(m_upgradableBar, 4, "operation_exit", tavroupdate::tr("退出"), "button_exit", &CSoftList::exitLogin, true);
    addBarButton(m_upgradableBar, 5, "operation_refresh", tavroupdate::tr("刷新"), "button_refresh", &CSoftList::refresh,
                 true);
    m_upgradeButton = addBarButton(m_upgradableBar, 6, "operation_download", tavroupdate::tr("升级"),
                                   "button_upgrade", &CSoftList::downloadLatest, true);

    m_updatedBar = new CTavroBottomBar(ui->page_updatelist);
    m_updatedBar->setObjectName(QStringLiteral("bottombar_updatelist"));
    m_showDiagButton = addBarButton(m_updatedBar, 6, "operation_ok", tavroupdate::tr("诊断软件"), "button_showdiag",
                                    &CSoftList::showDiag, false);

    m_historyBar = new CTavroBottomBar(ui->page_diaglist);
    m_historyBar->setObjectName(QStringLiteral("bottombar_diaglist"));
    addBarButton(m_historyBar, 4, "operation_refresh", tavroupdate::tr("刷新"), "button_refreshdiag",
                 &CSoftList::refreshDiag, true);
    m_historyButton = addBarButton(m_historyBar, 5, "operation_history", tavroupdate::tr("历史版本"),
                                   "button_history", &CSoftList::historyDiag, false);
    m_upgradeDiagButton = addBarButton(m_historyBar, 6, "operation_download", tavroupdate::tr("立即升级"),
                                       "button_upgradediag", &CSoftList::downloadDiag, true);
}

void CSoftList::placeBottomBars()
{
    const int width = ui->stackedWidget->width();
    const int height = ui->stackedWidget->height();
    for (CTavroBottomBar* bar : { m_upgradableBar, m_updatedBar, m_historyBar }) {
        bar->resize(width, bar->height());
        bar->move(0, int(height - 1.3 * bar->height()));
        bar->AdjustBottomBar();
    }
}

void CSoftList::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
}

void CSoftList::resizeEvent(QResizeEvent* event)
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

// ---------------------------------------------------------------------------
// Tables

void CSoftList::applyColumnWidths(QTableView* table, const QVector<int>& units, int width)
{
    const QVector<int> widths = SoftListRows::columnWidths(width, units);
    for (int i = 0; i < widths.size(); ++i)
        table->setColumnWidth(i, widths.at(i));
}

void CSoftList::setUpTable(QTableView* table, QStandardItemModel** model, int columns, const QStringList& headers,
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

void CSoftList::initUpgradableTable()
{
    QTableView* table = ui->qrxtableview_alllist;
    setUpTable(table, &m_upgradableModel, 7, upgradableHeaders(false), SoftListRows::upgradableUnits());
    connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this, &CSoftList::headerClicked_alllist);
    connect(table, &QTableView::clicked, this, &CSoftList::tableview_alllistClicked);
}

void CSoftList::initUpdatedTable()
{
    QTableView* table = ui->qrxtableview_updatelist;
    setUpTable(table, &m_updatedModel, 5, updatedHeaders(false), SoftListRows::updatedUnitsAtSetup());
    connect(table, &QTableView::clicked, this, &CSoftList::tableview_updatelistClicked);
}

void CSoftList::initDiagTable()
{
    QTableView* table = ui->qrxtableview_diaglist;
    setUpTable(table, &m_diagModel, 7, diagHeaders(), SoftListRows::diagUnitsAtSetup());
    connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this, &CSoftList::headerClicked_diaglist);
    connect(table, &QTableView::clicked, this, &CSoftList::tableview_diaglistClicked);
}

int CSoftList::countTicked(QTableView* table) const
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

void CSoftList::updateUpgradeButton()
{
    m_upgradeButton->setEnabled(countTicked(ui->qrxtableview_alllist) > 0);
}

void CSoftList::updateUpgradeDiagButton()
{
    m_upgradeDiagButton->setEnabled(countTicked(ui->qrxtableview_diaglist) > 0);
}

void CSoftList::fillUpgradableList()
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
        table->setRowHeight(i, m_rowHeight);
        auto* box = new QRXCheckBox(table);
        box->setIcon(QIcon(QStringLiteral(":/images/tavro.png")));
        box->setChecked(SoftListRows::initialTickUpgradable(item, profileList));
        connect(box, &QAbstractButton::clicked, this, &CSoftList::enableDownloadClicked);
        table->setIndexWidget(m_upgradableModel->index(i, 1), box);
    }
    applyColumnWidths(table, SoftListRows::upgradableUnits(), width);
    table->setUpdatesEnabled(true);

    updateUpgradeButton();

    // Nothing to upgrade is good news only when the diagnostic list was read
    // and no other refresh follows.
    if (upgradableList.isEmpty() && !m_diagFailed && !m_refreshPending && !m_leaving) {
        m_overlay->showRefresh(false, -1);
        if (!warning(tavroupdate::tr("无软件需要升级，所有软件已是最新")))
            return;
    }
    emit statusBarSignals(upgradableList.size());
}

void CSoftList::fillUpdated(int filter)
{
    QTableView* table = ui->qrxtableview_updatelist;
    const int width = table->width();
    if (filter == SoftListRows::AllUpdated)
        table->setStyleSheet(QLatin1String(SelectionStyle));
    if (filter != SoftListRows::DiagUpdated)
        m_showDiagButton->setEnabled(true);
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

void CSoftList::fillUpdatedList()
{
    fillUpdated(SoftListRows::AllUpdated);
}

void CSoftList::fillUpdatedPublic()
{
    fillUpdated(SoftListRows::PublicUpdated);
}

void CSoftList::fillUpdatedDiag()
{
    fillUpdated(SoftListRows::DiagUpdated);
}

void CSoftList::fillDiagList()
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
        box->setChecked(SoftListRows::initialTickDiag(diagList.at(row)));
        connect(box, &QAbstractButton::clicked, this, &CSoftList::enableDownloadDiagClicked);
        table->setIndexWidget(m_diagModel->index(row, 1), box);
    }
    applyColumnWidths(table, SoftListRows::diagUnitsFilled(), width);
    table->setUpdatesEnabled(true);
    updateUpgradeDiagButton();
}

void CSoftList::headerClicked_alllist(int section)
{
    if (section != 1)
        return;
    QTableView* table = ui->qrxtableview_alllist;
    for (int row = 0; row < m_upgradableModel->rowCount(); ++row) {
        if (row < upgradableList.size() && !SoftListRows::toggleTouches(upgradableList.at(row)))
            continue;
        if (QCheckBox* box = tickBox(table, row))
            box->setChecked(!toggleAllList);
    }
    toggleAllList = !toggleAllList;
    updateUpgradeButton();
}

void CSoftList::headerClicked_diaglist(int section)
{
    if (section != 1)
        return;
    QTableView* table = ui->qrxtableview_diaglist;
    for (int row = 0; row < m_diagModel->rowCount(); ++row)
        if (QCheckBox* box = tickBox(table, row))
            box->setChecked(!toggleDiagList);
    toggleDiagList = !toggleDiagList;
    updateUpgradeDiagButton();
}

void CSoftList::enableDownloadClicked(bool)
{
    updateUpgradeButton();
}

void CSoftList::enableDownloadDiagClicked(bool)
{
    updateUpgradeDiagButton();
}

void CSoftList::tableview_alllistClicked(QModelIndex)
{
}

void CSoftList::tableview_updatelistClicked(QModelIndex)
{
}

void CSoftList::tableview_diaglistClicked(QModelIndex)
{
    if (!m_historyButton->isEnabled())
        m_historyButton->setEnabled(true);
}

void CSoftList::showAll()
{
    fillUpdatedList();
}

void CSoftList::showPublic()
{
    fillUpdatedPublic();
}

void CSoftList::showDiag()
{
    fillUpdatedDiag();
}

// ---------------------------------------------------------------------------
// Page switching and search

void CSoftList::toolboxBtn_AllListClicked()
{
    ui->stackedWidget->setCurrentIndex(0);
}

void CSoftList::toolboxBtn_UpdateClicked()
{
    ui->stackedWidget->setCurrentIndex(1);
}

void CSoftList::toolboxBtn_DiagClicked()
{
    ui->stackedWidget->setCurrentIndex(2);
}

void CSoftList::onsearchRequest(QString text)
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
    warning(tavroupdate::tr("没有要搜寻的相关软件"));
}

// ---------------------------------------------------------------------------
// Refresh

void CSoftList::refreshDiag()
{
    refresh();
}

void CSoftList::enableButtons(bool on)
{
    m_upgradableBar->setEnabled(on);
    m_updatedBar->setEnabled(on);
    m_historyBar->setEnabled(on);
    ui->qrxtoolbox->setEnabled(on);
}

void CSoftList::refresh()
{
    const QRect g = geometry();
    m_overlay->move(int(g.left() + 0.35 * g.width()), int(g.top() + 0.3 * g.height()));
    m_overlay->showRefresh(true, -1);
    enableButtons(false);
    if (m_refreshThread->isRunning()) {
        // The running refresh ends first; then this one starts.
        m_refreshPending = true;
        return;
    }
    startWorker();
}

void CSoftList::startWorker()
{
    m_refreshPending = false;
    m_diagFailed = false;
    m_refreshThread->clearStop();
    m_refreshThread->start(QThread::InheritPriority);
}

void CSoftList::workerFinished()
{
    if (!m_refreshPending)
        return;
    if (m_leaving || m_refreshThread->stopRequested()) {
        // The page goes back to the login page: no new run, controls back.
        m_refreshPending = false;
        m_overlay->showRefresh(false, -1);
        enableButtons(true);
        return;
    }
    startWorker();
}

void CSoftList::refreshDone()
{
    QPointer<CSoftList> self(this);
    fillUpgradableList(); // may wait in a message box
    if (!self)
        return;
    fillUpdatedList();
    fillDiagList();
    if (m_refreshPending)
        return; // the next run keeps the overlay and the buttons off
    m_overlay->showRefresh(false, -1);
    enableButtons(true);
}

SoftListRefresh CSoftList::refreshSteps()
{
    return SoftListRefresh(m_diagSoftLangId, &m_cancel);
}

void CSoftList::queryPublic()
{
    const SoftListRefresh::Report r = refreshSteps().queryPublic(
        currentProductType, tavroupdate::tr("Tavro mirun 手机应用程序"), cc, token, serialNo, &publicList);
    emit queryPublicDone(r.error, QString::fromUtf8(r.code), QString::fromUtf8(r.message));
}

void CSoftList::queryMobileApp()
{
    const SoftListRefresh::Report r =
        refreshSteps().queryMobileApp(tavroupdate::tr("Tavro mirun 手机应用程序"), cc, token, serialNo, &publicList);
    if (r.report)
        emit queryPublicDone(r.error, QString(), QString());
}

bool CSoftList::queryDiag()
{
    const SoftListRefresh::Report r = refreshSteps().queryDiag(cc, token, serialNo, &latestDiagList);
    if (!r.report)
        return true;
    emit queryDiagDone(r.error, QString::fromUtf8(r.code), QString::fromUtf8(r.message));
    return false;
}

void CSoftList::mergeLists()
{
    SoftListRefresh::Lists lists;
    lists.publicList = publicList;
    lists.latestDiagList = latestDiagList;
    SoftListRefresh::merge(&lists);
    latestDiagList = lists.latestDiagList;
    publicList = lists.publicList;
    profileList = lists.profileList;
    upgradableList = lists.upgradableList;
    updatedList = lists.updatedList;
    diagList = lists.diagList;
    emit initDone();
}

void CSoftList::refreshPublicDone(int, QString, QString)
{
}

void CSoftList::refreshDiagDone(int error, QString code, QString message)
{
    const DiagFailure failure = DiagFailure::decide(error, code, serialResetCount);
    if (failure.serialReset)
        ++serialResetCount;
    if (failure.then != DiagFailure::StayOnPage || failure.box != DiagFailure::NoBox)
        m_diagFailed = true;
    if (failure.then == DiagFailure::LogOff)
        m_leaving = true;

    // The serial number is settled first: it holds however the box ends,
    // even when the page goes while the box is open.
    if (failure.serial != DiagFailure::KeepSerial) {
        m_account.load();
        m_account.serialNo = failure.serial == DiagFailure::SerialFromMessage ? message : QString();
        if (!m_account.save())
            qWarning() << "The account's serial number could not be saved";
    }

    bool here = true;
    if (failure.box == DiagFailure::CriticalBox)
        here = critical(tavroupdate::tr(failure.text));
    else if (failure.box == DiagFailure::WarningBox)
        here = warning(tavroupdate::tr(failure.text));
    if (!here)
        return;

    switch (failure.then) {
    case DiagFailure::StayOnPage:
        break;
    case DiagFailure::RefreshPage:
        refresh();
        break;
    case DiagFailure::LogOff:
        emit loginOffSignals(); // may delete this page: nothing may follow
        break;
    }
}

// ---------------------------------------------------------------------------
// History

void CSoftList::historyDiag()
{
    queryHistory();
}

void CSoftList::queryHistory()
{
    historyList.clear();
    SoftQuery query = SoftListRefresh(m_diagSoftLangId, nullptr).prepareQuery(cc, token, serialNo);

    QTableView* table = ui->qrxtableview_diaglist;
    const int row = table->currentIndex().row();
    if (!table->model() || row < 0 || row >= table->model()->rowCount() || row >= diagList.size()) {
        information(tavroupdate::tr("您还没有选择软件，请选择一个软件再试！"));
        return;
    }
    const SoftQuery::Result result = query.history(diagList.at(row).softId, diagList.at(row).type);
    if (result.error == SoftQuery::SignFailed) {
        emit queryDiagDone(SoftQuery::SignFailed, QString(), QString());
        return;
    }
    if (result.error != 0) {
        critical(tavroupdate::tr("网络有故障，请检查网络连接！"));
        return;
    }
    if (!result.hasReturn)
        return;
    if (result.code != "0") {
        if (result.code == "401")
            critical(tavroupdate::tr("获取历史软件版本失败：请求参数为空！"));
        else if (result.code == "402")
            critical(tavroupdate::tr("获取历史软件版本失败：请求参数非法！"));
        else if (result.code == "404" || result.code == "607")
            information(tavroupdate::tr("抱歉！该软件没有历史版本！"));
        else
            critical(tavroupdate::tr("网络有故障，请检查网络连接！"));
        return;
    }
    if (!result.hasList)
        return;
    if (result.items.isEmpty()) {
        information(tavroupdate::tr("抱歉，该软件暂无历史版本信息！"));
        return;
    }

    DisplayList pick(nullptr);
    for (const WebSoft& soft : result.items) {
        historyList.append(soft);
        pick.addItem(FixedText::text(soft.versionNo));
    }
    QPointer<CSoftList> self(this);
    const int chosen = pick.exec();
    if (!self || chosen < 0 || chosen >= historyList.size())
        return;

    const WebSoft& version = historyList.at(chosen);
    SoftItem& item = diagList[row];
    std::memcpy(item.upgradeVersion, version.versionNo, sizeof item.upgradeVersion);
    std::memcpy(item.softDescription, version.softDescription, sizeof item.softDescription);
    std::memcpy(item.softPackageID, version.softPackageID, sizeof item.softPackageID);
    std::memcpy(item.diagVehicleType, version.diagVehicleType, sizeof item.diagVehicleType);
    std::memcpy(item.softApplicableArea, version.softApplicableArea, sizeof item.softApplicableArea);
    item.versionDetailId = version.versionDetailId;

    table->setUpdatesEnabled(false);
    if (QStandardItem* cell = m_diagModel->item(row, 5))
        cell->setText(FixedText::text(item.upgradeVersion));
    table->setUpdatesEnabled(true);
}

// ---------------------------------------------------------------------------
// Upgrade start

void CSoftList::downloadLatest()
{
    startUpgrade(false);
}

void CSoftList::downloadDiag()
{
    startUpgrade(true);
}

void CSoftList::startUpgrade(bool fromHistory)
{
    const QString noDisk = tavroupdate::tr("没有发现u盘,请插入u盘进行下载！");
    if (!SoftListRefresh::diskPresent(theUDiskSearch)) {
        information(noDisk);
        theUDiskSearch.searchUDisks();
        return;
    }

    const int ticked = fromHistory ? collectCheckedDiag() : collectCheckedUpgradable();
    if (ticked == 0) {
        information(tavroupdate::tr("还没选择下载软件，请返回可升级软件界面选择需要下载的软件！"));
        return;
    }

    QPointer<CSoftList> self(this);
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
    prepareDownloadFolders();
    emit downloadSignals();
}

int CSoftList::collectCheckedUpgradable()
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

int CSoftList::collectCheckedDiag()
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

void CSoftList::saveSoftChoices()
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

bool CSoftList::prepareDownloadFolders()
{
    QStringList removed;
    const bool walked = SoftListRefresh::pruneOldVersions(theUDiskSearch, m_rootkeeper.GetRootDir(), &removed);
    for (const QString& path : qAsConst(removed))
        qInfo().noquote() << "Old version folder deleted:" << path;
    return walked;
}

bool CSoftList::removeFolderTree(const QString& path)
{
    return VersionPruner::removeFolderTree(path);
}

void CSoftList::exitLogin()
{
    emit loginOffSignals();
}

// ---------------------------------------------------------------------------
// Message boxes: title "提示", the page as parent, Ok only, no default.

bool CSoftList::showBox(int icon, const QString& text)
{
    // The main window may replace this page while the box waits (its event
    // loop runs): the box lives on the heap, as the page's child, so that
    // going with the page is safe; the caller learns that the page is gone.
    QPointer<CSoftList> self(this);
    QPointer<QMessageBox> box = new QMessageBox(static_cast<QMessageBox::Icon>(icon), tavroupdate::tr("提示"), text,
                                                QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->exec();
    delete box.data();
    return !self.isNull();
}

bool CSoftList::information(const QString& text)
{
    return showBox(QMessageBox::Information, text);
}

bool CSoftList::critical(const QString& text)
{
    return showBox(QMessageBox::Critical, text);
}

bool CSoftList::warning(const QString& text)
{
    return showBox(QMessageBox::Warning, text);
}
