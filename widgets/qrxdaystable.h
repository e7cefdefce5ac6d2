#ifndef QRXDAYSTABLE_H
#define QRXDAYSTABLE_H

#include "rxglobal.h"

#include <QDate>
#include <QList>
#include <QWidget>

class QRXToken;
class QSequentialAnimationGroup;

// The calendar's month grid: a header of day names, ISO week numbers down
// the left and 42 day cells from the Monday on or before the 1st. A slide
// moves the grid out and back in.
class RXWIDGETS_EXPORT QRXDaysTable : public QWidget
{
    Q_OBJECT

public:
    explicit QRXDaysTable(QWidget* parent = nullptr);
    ~QRXDaysTable() override;

    // Requests while a slide runs are dropped.
    void SlideRight();
    void SlideLeft();
    void SlideUp();
    void SlideDown();

public Q_SLOTS:
    void DisplayDate(const QDate& date);
    // A day cell was chosen: every other day cell is cleared.
    void ChangedDate();

private:
    void InitTokens();
    void InitAnimation();
    void Slide(const QPoint& away);

    QWidget* gridWidget;
    QList<QRXToken*> weekTokens;
    QList<QRXToken*> dayTokens;
    QSequentialAnimationGroup* slideGroup;
};

#endif
