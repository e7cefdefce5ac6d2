#ifndef QRXTOKEN_H
#define QRXTOKEN_H

#include "rxglobal.h"

#include <QDate>
#include <QLabel>

// One cell of the calendar's grid. It shows its day only when the day lies
// in the month the grid shows; blank cells cannot be chosen.
class RXWIDGETS_EXPORT QRXToken : public QLabel
{
    Q_OBJECT

public:
    explicit QRXToken(QWidget* parent = nullptr);

    // Acts only on a cell that shows a day; choosing emits DateChange().
    void SetSelected(bool selected);
    bool IsSelected() const;
    QDate GetDate() const;
    // The cell's date, and the month and day of the date the grid shows.
    void SetDate(const QDate& date, int month, int day);
    void UpdateText();

Q_SIGNALS:
    void DateChange();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected;
    QDate date;
    int month;
    int day;
};

#endif
