#ifndef CSOFTLIST_H
#define CSOFTLIST_H

#include "cusersettings.h"
#include "profilesoft.h"
#include "rootkeeper.h"
#include "soapcallcancel.h"
#include "softitem.h"
#include "softlistrefresh.h"
#include "softquery.h"
#include "websoft.h"

#include <QList>
#include <QModelIndex>
#include <QWidget>

class CTavroBottomBar;
class CTavroButton;
class QLabelRefresh;
class QMovie;
class QRXButton;
class QRXSearchEdit;
class QStandardItemModel;
class QTableView;
class QThreadRefresh;
class Ui_SoftList;

// The software-list page of the web-service path: what the platform offers
// for the chosen device beside what its storage holds, on three pages
// (upgradable, updated, history diagnostic software), and the upgrade start.
//
// The refresh runs in QThreadRefresh, which calls queryPublic(), queryDiag()
// and mergeLists() on this page; they write the page's buffers and lists, and
// the GUI thread reads the lists only after initDone() has reached
// refreshDone(). Until then the operation buttons stay disabled. A page that
// goes while its worker runs stops it and waits for its end.
class CSoftList : public QWidget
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

    // Upgrade start.
    int collectCheckedUpgradable();
    int collectCheckedDiag();
    void saveSoftChoices();
    bool prepareDownloadFolders();
    bool removeFolderTree(const QString& path);

    void enableButtons(bool on);

    // Table set-ups and fills.
    void initUpgradableTable();
    void initUpdatedTable();
    void initDiagTable();
    void fillUpgradableList();
    void fillUpdatedList();
    void fillUpdatedPublic();
    void fillUpdatedDiag();
    void fillDiagList();

    // Read by the main window when it opens the download dialog.
    char serialNo[260];
    char token[260];
    char cc[260];

    QList<WebSoft> latestDiagList;
    QList<WebSoft> publicList;
    QList<WebSoft> historyList;
    QList<ProfileSoft> profileList;
    QList<SoftItem> diagList;
    QList<SoftItem> updatedList;
    QList<SoftItem> upgradableList;
    QList<SoftItem> downloadList;

    // "664" replies this page has had.
    int serialResetCount;

    // Whether a refresh worker is running.
    bool isRefreshing() const;

signals:
    void loginOffSignals();
    void downloadSignals();
    void queryDiagDone(int soapError, QString code, QString message);
    void queryPublicDone(int soapError, QString code, QString message);
    void statusBarSignals(int count);
    void initDone();

public slots:
    void refreshDiag();

private slots:
    void toolboxBtn_AllListClicked();
    void toolboxBtn_UpdateClicked();
    void toolboxBtn_DiagClicked();
    void refreshDiagDone(int error, QString code, QString message);
    void refreshPublicDone(int error, QString code, QString message);
    void refreshDone();
    void onsearchRequest(QString text);
    void refresh();
    void downloadLatest();
    void exitLogin();
    void showAll();
    void showPublic();
    void showDiag();
    void historyDiag();
    void downloadDiag();
    void headerClicked_alllist(int section);
    void headerClicked_diaglist(int section);
    void enableDownloadClicked(bool checked);
    void enableDownloadDiagClicked(bool checked);
    void tableview_alllistClicked(QModelIndex index);
    void tableview_updatelistClicked(QModelIndex index);
    void tableview_diaglistClicked(QModelIndex index);
    void workerFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void initToolBox();
    void initBottomBar();
    CTavroButton* addBarButton(CTavroBottomBar* bar, int slot, const char* iconName, const QString& text,
                               const char* objectName, void (CSoftList::*handler)(), bool enabled);
    void placeBottomBars();
    void startUpgrade(bool fromHistory);
    void startWorker();
    SoftListRefresh refreshSteps();
    void fillUpdated(int filter);
    int countTicked(QTableView* table) const;
    void updateUpgradeButton();
    void updateUpgradeDiagButton();
    void setUpTable(QTableView* table, QStandardItemModel** model, int columns, const QStringList& headers,
                    const QVector<int>& units);
    void applyColumnWidths(QTableView* table, const QVector<int>& units, int width);
    // Message boxes titled "提示" with Ok only; false when the page was
    // destroyed while the box was open (nothing of it may be touched then).
    bool showBox(int icon, const QString& text);
    bool information(const QString& text);
    bool critical(const QString& text);
    bool warning(const QString& text);

    QThreadRefresh* m_refreshThread;
    QLabelRefresh* m_overlay;
    QMovie* m_overlayMovie;
    CTavroBottomBar* m_upgradableBar;
    CTavroBottomBar* m_updatedBar;
    CTavroBottomBar* m_historyBar;
    QRXButton* m_allListButton;
    QRXButton* m_updateButton;
    QRXButton* m_diagButton;
    QRXSearchEdit* m_searchEdit;
    QStandardItemModel* m_upgradableModel;
    QStandardItemModel* m_updatedModel;
    QStandardItemModel* m_diagModel;
    CUserSettings m_account;
    Rootkeeper m_rootkeeper;
    int m_rowHeight;
    int m_diagSoftLangId;
    Ui_SoftList* ui;

    CTavroButton* m_upgradeButton;     // "升级"
    CTavroButton* m_showDiagButton;    // "诊断软件"
    CTavroButton* m_historyButton;     // "历史版本"
    CTavroButton* m_upgradeDiagButton; // "立即升级"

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
