#ifndef CSOFTLISTBASE_H
#define CSOFTLISTBASE_H

#include "profilesoft.h"
#include "rootkeeper.h"
#include "softitem.h"

#include <QList>
#include <QModelIndex>
#include <QVector>
#include <QWidget>

class CTavroBottomBar;
class CTavroButton;
class QLabelRefresh;
class QMovie;
class QRXButton;
class QRXSearchEdit;
class QStandardItemModel;
class QTableView;
class Ui_SoftList;

// What the two software-list pages (web services and the old web service)
// share: the form "SoftList" with its tool box, bottom bars and three tables,
// their fills, the search, the header ticks, the upgrade checks and the
// message boxes. The pages add where their lists come from and how a
// refresh runs.
class CSoftListBase : public QWidget
{
    Q_OBJECT
public:
    ~CSoftListBase() override;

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

    // Upgrade start.
    int collectCheckedUpgradable();
    int collectCheckedDiag();
    void saveSoftChoices();
    bool removeFolderTree(const QString& path);

    QList<ProfileSoft> profileList;
    QList<SoftItem> diagList;
    QList<SoftItem> updatedList;
    QList<SoftItem> upgradableList;
    QList<SoftItem> downloadList;

    // Takes the page lists a merge made.
    template <class Merge>
    void takeMergedLists(const Merge& merge)
    {
        profileList = merge.profileList;
        upgradableList = merge.upgradableList;
        updatedList = merge.updatedList;
        diagList = merge.diagList;
    }

signals:
    void loginOffSignals();
    void downloadSignals();
    void statusBarSignals(int count);
    void initDone();

protected slots:
    virtual void refresh() = 0;
    virtual void refreshDone();
    void exitLogin();
    void downloadLatest();
    void showAll();
    void showPublic();
    void showDiag();
    virtual void historyDiag() = 0;
    void downloadDiag();
    void toolboxBtn_AllListClicked();
    void toolboxBtn_UpdateClicked();
    void toolboxBtn_DiagClicked();
    void headerClicked_alllist(int section);
    void headerClicked_diaglist(int section);
    void enableDownloadClicked(bool checked);
    void enableDownloadDiagClicked(bool checked);
    void tableview_alllistClicked(QModelIndex index);
    void tableview_updatelistClicked(QModelIndex index);
    void tableview_diaglistClicked(QModelIndex index);
    void onsearchRequest(QString text);

protected:
    // toggleAll, toggleDiag: the header tick states of the page class
    // (process-wide, one pair per page class).
    CSoftListBase(QWidget* parent, bool* toggleAll, bool* toggleDiag);

    // The tool box, the bars and the three tables, after the language.
    void buildPage();

    // What differs between the pages.
    virtual void refreshHistoryPage() = 0;          // "刷新" of the history bar
    virtual bool pruneBeforeUpgrade() = 0;          // old version folders off the device
    virtual bool nothingToUpgradeIsNews() const = 0; // the "all up to date" box may show
    // The first tick of an upgradable and of a history row.
    virtual bool startsTicked(const SoftItem& item) const;
    virtual bool startsTickedInHistory(const SoftItem& item) const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    void initToolBox();
    void initBottomBar();
    void placeBottomBars();
    void startUpgrade(bool fromHistory);
    void showOverlay();
    QTableView* historyTable() const;
    // The history row's upgrade-version cell shows its record's version.
    void showUpgradeVersion(int row);
    // Another refresh follows this one: the overlay and buttons stay as
    // they are.
    virtual bool refreshFollows() const { return false; }

    // Message boxes titled "提示" with Ok only; false when the page was
    // destroyed while the box was open (nothing of it may be touched then).
    bool showBox(int icon, const QString& text);
    bool information(const QString& text);
    bool critical(const QString& text);
    bool warning(const QString& text);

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
    Rootkeeper m_rootkeeper;
    int m_rowHeight;
    Ui_SoftList* ui;

    CTavroButton* m_upgradeButton;     // "升级"
    CTavroButton* m_showDiagButton;    // "诊断软件"
    CTavroButton* m_historyButton;     // "历史版本"
    CTavroButton* m_upgradeDiagButton; // "立即升级"

private:
    CTavroButton* addBarButton(CTavroBottomBar* bar, int slot, const char* iconName, const QString& text,
                               const char* objectName, void (CSoftListBase::*handler)(), bool enabled);
    void fillUpdated(int filter);
    int countTicked(QTableView* table) const;
    void updateUpgradeButton();
    void updateUpgradeDiagButton();
    void setUpTable(QTableView* table, QStandardItemModel** model, int columns, const QStringList& headers,
                    const QVector<int>& units);
    void applyColumnWidths(QTableView* table, const QVector<int>& units, int width);

    bool* m_toggleAll;
    bool* m_toggleDiag;
};

#endif
