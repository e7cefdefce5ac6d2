/*
 * Runs the old-web-service page entirely in the GUI thread. refresh() fetches the diagnostic and
 * public lists through CMyQHttp while listsLoaded is false. It then merges them against the
 * current folders and emits initDone(), which reaches the base refreshDone(). Each load has the
 * server write a reply file, reads it with NcpReplyReader, which also fills historyMap, and for
 * language codes other than "1" and "2" adds code-"2" entries whose names are missing.
 * m_refreshing keeps a second refresh out until refreshDone() ends. A QPointer check after each
 * waiting call stops work on a page that went away.
 */
#include "csoftlist4oldweb.h"

#include "cmyqhttp.h"
#include "cudisksearch.h"
#include "displaylist.h"
#include "fixedtext.h"
#include "installroot.h"
#include "oldwebfolders.h"
#include "oldwebmerge.h"
#include "qlabelrefresh.h"
#include "qthreadrefresh4oldweb.h"
#include "softtype.h"
#include "tavrotr.h"
#include "ui_softlist.h"
#include "versionpruner.h"

#include <QDebug>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// The header toggles of this page class (apart from CSoftList's).
bool toggleAllList = false;
bool toggleDiagList = false;

} // namespace

// Unlike CSoftList, nothing is loaded here. The first refresh() fetches the lists, and m_http is
// taken on first use.
CSoftList4oldweb::CSoftList4oldweb(QWidget* parent)
    : CSoftListBase(parent, &toggleAllList, &toggleDiagList)
    , listsLoaded(false)
    , m_refreshThread(new QThreadRefresh4oldweb(this))
    , m_http(nullptr)
    , m_refreshing(false)
{
    readDiagSoftLangId();
    buildPage();
    ui->stackedWidget->setCurrentIndex(0);
}

CSoftList4oldweb::~CSoftList4oldweb() = default;

void CSoftList4oldweb::readDiagSoftLangId()
{
    m_language = OldWebLanguage::configured();
}

void CSoftList4oldweb::refreshList()
{
    refresh();
}

void CSoftList4oldweb::refreshDiaglist()
{
    refresh();
}

void CSoftList4oldweb::refreshHistoryPage()
{
    refreshDiaglist();
}

void CSoftList4oldweb::refresh()
{
    // A second call during a wait in a nested loop is dropped rather than queued, because the
    // running refresh still fills the page.
    if (m_refreshing)
        return; // the running refresh waits in a query; it fills the page
    m_refreshing = true;
    showOverlay();
    enableButtons(false);
    if (!listsLoaded) {
        QPointer<CSoftList4oldweb> self(this);
        const bool diag = loadOldWebDiagList();
        if (!self)
            return; // the page went while the query waited
        const bool pub = loadOldWebPublicList();
        if (!self)
            return;
        // Both loads must succeed. For example, diag true and pub false leave listsLoaded false,
        // so the next refresh fetches both lists again.
        listsLoaded = diag && pub;
    }
    // The merge runs even after a failed load, using whatever the lists held before.
    mergeOldWebLists();
}

void CSoftList4oldweb::refreshDone()
{
    // The base may wait in a message box during which the page can be deleted. The flag is cleared
    // only on a living page.
    QPointer<CSoftList4oldweb> self(this);
    CSoftListBase::refreshDone(); // may wait in a message box
    if (self)
        m_refreshing = false;
}

bool CSoftList4oldweb::nothingToUpgradeIsNews() const
{
    // A failed list load is no news about the device.
    return listsLoaded;
}

// The ticks compare as the up-to-date test does: an offered "10.20" is above
// an installed "V10.10".
bool CSoftList4oldweb::startsTicked(const SoftItem& item) const
{
    // Both tick tests first turn the item into OldWebMerge's comparable form, then apply the
    // shared rule.
    return CSoftListBase::startsTicked(OldWebMerge::comparable(item));
}

bool CSoftList4oldweb::startsTickedInHistory(const SoftItem& item) const
{
    return CSoftListBase::startsTickedInHistory(OldWebMerge::comparable(item));
}

bool CSoftList4oldweb::loadOldWebDiagList()
{
    return loadList(true);
}

bool CSoftList4oldweb::loadOldWebPublicList()
{
    return loadList(false);
}

