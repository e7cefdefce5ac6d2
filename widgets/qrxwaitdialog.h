#ifndef QRXWAITDIALOG_H
#define QRXWAITDIALOG_H

#include "qrxbaseobject.h"

#include <QDialog>
#include <QString>

class QMovie;
class QRXWaitDialogPrivate;

// The library's busy indicator: a translucent overlay with an animation and
// a text that counts the seconds it has been shown; with a time-out it
// gives up with a network time-out box. Runs modally (DoModal) or shown
// around work that keeps the event loop running (ShowRefresh).
class RXWIDGETS_EXPORT QRXWaitDialog : public QDialog, public QRXBaseObject
{
    Q_OBJECT
public:
    // The movie stays the caller's; without one the dialog plays its own.
    explicit QRXWaitDialog(QWidget* parent = nullptr, QMovie* movie = nullptr, QString text = QString());
    virtual ~QRXWaitDialog();

    // Runs modally; -1 for no time-out. Returns exec()'s result, -1 after
    // a time-out.
    int DoModal(int timeoutSeconds);
    void ShowRefresh(bool show, int timeoutSeconds);
    // Hides the dialog; the caller shows it again.
    void SetText(const QString& text);

protected:
    QRXWaitDialog(QRXWaitDialogPrivate& dd, QWidget* parent);

    void Finished(int result);

    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXWaitDialog)
    Q_DISABLE_COPY(QRXWaitDialog)
};

#endif
