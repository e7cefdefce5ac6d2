#ifndef CSOFTLIST4OLDWEB_H
#define CSOFTLIST4OLDWEB_H

#include "csoftlistbase.h"
#include "historyversion.h"
#include "installroot.h"
#include "ncpreplyreader.h"
#include "oldweblanguage.h"
#include "websoft.h"

#include <QList>

class CMyQHttp;
class QThreadRefresh4oldweb;

// The software-list page of the old web service: the twin of CSoftList
// whose lists come from two NCP replies, fetched once per page through the
// process-wide CMyQHttp; later refreshes only merge again. It refreshes in
// the GUI thread (the queries wait in nested event loops, during which the
// bars and the tool box stay disabled) and offers older versions from the
// history map the reader fills.
class CSoftList4oldweb : public CSoftListBase
{
    Q_OBJECT
public:
    explicit CSoftList4oldweb(QWidget* parent = nullptr);
    ~CSoftList4oldweb() override;

    void refreshList();

    void readDiagSoftLangId();
    int diagSoftLangId() const { return m_language.id; }
    QString diagSoftLangName() const { return m_language.name; }
    QString langFileSuffix() const { return m_language.iniSuffix; }

    // Refresh steps. The loads are true when the reply was stored (whatever
    // the reader made of it is kept); false leaves the list as it was.
    bool loadOldWebDiagList();
    bool loadOldWebPublicList();
    void mergeOldWebLists();

    // Appends each entry of more whose name is not in list yet.
    static void appendMissingByName(QList<WebSoft>* list, const QList<WebSoft>& more);

    bool pruneOldVersions();

    // The reply files, in the "Update" folder.
    static constexpr const char* DiagReplyFile = InstallRoot::DiagReplyFile;
    static constexpr const char* PublicReplyFile = InstallRoot::PublicReplyFile;

    QList<WebSoft> latestDiagList;
    QList<WebSoft> publicList;
    bool listsLoaded;
    HistoryMap historyMap;

private slots:
    void refresh() override;
    void refreshDiaglist();
    void refreshDone() override;
    void historyDiag() override;

protected:
    void refreshHistoryPage() override;
    bool pruneBeforeUpgrade() override;
    bool nothingToUpgradeIsNews() const override;
    bool startsTicked(const SoftItem& item) const override;
    bool startsTickedInHistory(const SoftItem& item) const override;

private:
    bool loadList(bool diag);

    QThreadRefresh4oldweb* m_refreshThread;
    CMyQHttp* m_http;
    NcpReplyReader m_reader;
    OldWebLanguage m_language;
    bool m_refreshing;
};

#endif
