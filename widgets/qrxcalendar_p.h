/*
 * Holds the calendar's private state: the child widgets that init creates, the timer and fade
 * animation, and the date and time fields the slots keep in step. dayClicked is a one-shot flag
 * that a day click sets and UpdateDisplay clears.
 */
#ifndef QRXCALENDAR_P_H
#define QRXCALENDAR_P_H

#include "qrxcalendar.h"

#include <QDate>
#include <QTime>

class QPropertyAnimation;
class QRXButton;
class QRXDaysTable;
class QRXMenu;
class QTimeEdit;
class QTimer;

class RXWIDGETS_TEST_EXPORT QRXCalendarPrivate : public QRXBaseObjectPrivate
{
    Q_OBJECT
    QRX_DECLARE_PUBLIC(QRXCalendar)
public:
    QRXCalendarPrivate();
    ~QRXCalendarPrivate() override;

    void init();

    QPropertyAnimation* opacityAnimation;
    QRXDaysTable* daysTable;
    QRXButton* dateButton;
    QRXButton* nextButton;
    QRXButton* prevButton;
    QRXButton* monthButton;
    QRXButton* yearButton;
    QRXMenu* monthMenu;
    QRXMenu* yearMenu;
    QTimer* timer;
    // The day the clock is on; UpdateCurrent advances it when the date changes.
    QDate currentDate;
    QTime currentTime;
    // The browsed date; its month and year fill the header buttons.
    QDate selectedDate;
    QTimeEdit* timeEdit;
    QRXButton* plusButton;
    QRXButton* minusButton;
    bool dayClicked;

private Q_SLOTS:
    void UpdateDisplay();
    void GoToPrevMonth();
    void GoToNextMonth();
    void ShowMonths();
    void ShowYears();
    void GoToMonth();
    void GoToYear();
    void GoToToday();
    virtual void Animate(int time, double desiredOpacity);
    virtual void AboutToHideMenu();
    void PlusStep();
    void ReduceStep();
    void SlotTimeChanged(QTime time);

private:
    // Steps the time edit's section; the ends wrap without carry.
    void Step(int direction);
};

#endif
