/*
 * A calendar cell built on a label. SetDate stores the cell's date along with the month and day
 * the grid shows, and UpdateText derives the label text from them. A press selects the cell
 * through SetSelected, which emits DateChange. For a selected cell that shows a day, the paint
 * pass draws a filled, bordered box behind the number.
 */
#include "qrxtoken.h"

#include <QPainter>

QRXToken::QRXToken(QWidget* parent)
    : QLabel(parent)
    , selected(false)
    , month(0)
    , day(0)
{
    setAttribute(Qt::WA_Hover, true);
    resize(200, 200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void QRXToken::SetSelected(bool value)
{
    // A blank or dateless cell ignores the call, so it can neither be chosen nor cleared.
    if (!date.isValid() || text().isEmpty())
        return;
    selected = value;
    if (value)
        emit DateChange();
    update();
}

bool QRXToken::IsSelected() const
{
    return selected;
}

QDate QRXToken::GetDate() const
{
    return date;
}

void QRXToken::SetDate(const QDate& value, int shownMonth, int shownDay)
{
    date = value;
    month = shownMonth;
    day = shownDay;
    setText(QString());
    UpdateText();
    setToolTip(QString());
}

void QRXToken::UpdateText()
{
    // A date outside the shown month gets no number, so 31 March in an April grid stays blank.
    if (date.month() != month) {
        setText(QString());
        return;
    }
    setText(QString::number(date.day()));
    // Selects without DateChange or a repaint when the day matches the shown day.
    if (date.day() == day)
        selected = true;
}

void QRXToken::mousePressEvent(QMouseEvent* event)
{
    SetSelected(true);
    QLabel::mousePressEvent(event);
    QWidget::mousePressEvent(event);
}

void QRXToken::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
}

void QRXToken::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
}

void QRXToken::paintEvent(QPaintEvent* event)
{
    if (date.isValid() && !text().isEmpty() && selected) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(187, 187, 187, 255), 1));
        painter.setBrush(QColor(55, 77, 99, 255));
        // Width and height minus one keep the 1-pixel border inside the label.
        painter.drawRect(QRect(0, 0, width() - 1, height() - 1));
    }
    // The label text is drawn after the box, so the number sits on top of it.
    QLabel::paintEvent(event);
}
