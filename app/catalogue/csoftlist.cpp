/*
 * Runs the web-service software-list page. A refresh shows the overlay, disables the controls and
 * starts a QThreadRefresh worker, which calls this page's query steps and mergeLists(). The steps
 * report failures through the queryPublicDone and queryDiagDone signals, which Qt delivers in the
 * GUI thread when they are emitted from the worker. mergeLists() hands the merged lists to the
 * base class and emits initDone(). A refresh asked for during a run waits in m_refreshPending
 * until workerFinished() starts it. refreshDiagDone() turns a failed diagnostic reply into a
 * DiagFailure decision: store or clear the account's serial number, show a box, refresh again or
 * log off.
 */
#include "csoftlist.h"

#include "clogin.h"
#include "cudisksearch.h"
#include "currentvalues.h"
#include "diagfailure.h"
#include "displaylist.h"
#include "fixedtext.h"
#include "qlabelrefresh.h"
#include "qthreadrefresh.h"
#include "servicelanguage.h"
#include "softlistrefresh.h"
#include "tavrotr.h"
#include "ui_softlist.h"
#include "versionpruner.h"

#include <QDebug>
#include <QMessageBox>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>

#include <cstring>

namespace {

// The header toggles of this page class's upgradable and history tables:
// whether the last click on "选择" ticked the rows. They live as long as the
// program.
bool toggleAllList = false;
bool toggleDiagList = false;

} // namespace

// Passes the addresses of this file's toggles, so every CSoftList shares one pair of header flags.
// The buffers are zeroed and the language is read before refresh() at the end starts the first
// worker.
CSoftList::CSoftList(QWidget* parent)
    : CSoftListBase(parent, &toggleAllList, &toggleDiagList)
    , serialResetCount(0)
    , m_refreshThread(new QThreadRefresh(this))
    , m_diagSoftLangId(1001)
    , m_refreshPending(false)
    , m_diagFailed(false)
    , m_leaving(false)
{
    // The worker's queries read these three buffers, so they must hold no leftover bytes before
    // the first run.
    std::memset(serialNo, 0, sizeof serialNo);
    std::memset(token, 0, sizeof token);
    std::memset(cc, 0, sizeof cc);

    // The hidden login object signs the requests; make it here, in the GUI
    // thread, before a worker can ask for it.
    CLogin::getInstance(nullptr);

    // Both signals are emitted from the worker thread; the receiver lives in the GUI thread, so
    // the slots run there, after the emit has returned.
    connect(this, &CSoftList::queryDiagDone, this, &CSoftList::refreshDiagDone);
    connect(this, &CSoftList::queryPublicDone, this, &CSoftList::refreshPublicDone);
    // m_refreshThread was made in the GUI thread with this page as parent, so workerFinished()
    // runs in the GUI thread after the run has fully ended.
    connect(m_refreshThread, &QThread::finished, this, &CSoftList::workerFinished);

    // The language comes before the first refresh because refreshSteps() passes m_diagSoftLangId
    // into each query.
    readDiagSoftLangId();
    buildPage();

    // Unlike the old-web page, this page starts loading as soon as it exists, with the upgradable
    // page shown.
    refresh();
    ui->stackedWidget->setCurrentIndex(0);
}