// Works for either list: diag picks the reply file, the software type and the target list. A
// failed query or a rejected reply returns false and leaves the target list untouched.
bool CSoftList4oldweb::loadList(bool diag)
{
    if (!m_http)
        m_http = CMyQHttp::instance();
    const QString file = QLatin1String(diag ? DiagReplyFile : PublicReplyFile);
    const int type = diag ? SoftType::Diagnostic : SoftType::Public;
    QList<WebSoft>* list = diag ? &latestDiagList : &publicList;
    const QString code = m_language.listCode;

    QPointer<CSoftList4oldweb> self(this);
    const int r = diag ? m_http->queryDiagVersions(file) : m_http->queryPublicVersions(file);
    // A deleted page also counts as a failed load, and nothing more is touched.
    if (!self || r != 0)
        return false;
    const QString path = CMyQHttp::replyFilePath(file);
    // A reply the reader rejects is a failed load: the lists are asked for
    // again at the next refresh.
    QList<WebSoft> read;
    if (!m_reader.parseNcpSoftList(path, &read, &historyMap, type, code))
        return false;
    // For example, with code "3" the same reply is read again with code "2". Entries whose names
    // the "3" reading lacks are added, and that second reading feeds historyMap as well.
    if (code != QLatin1String("1") && code != QLatin1String("2")) {
        QList<WebSoft> english;
        if (m_reader.parseNcpSoftList(path, &english, &historyMap, type, QStringLiteral("2")))
            appendMissingByName(&read, english);
    }
    *list = read;
    // Reached only after the reader accepted the reply.
    return true;
}

void CSoftList4oldweb::appendMissingByName(QList<WebSoft>* list, const QList<WebSoft>& more)
{
    // Names are compared as the raw bytes of the fixed softName field. Each added name joins the
    // set, so duplicates within more are dropped too. For example, list {A,B} with more {B,C,C}
    // becomes {A,B,C}.
    QSet<QByteArray> names;
    for (const WebSoft& soft : qAsConst(*list))
        names.insert(FixedText::bytes(soft.softName, sizeof soft.softName));
    for (const WebSoft& soft : more) {
        const QByteArray name = FixedText::bytes(soft.softName, sizeof soft.softName);
        if (names.contains(name))
            continue;
        names.insert(name);
        list->append(soft);
    }
}

// The folders depend on the language's ini suffix. Merged copies go back to the public lists
// before the base class takes them and initDone() is emitted.
void CSoftList4oldweb::mergeOldWebLists()
{
    OldWebMerge merge(OldWebFolders::current(m_language.iniSuffix));
    merge.publicList = publicList;
    merge.latestDiagList = latestDiagList;
    merge.merge(InstallRoot::trustedProfilePath());
    publicList = merge.publicList;
    latestDiagList = merge.latestDiagList;
    takeMergedLists(merge);
    emit initDone();
}

bool CSoftList4oldweb::pruneBeforeUpgrade()
{
    return pruneOldVersions();
}

bool CSoftList4oldweb::pruneOldVersions()
{
    // With no vehicles folder for this language nothing is walked, and the result is false.
    const QString vehicles = OldWebFolders::current(m_language.iniSuffix).vehiclesDir();
    if (vehicles.isEmpty())
        return false;
    QStringList removed;
    const bool walked = VersionPruner::prune(vehicles, &removed);
    for (const QString& path : qAsConst(removed))
        qInfo().noquote() << "Old version folder deleted:" << path;
    return walked;
}

// Offers the versions stored in historyMap under the selected row's software name; no server query
// is made.
void CSoftList4oldweb::historyDiag()
{
    QTableView* table = historyTable();
    const int row = table->currentIndex().row();
    if (!table->model() || row < 0 || row >= table->model()->rowCount() || row >= diagList.size()) {
        information(tavroupdate::tr("您还没有选择软件，请选择一个软件再试！"));
        return;
    }
    const QList<HistoryVersion> versions = historyMap.value(FixedText::text(diagList.at(row).softName));
    if (versions.isEmpty()) {
        information(tavroupdate::tr("抱歉，该软件暂无历史版本信息！"));
        return;
    }

    DisplayList pick(nullptr);
    for (const HistoryVersion& v : versions)
        pick.addItem(v.version);
    QPointer<CSoftList4oldweb> self(this);
    const int chosen = pick.exec();
    // The row is checked against diagList again, since the list can be refilled while the picker's
    // loop runs.
    if (!self || chosen < 0 || chosen >= versions.size() || row >= diagList.size())
        return;

    SoftItem& item = diagList[row];
    item.versionDetailId = versions.at(chosen).versionDetailId;
    FixedText::set(item.upgradeVersion, versions.at(chosen).version);
    showUpgradeVersion(row);
}
