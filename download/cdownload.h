#ifndef CDOWNLOAD_H
#define CDOWNLOAD_H

#include "softitem.h"

#include <QDialog>
#include <QList>

// The download dialog of the web-service path.
// (Interface only so far: the download and installation arrive later.)
class CDownload : public QDialog
{
    Q_OBJECT
public:
    CDownload(QWidget* parent, Qt::WindowFlags flags);
    ~CDownload() override;

    void setUpgradableList(const QList<SoftItem>& list);
    void setDownloadList(const QList<SoftItem>& list);
    void startDownload();

    // Filled by the main window before the worker starts.
    char cc[260];
    char token[260];
    char serialNo[260];

private:
    QList<SoftItem> m_upgradable;
    QList<SoftItem> m_tasks;
};

#endif