// The worker is stopped in three ways: the stop flag for its steps, m_cancel for a query blocked
// in its socket, and quit() for its event loop.
CSoftList::~CSoftList()
{
    if (m_refreshThread->isRunning()) {
        // The worker writes into this page: it must end before the page goes.
        m_refreshThread->requestStop();
        m_cancel.cancel();
        m_refreshThread->quit();
        // After 3 s without an end it only warns and then waits with no limit, since the page must
        // outlive the worker's writes.
        if (!m_refreshThread->wait(3000)) {
            qWarning() << "Refresh worker still running after 3 s; waiting for it to end";
            m_refreshThread->wait();
        }
    }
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

// ---------------------------------------------------------------------------
// Tables

// ---------------------------------------------------------------------------
// Page switching and search

// ---------------------------------------------------------------------------
// Refresh

void CSoftList::refreshDiag()
{
    refresh();
}

// The overlay and the disabled controls come first, so a click during a run also leaves the page
// covered until the pending run ends.
void CSoftList::refresh()
{
    showOverlay();
    enableButtons(false);
    if (m_refreshThread->isRunning()) {
        // The running refresh ends first; then this one starts.
        m_refreshPending = true;
        return;
    }
    startWorker();
}

// Resets the per-run state before the thread starts. The pending flag is cleared because this run
// answers it. m_diagFailed is cleared so the new run's empty-list check starts afresh. clearStop()
// drops a stop request left from before.
void CSoftList::startWorker()
{
    m_refreshPending = false;
    m_diagFailed = false;
    m_refreshThread->clearStop();
    m_refreshThread->start(QThread::InheritPriority);
}

// Runs after every worker end. Without a pending request there is nothing to start, and
// refreshDone() decides about the controls.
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

void CSoftList::refreshHistoryPage()
{
    refreshDiag();
}

bool CSoftList::nothingToUpgradeIsNews() const
{
    // Good news only when the diagnostic list was read and no other refresh
    // follows.
    return !m_diagFailed && !m_refreshPending && !m_leaving;
}

bool CSoftList::pruneBeforeUpgrade()
{
    return prepareDownloadFolders();
}

// The base refreshDone() keeps the overlay up and the controls disabled while this is true, since
// another run follows at once.
bool CSoftList::refreshFollows() const
{
    return m_refreshPending;
}

// Each step gets a fresh SoftListRefresh that carries the current language and the page's cancel
// object, so the destructor's cancel reaches whichever step is running.
SoftListRefresh CSoftList::refreshSteps()
{
    return SoftListRefresh(m_diagSoftLangId, &m_cancel);
}

// Runs in the worker thread. The reply's code and message are turned from UTF-8 into QString
// before they cross to the GUI thread. refreshPublicDone() ignores them, so a public-list failure
// shows nothing.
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
    // Only a report worth showing is emitted, and it carries empty code and message.
    if (r.report)
        emit queryPublicDone(r.error, QString(), QString());
}

// True when the step has nothing to report. False after the failure has been sent to
// refreshDiagDone().
bool CSoftList::queryDiag()
{
    const SoftListRefresh::Report r = refreshSteps().queryDiag(cc, token, serialNo, &latestDiagList);
    if (!r.report)
        return true;
    emit queryDiagDone(r.error, QString::fromUtf8(r.code), QString::fromUtf8(r.message));
    return false;
}

// Merges copies of the two lists, writes them back to the public members and hands them to the
// base class. initDone() is emitted from the worker, so refreshDone() runs later in the GUI
// thread.
void CSoftList::mergeLists()
{
    SoftListRefresh::Lists lists;
    lists.publicList = publicList;
    lists.latestDiagList = latestDiagList;
    SoftListRefresh::merge(&lists);
    latestDiagList = lists.latestDiagList;
    publicList = lists.publicList;
    takeMergedLists(lists);
    emit initDone();
}

void CSoftList::refreshPublicDone(int, QString, QString)
{
}

