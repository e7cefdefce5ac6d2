#include "cdownload4oldweb.h"

CDownload4oldweb::CDownload4oldweb(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
}

CDownload4oldweb::~CDownload4oldweb() = default;

void CDownload4oldweb::setUpgradableList(const QList<SoftItem>& list)
{
    m_upgradable = list;
}

void CDownload4oldweb::setDownloadList(const QList<SoftItem>& list)
{
    m_tasks = list;
}

void CDownload4oldweb::startDownload()
{
}
