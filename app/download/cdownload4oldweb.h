#ifndef CDOWNLOAD4OLDWEB_H
#define CDOWNLOAD4OLDWEB_H

#include "cdownloadbase.h"
#include "cthreaddownload4oldweb.h"
#include "softitem.h"

#include <QList>

// The download dialog of the old web service: the web-service dialog's
// table, bar and looks, driving CThreadDownload4oldweb. The pause button
// only sets the worker's flag (the transfer goes on; the worker waits
// before its next task). Every failed download shows the network message,
// and its row's tooltip says why where the worker says it (as the web
// service's dialog shows it: a held "Update" folder, a name not had);
// a batch ends with the button disabled when every task succeeded and in
// the retry look otherwise; there is no end-of-batch message and no
// installer hand-over.
//
// The main window sets the lists, starts the download and runs the dialog
// modally. Closing the dialog stops the worker and waits for it.
class CDownload4oldweb : public CDownloadBase
{
    Q_OBJECT
public:
    CDownload4oldweb(QWidget* parent, Qt::WindowFlags flags);
    ~CDownload4oldweb() override;

    // A new task list: every task is due again.
    void setDownloadList(const QList<SoftItem>& list);
    // Starts the worker with the old web service's account (the
    // process-wide client's) and the login's vehicles folder.
    void startDownload();

    CThreadDownload4oldweb* worker() { return &m_worker; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onPause();
    void downloadDone(int index, bool ok, int stage);

private:
    void stopWorker();
    void startWorker();

    CThreadDownload4oldweb m_worker;
};

#endif
