#ifndef CDOWNLOAD4OLDWEB_H
#define CDOWNLOAD4OLDWEB_H

#include "softitem.h"

#include <QDialog>
#include <QList>

// The download dialog of the old web service.
// (Interface only: the old web service is not served by this build yet.)
class CDownload4oldweb : public QDialog
{
    Q_OBJECT
public:
    CDownload4oldweb(QWidget* parent, Qt::WindowFlags flags);
    ~CDownload4oldweb() override;

    void setUpgradableList(const QList<SoftItem>& list);
    void setDownloadList(const QList<SoftItem>& list);
    void startDownload();

private:
    QList<SoftItem> m_upgradable;
    QList<SoftItem> m_tasks;
};

#endif
