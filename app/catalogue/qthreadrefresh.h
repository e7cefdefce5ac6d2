#ifndef QTHREADREFRESH_H
#define QTHREADREFRESH_H

#include <QThread>

#include <atomic>

// The refresh worker of the web-service list page: its run calls the page's
// public query, diagnostic query and merge, in this order. A stop request is
// looked at between the steps, so a page that goes away can end the run and
// wait for it instead of leaving the worker writing into a deleted page.
class QThreadRefresh : public QThread
{
    Q_OBJECT
public:
    // parent: the list page that owns the worker and whose steps it runs.
    explicit QThreadRefresh(QObject* parent);
    ~QThreadRefresh() override;

    // Asks the running refresh to stop before its next step; any thread.
    void requestStop() { m_stop.store(true); }
    bool stopRequested() const { return m_stop.load(); }
    // Clears the request for the next run.
    void clearStop() { m_stop.store(false); }

protected:
    void run() override;

private:
    std::atomic<bool> m_stop;
};

#endif