void CSoftList::refreshDiagDone(int error, QString code, QString message)
{
    // The decision depends on how many serial resets this page has already seen. When it asks for
    // another reset, the count goes up before anything else happens.
    const DiagFailure failure = DiagFailure::decide(error, code, serialResetCount);
    if (failure.serialReset)
        ++serialResetCount;
    // Any outcome other than staying quietly on the page counts as a failed diagnostic read. This
    // stops the "nothing to upgrade" box for this run.
    if (failure.then != DiagFailure::StayOnPage || failure.box != DiagFailure::NoBox)
        m_diagFailed = true;
    // m_leaving makes workerFinished() drop a pending refresh and give the controls back instead
    // of starting it.
    if (failure.then == DiagFailure::LogOff)
        m_leaving = true;

    // The serial number is settled first: it holds however the box ends,
    // even when the page goes while the box is open.
    if (failure.serial != DiagFailure::KeepSerial) {
        m_account.load();
        // SerialFromMessage stores the reply's message text as the serial number. Every other
        // non-keep outcome stores an empty one.
        m_account.serialNo = failure.serial == DiagFailure::SerialFromMessage ? message : QString();
        if (!m_account.save())
            qWarning() << "The account's serial number could not be saved";
    }

    bool here = true;
    if (failure.box == DiagFailure::CriticalBox)
        here = critical(tavroupdate::tr(failure.text));
    else if (failure.box == DiagFailure::WarningBox)
        here = warning(tavroupdate::tr(failure.text));
    // False means the page was deleted while the box was open; no member may be touched after
    // this.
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
    // No cancel object here: this query runs in the GUI thread, not in the worker the destructor
    // stops.
    SoftQuery query = SoftListRefresh(m_diagSoftLangId, nullptr).prepareQuery(cc, token, serialNo);

    QTableView* table = ui->qrxtableview_diaglist;
    const int row = table->currentIndex().row();
    // The row must exist both in the table's model and in diagList. A missing selection, with row
    // -1, gets the prompt.
    if (!table->model() || row < 0 || row >= table->model()->rowCount() || row >= diagList.size()) {
        information(tavroupdate::tr("您还没有选择软件，请选择一个软件再试！"));
        return;
    }
    const SoftQuery::Result result = query.history(diagList.at(row).softId, diagList.at(row).type);
    // A signing failure goes through queryDiagDone, so refreshDiagDone() treats it the way it
    // treats a refresh failure.
    if (result.error == SoftQuery::SignFailed) {
        emit queryDiagDone(SoftQuery::SignFailed, QString(), QString());
        return;
    }
    if (result.error == 20) { // a reply refused as too much
        critical(tavroupdate::replyTooMuch());
        return;
    }
    if (result.error != 0) {
        critical(tavroupdate::tr("网络有故障，请检查网络连接！"));
        return;
    }
    if (!result.hasReturn)
        return;
    // Code "0" is the only success. 401 and 402 are parameter errors, and 404 and 607 mean the
    // software has no history. Any other code gets the network message.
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

    // historyList is refilled in reply order, so the picker's index chosen maps straight to
    // historyList.at(chosen).
    DisplayList pick(nullptr);
    for (const WebSoft& soft : result.items) {
        historyList.append(soft);
        pick.addItem(FixedText::text(soft.versionNo));
    }
    // exec() runs a nested event loop in which the page can be deleted; self turns null then.
    QPointer<CSoftList> self(this);
    const int chosen = pick.exec();
    if (!self || chosen < 0 || chosen >= historyList.size())
        return;

    const WebSoft& version = historyList.at(chosen);
    SoftItem& item = diagList[row];
    // Copies whole fixed-size fields of the chosen version into the selected row. Only the row's
    // upgrade-version cell is then redrawn; the other columns are left as they were.
    std::memcpy(item.upgradeVersion, version.versionNo, sizeof item.upgradeVersion);
    std::memcpy(item.softDescription, version.softDescription, sizeof item.softDescription);
    std::memcpy(item.softPackageID, version.softPackageID, sizeof item.softPackageID);
    std::memcpy(item.diagVehicleType, version.diagVehicleType, sizeof item.diagVehicleType);
    std::memcpy(item.softApplicableArea, version.softApplicableArea, sizeof item.softApplicableArea);
    item.versionDetailId = version.versionDetailId;
    showUpgradeVersion(row);
}

// ---------------------------------------------------------------------------
// Upgrade start

bool CSoftList::prepareDownloadFolders()
{
    // Returns whether the old-version walk ran. Each folder it deleted is logged, and the caller
    // starts the download either way.
    QStringList removed;
    const bool walked = SoftListRefresh::pruneOldVersions(theUDiskSearch, m_rootkeeper.GetRootDir(), &removed);
    for (const QString& path : qAsConst(removed))
        qInfo().noquote() << "Old version folder deleted:" << path;
    return walked;
}

// ---------------------------------------------------------------------------
// Message boxes: title "提示", the page as parent, Ok only, no default.

