/*
 * Stores the item lists it is handed and starts the three fixed-size buffers as empty
 * zero-terminated strings for the main window to fill.
 */
#include "cdownload.h"

#include <cstring>

CDownload::CDownload(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    std::memset(cc, 0, sizeof cc);
    std::memset(token, 0, sizeof token);
    std::memset(serialNo, 0, sizeof serialNo);
}

CDownload::~CDownload() = default;

void CDownload::setUpgradableList(const QList<SoftItem>& list)
{
    m_upgradable = list;
}

void CDownload::setDownloadList(const QList<SoftItem>& list)
{
    m_tasks = list;
}

void CDownload::startDownload()
{
}
