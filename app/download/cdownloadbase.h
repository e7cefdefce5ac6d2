#ifndef CDOWNLOADBASE_H
#define CDOWNLOADBASE_H

#include "softitem.h"

#include <QDialog>
#include <QList>

class QThread;

class CTavroBottomBar;
class CTavroButton;
class QProgressBar;
class QStandardItemModel;
class QTableView;

namespace Ui {
class Download;
}

// What the two download dialogs share: the form "Download" with its table
// of tasks (one row each, a progress cell in the last column), the bottom
// bar with the pause / continue / retry button, the cell and button looks,
// and the handling of the start and progress reports. Each dialog connects
// its own worker and decides what a result means.
class CDownloadBase : public QDialog
{
    Q_OBJECT
public:
    ~CDownloadBase() override;

    void setUpgradableList(const QList<SoftItem>& list);

    static const int RowHeight = 35;

protected:
    CDownloadBase(QWidget* parent, Qt::WindowFlags flags);

    enum Look { Blue, Green, Yellow };
    enum ButtonLook { PauseLook, ContinueLook, RetryLook };

    QTableView* table() const;
    // Replaces the task list and rebuilds the table from it.
    void rebuildTable(const QList<SoftItem>& list);
    // Each column's share of the width; plusOne adds a pixel to each.
    void setColumnWidths(int width, bool plusOne = true);
    CTavroButton* button() const;
    void setButtonLook(ButtonLook look);
    // Retry look, enabled (without flicker).
    void showRetry();
    // Continue look when paused, else pause look; enabled (without flicker).
    void showPauseState(bool paused);
    QProgressBar* progressCell(int row, bool create, QWidget* parent);
    static void setCellLook(QProgressBar* cell, Look look);
    // Information or critical box, titled "提示", with Ok.
    void showMessage(bool critical, const QString& text);

    void paintEvent(QPaintEvent* event) override;
    // Bar, table and column widths follow the dialog.
    void layoutToSize(const QSize& size, bool widthsPlusOne);
    // Sets the worker's stop flag and waits for its end; reports the stopped
    // run still had on their way are dropped, they are not for the next one.
    template <class Worker>
    void stopAndWait(Worker& worker, const char* name)
    {
        if (!worker.isRunning())
            return;
        worker.setStop(true);
        waitAndDropReports(worker, name);
    }

private:
    void waitAndDropReports(QThread& worker, const char* name);

protected slots:
    void downloadStarted(int index);
    void downloadProgress(int index, int done, int total);
    void installProgress(int index, int done, int total);
    void uDiskFreeSapce();
    void installFailed(int index, const QString& reason);

protected:
    QList<SoftItem> m_upgradableList;
    QList<SoftItem> m_downloadList;
    CTavroBottomBar* m_bottomBar;
    QStandardItemModel* m_model;
    Ui::Download* m_ui;

private:
    void initTable();
    void initBottomBar();
};

#endif
