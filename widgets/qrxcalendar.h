#ifndef QRXCALENDAR_H
#define QRXCALENDAR_H

#include "qrxbaseobject.h"

#include <QDateTime>
#include <QWidget>

class QRXCalendarPrivate;

// Date and time picker of the control panel: a month grid with ISO week
// numbers, month and year menus, and the time of day, which follows the
// clock once a second until the user steps it. UpdateSystemTime applies the
// chosen date and time as the local time.
class RXWIDGETS_EXPORT QRXCalendar : public QWidget, public QRXBaseObject
{
    Q_OBJECT

public:
    explicit QRXCalendar(QWidget* parent = nullptr);
    virtual ~QRXCalendar();

    // Shows the date; the time only while the tick is stopped.
    void SetDateTime(const QDateTime& dateTime);

Q_SIGNALS:
    void DateTimeChanged();

public Q_SLOTS:
    // The 1000 ms tick: the clock's time, and a day change followed.
    void UpdateCurrent();
    // True when the clock took the selected date and the edited time.
    virtual bool UpdateSystemTime();
    // A day cell (the sender) was chosen.
    virtual void ChangeDay();

protected:
    QRXCalendar(QRXCalendarPrivate& dd, QWidget* parent);

    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXCalendar)
    Q_DISABLE_COPY(QRXCalendar)
};

#endif
