#ifndef CSOFTLIST_H
#define CSOFTLIST_H

#include "csoftlistbase.h"
#include "cusersettings.h"
#include "soapcallcancel.h"
#include "softlistrefresh.h"
#include "softquery.h"
#include "websoft.h"

#include <QList>

class QThreadRefresh;

// The software-list page of the web-service path: what the platform offers
// for the chosen device beside what its storage holds, on three pages
// (upgradable, updated, history diagnostic software), and the upgrade start.
//
// The refresh runs in QThreadRefresh, which calls queryPublic(), queryDiag()
// and mergeLists() on this page; they write the page's buffers and lists, and
// the GUI thread reads the lists only after initDone() has reached
// refreshDone(). Until then the operation buttons stay disabled. A page that
// goes while its worker runs stops it and waits for its end.
class CSoftList : public CSoftListBase
{
    Q_OBJECT
public:
    explicit CSoftList(QWidget* parent = nullptr);
    ~CSoftList() override;

    // The service language of the diagnostic software (the queries' lanId)
    // and its English name, shown in the window title.
    void readDiagSoftLangId();
    int diagSoftLangId() const { return m_diagSoftLangId; }
    QString diagSoftLangName() const;

    // Refresh steps, run in this order by the refresh worker.
    void queryPublic();
    bool queryDiag();
    void queryMobileApp();
    void mergeLists();

    // The history query of the selected diagnostic software (GUI thread).
    void queryHistory();

    bool prepareDownloadFolders();

    // Read by the main window when it opens the download dialog.
    char serialNo[260];
    char token[260];
    char cc[260];

    QList<WebSoft> latestDiagList;
    QList<WebSoft> publicList;
    QList<WebSoft> historyList;

    // "664" replies this page has had.
    int serialResetCount;

    // Whether a refresh worker is running.
    bool isRefreshing() const;

signals:
    void queryDiagDone(int soapError, QString code, QString message);
    void queryPublicDone(int soapError, QString code, QString message);

public slots:
    void refreshDiag();

private slots:
    void refreshDiagDone(int error, QString code, QString message);
    void refreshPublicDone(int error, QString code, QString message);
    void refresh() override;
    void historyDiag() override;
    void workerFinished();

protected:
    void refreshHistoryPage() override;
    bool pruneBeforeUpgrade() override;
    bool nothingToUpgradeIsNews() const override;
    bool refreshFollows() const override;

private:
    void startWorker();
    SoftListRefresh refreshSteps();

    QThreadRefresh* m_refreshThread;
    CUserSettings m_account;
    int m_diagSoftLangId;

    // Lets the page end a query that blocks in its socket when it goes.
    SoapCallCancel m_cancel;
    // A refresh asked for while the worker ran: started when it ends.
    bool m_refreshPending;
    // The diagnostic query of the current run failed (reported apart).
    bool m_diagFailed;
    // The page is on its way back to the login page.
    bool m_leaving;
};

#endif
