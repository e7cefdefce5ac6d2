#ifndef QRXPRINTTHREAD_H
#define QRXPRINTTHREAD_H

#include "pressbay.h"
#include "qrxbaseobject.h"

#include <QThread>

class PrintThreadPrivate;

// One print job of a module window, off the GUI thread: prepares the
// printer, lets the owning window draw (its PrintDraw runs in this thread)
// and reports the printer's status as a translated text, empty for success.
class RXWIDGETS_EXPORT PrintThread : public QThread, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit PrintThread(QObject* parent);
    virtual ~PrintThread();

    // Empty for 0; a code made of several status bits names each of them.
    QString GetErrDescription(int code);
    Pressbay& GetPressbay();

signals:
    void PrintStart();
    void PrintFinish(QString errorMessage);
    void PrintReport(QString message);

protected:
    PrintThread(PrintThreadPrivate& dd, QObject* parent);

    void run() override;

private:
    QRX_DECLARE_PRIVATE(PrintThread)
    Q_DISABLE_COPY(PrintThread)
};

#endif
