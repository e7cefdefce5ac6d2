#include "qthreadrefresh.h"

#include "csoftlist.h"

QThreadRefresh::QThreadRefresh(QObject* parent)
    : QThread(parent)
    , m_stop(false)
{
}

QThreadRefresh::~QThreadRefresh() = default;

void QThreadRefresh::run()
{
    CSoftList* page = qobject_cast<CSoftList*>(parent());
    if (!page)
        return;
    if (stopRequested())
        return;
    page->queryPublic();
    if (stopRequested())
        return;
    page->queryDiag(); // a failure is reported by the page; the merge still runs
    if (stopRequested())
        return;
    page->mergeLists();
}
