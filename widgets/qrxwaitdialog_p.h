#ifndef QRXWAITDIALOG_P_H
#define QRXWAITDIALOG_P_H

#include "qrxwaitdialog.h"

#include <QScopedPointer>

class QLabel;
class QMovie;

class RXWIDGETS_TEST_EXPORT QRXWaitDialogPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXWaitDialog)
public:
    QRXWaitDialogPrivate();
    ~QRXWaitDialogPrivate() override;

    void init(QMovie* movie, const QString& text);
    // Centres animation and text as one row, with room for the probe.
    void CenterPair(const QString& probe);
    void KillTimer();
    QMovie* Movie() const;

    QLabel* movieLabel;
    QLabel* textLabel;
    QString text;
    int timerId;
    int seconds;
    int timeout;
    // The default animation, when the caller passed none.
    QScopedPointer<QMovie> ownMovie;
};

#endif
