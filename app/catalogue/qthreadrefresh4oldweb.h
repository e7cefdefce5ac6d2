#ifndef QTHREADREFRESH4OLDWEB_H
#define QTHREADREFRESH4OLDWEB_H

#include <QThread>

// The refresh worker shell of the old web service's list page: its run would
// call the page's public list load, diagnostic list load and merge. The page
// refreshes in the GUI thread and never starts it.
class QThreadRefresh4oldweb : public QThread
{
    Q_OBJECT
public:
    // parent: the list page that owns it.
    explicit QThreadRefresh4oldweb(QObject* parent);
    ~QThreadRefresh4oldweb() override;

protected:
    void run() override;
};

#endif
