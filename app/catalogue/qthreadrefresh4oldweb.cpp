/*
 * Runs the old web page's public list load, diagnostic list load and merge in order, with no stop
 * checks between them.
 */
#include "qthreadrefresh4oldweb.h"

#include "csoftlist4oldweb.h"

QThreadRefresh4oldweb::QThreadRefresh4oldweb(QObject* parent)
    : QThread(parent)
{
}

QThreadRefresh4oldweb::~QThreadRefresh4oldweb() = default;

void QThreadRefresh4oldweb::run()
{
    CSoftList4oldweb* page = qobject_cast<CSoftList4oldweb*>(parent());
    if (!page)
        return;
    page->loadOldWebPublicList();
    page->loadOldWebDiagList();
    page->mergeOldWebLists();
}
