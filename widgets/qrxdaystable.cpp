/*
 * Builds and drives the calendar's month grid. InitTokens fills a grid widget with day-name
 * headers in row 0, week-number labels in column 0 and a 6×7 block of day cells. InitAnimation
 * then animates that same grid widget, so it must run second. DisplayDate writes week numbers and
 * dates into the cells, and ChangedDate keeps a single cell selected. The Slide methods move the
 * grid out one way and bring it back in from the other side.
 */
#include "qrxdaystable.h"

#include "qrxcalendar.h"
#include "qrxglobalconfig.h"
#include "qrxtoken.h"

#include <QFontInfo>
#include <QGridLayout>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QVBoxLayout>

QRXDaysTable::QRXDaysTable(QWidget* parent)
    : QWidget(parent)
    , gridWidget(nullptr)
    , slideGroup(nullptr)
{
    InitTokens();
    InitAnimation();
}

QRXDaysTable::~QRXDaysTable() = default;

void QRXDaysTable::InitTokens()
{
    QVBoxLayout* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->setAlignment(Qt::AlignCenter);
    gridWidget = new QWidget;
    column->addWidget(gridWidget);
    QGridLayout* grid = new QGridLayout(gridWidget);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setAlignment(Qt::AlignCenter);

    // The font may be given in points; the label sizes follow the pixels.
    QFont labelFont = font();
    // QFontInfo gives the resolved pixel size, so a 12 px font yields 14 px bold (weight 75)
    // labels.
    labelFont.setPixelSize(QFontInfo(font()).pixelSize() + 2);
    labelFont.setWeight(75);

    const QLocale locale = QRXGlobalConfig::GetLocaleEx();
    // QLocale numbers Monday 1 to Sunday 7, so the headers run Monday first in columns 1 to 7,
    // matching DisplayDate's cells.
    for (int day = 1; day <= 7; ++day) {
        QRXToken* header = new QRXToken(gridWidget);
        header->setFont(labelFont);
        header->setAlignment(Qt::AlignCenter);
        header->setText(locale.dayName(day, QLocale::ShortFormat));
        grid->addWidget(header, 0, day);
    }
    for (int row = 1; row <= 6; ++row) {
        QRXToken* week = new QRXToken(gridWidget);
        week->setFont(labelFont);
        week->setAlignment(Qt::AlignCenter);
        grid->addWidget(week, row, 0);
        weekTokens.append(week);
    }
    // Without a calendar parent, a chosen cell only updates this table's selection; with one, the
    // date also reaches the calendar.
    QRXCalendar* calendar = qobject_cast<QRXCalendar*>(parent());
    for (int row = 1; row <= 6; ++row) {
        for (int col = 1; col <= 7; ++col) {
            QRXToken* token = new QRXToken(gridWidget);
            token->setAlignment(Qt::AlignCenter);
            grid->addWidget(token, row, col);
            connect(token, &QRXToken::DateChange, this, &QRXDaysTable::ChangedDate);
            if (calendar)
                connect(token, &QRXToken::DateChange, calendar, &QRXCalendar::ChangeDay);
            dayTokens.append(token);
        }
    }
}

void QRXDaysTable::InitAnimation()
{
    slideGroup = new QSequentialAnimationGroup(this);
    QPropertyAnimation* leave = new QPropertyAnimation(gridWidget, "geometry");
    leave->setDuration(400);
    leave->setEasingCurve(QEasingCurve::InQuad);
    QPropertyAnimation* back = new QPropertyAnimation(gridWidget, "geometry");
    back->setDuration(400);
    back->setEasingCurve(QEasingCurve::OutQuad);
    slideGroup->addAnimation(leave);
    slideGroup->addAnimation(back);
}

void QRXDaysTable::DisplayDate(const QDate& date)
{
    const QDate firstOfMonth(date.year(), date.month(), 1);
    // Steps back to the Monday on or before the 1st. dayOfWeek is 1 for Monday, so a month
    // starting on a Thursday (4) begins three days earlier.
    const QDate first = firstOfMonth.addDays(-(firstOfMonth.dayOfWeek() - 1));
    for (int k = 0; k < weekTokens.size(); ++k)
        weekTokens.at(k)->setText(QString::number(first.addDays(7 * k).weekNumber()));
    for (int i = 0; i < dayTokens.size(); ++i) {
        QRXToken* token = dayTokens.at(i);
        token->SetSelected(false);
        token->SetDate(first.addDays(i), date.month(), date.day());
    }
}

void QRXDaysTable::ChangedDate()
{
    QRXToken* chosen = qobject_cast<QRXToken*>(sender());
    if (!chosen)
        return;
    for (QRXToken* token : qAsConst(dayTokens)) {
        if (token != chosen)
            token->SetSelected(false);
    }
}

void QRXDaysTable::Slide(const QPoint& away)
{
    // A request made mid-slide is dropped rather than restarted, because the grid's moving
    // geometry would otherwise become its new rest position.
    if (slideGroup->state() == QAbstractAnimation::Running)
        return;
    const QRect g = gridWidget->geometry();
    auto* leave = static_cast<QPropertyAnimation*>(slideGroup->animationAt(0));
    auto* back = static_cast<QPropertyAnimation*>(slideGroup->animationAt(1));
    // leave moves the grid from rest by away, then back enters from -away and ends at rest. For
    // example, a 280 px wide slide right goes x 0→280, then -280→0.
    leave->setStartValue(g);
    leave->setEndValue(g.translated(away));
    back->setStartValue(g.translated(-away));
    back->setEndValue(g);
    // KeepWhenStopped keeps the group so later slides can reuse its two animations.
    slideGroup->start(QAbstractAnimation::KeepWhenStopped);
}

void QRXDaysTable::SlideRight()
{
    Slide(QPoint(gridWidget->width(), 0));
}

void QRXDaysTable::SlideLeft()
{
    Slide(QPoint(-gridWidget->width(), 0));
}

void QRXDaysTable::SlideUp()
{
    Slide(QPoint(0, -gridWidget->height()));
}

void QRXDaysTable::SlideDown()
{
    Slide(QPoint(0, gridWidget->height()));
}
