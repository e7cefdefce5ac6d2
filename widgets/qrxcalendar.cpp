/*
 * Builds the calendar popup: a header with previous and next arrows and month and year buttons,
 * the day grid, and a footer with the date, a time edit and plus and minus step buttons.
 * selectedDate is the month being browsed and currentDate is the clock's day. UpdateDisplay
 * refreshes the header and date texts from selectedDate and, unless a day cell just triggered it,
 * moves the grid there. A one-second timer keeps the time edit on the clock until a step stops it;
 * UpdateSystemTime restarts it after writing the chosen date and time to the system clock.
 */
#include "qrxcalendar.h"
#include "qrxcalendar_p.h"

#include "qrxbutton.h"
#include "qrxdaystable.h"
#include "qrxglobalconfig.h"
#include "qrxmenu.h"
#include "qrxnativewindowhelper.h"
#include "qrxtoken.h"
#include "systemclock.h"

#include <QAction>
#include <QCursor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

QRXCalendarPrivate::QRXCalendarPrivate()
    : opacityAnimation(nullptr)
    , daysTable(nullptr)
    , dateButton(nullptr)
    , nextButton(nullptr)
    , prevButton(nullptr)
    , monthButton(nullptr)
    , yearButton(nullptr)
    , monthMenu(nullptr)
    , yearMenu(nullptr)
    , timer(nullptr)
    , timeEdit(nullptr)
    , plusButton(nullptr)
    , minusButton(nullptr)
    , dayClicked(false)
{
}

QRXCalendarPrivate::~QRXCalendarPrivate()
{
    // The timer is stopped and deleted here instead of being left to parent cleanup. Nulling it
    // keeps a second pass from touching it.
    if (timer) {
        timer->stop();
        delete timer;
        timer = nullptr;
    }
}

namespace {

// The pressed image is set only when a path is given, so the plus and minus buttons get no pressed
// image.
QRXButton* imageButton(QWidget* parent, const QString& normal, const QString& pressed = QString())
{
    QRXButton* button = new QRXButton(parent);
    button->SetButtonType(QRXButton::OnlyImage);
    button->SetNormalImage(QIcon(normal));
    if (!pressed.isEmpty())
        button->SetPressedImage(QIcon(pressed));
    return button;
}

// A step off the end of a section wraps to its other end.
bool wrapAtEnd(int& value, int last, int direction)
{
    // Only the exact end values wrap. For example, hour 23 stepped up becomes 0 and returns true,
    // while hour 5 returns false and leaves the step to the time edit. Nothing carries into the
    // next section.
    if (direction > 0 && value == last) {
        value = 0;
        return true;
    }
    if (direction < 0 && value == 0) {
        value = last;
        return true;
    }
    return false;
}

QRXButton* textButton(QWidget* parent)
{
    QRXButton* button = new QRXButton(parent);
    button->SetButtonType(QRXButton::OnlyText);
    return button;
}

} // namespace

void QRXCalendarPrivate::init()
{
    QRX_Q(QRXCalendar);
    dayClicked = false;
    q->setFocusPolicy(Qt::NoFocus);
    // The animation is owned by q and drives its windowOpacity property.
    opacityAnimation = new QPropertyAnimation(q, "windowOpacity", q);

    prevButton = imageButton(q, QStringLiteral(":/images/left_single_arrow.png"),
                             QStringLiteral(":/images/left_single_arrow_pressed.png"));
    monthButton = textButton(q);
    yearButton = textButton(q);
    nextButton = imageButton(q, QStringLiteral(":/images/right_single_arrow.png"),
                             QStringLiteral(":/images/right_single_arrow_pressed.png"));
    daysTable = new QRXDaysTable(q);
    // This is the grid's size before the layout takes over; the expanding policy lets it take
    // spare room.
    daysTable->resize(299, 158);
    daysTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    dateButton = textButton(q);

    monthMenu = new QRXMenu(q);
    yearMenu = new QRXMenu(q);
    connect(monthMenu, &QMenu::aboutToHide, this, &QRXCalendarPrivate::AboutToHideMenu);
    connect(yearMenu, &QMenu::aboutToHide, this, &QRXCalendarPrivate::AboutToHideMenu);
    const QLocale locale = QRXGlobalConfig::GetLocaleEx();
    // Each action keeps its month number, 1 to 12, in its data; GoToMonth reads it back.
    for (int month = 1; month <= 12; ++month) {
        QAction* action = monthMenu->addAction(locale.monthName(month, QLocale::LongFormat));
        action->setData(month);
        connect(action, &QAction::triggered, this, &QRXCalendarPrivate::GoToMonth);
    }

    timeEdit = new QTimeEdit(q);
    timeEdit->setDisplayFormat(QRXGlobalConfig::CurrentLocaleTimeFormat(QLocale::ShortFormat));
    timeEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    timeEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    timeEdit->setCalendarPopup(false);
    timeEdit->setTimeSpec(Qt::LocalTime);
    timeEdit->setMinimumSize(120, 40);
    timeEdit->setTime(SystemClock::currentLocalTime().time());
    QFont editFont = q->font();
    editFont.setLetterSpacing(QFont::PercentageSpacing, 150);
    editFont.setBold(true);
    timeEdit->setFont(editFont);
    // The wide letter spacing is not in the edit's own size hint; a latest
    // time in the locale's format must fit, or the seconds or AM/PM are cut.
    const QString widest = QTime(23, 59, 59).toString(timeEdit->displayFormat());
    // The 24 px covers the edit's own padding. If the widest time measures 140 px the minimum is
    // 164; if it measures 80 px, the 120 floor holds.
    timeEdit->setMinimumWidth(qMax(120, QFontMetrics(editFont).horizontalAdvance(widest) + 24));
    connect(timeEdit, &QTimeEdit::timeChanged, this, &QRXCalendarPrivate::SlotTimeChanged);

    plusButton = imageButton(q, QStringLiteral(":/images/plus.png"));
    // Holding the button repeats clicked, and each repeat runs one Step.
    plusButton->setAutoRepeat(true);
    minusButton = imageButton(q, QStringLiteral(":/images/minus.png"));
    minusButton->setAutoRepeat(true);

    QHBoxLayout* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(5);
    top->addWidget(prevButton);
    top->addWidget(monthButton);
    top->addWidget(yearButton);
    top->addWidget(nextButton);
    QHBoxLayout* bottom = new QHBoxLayout;
    bottom->setSpacing(2);
    bottom->addWidget(dateButton);
    bottom->addStretch();
    bottom->addWidget(timeEdit);
    bottom->addWidget(plusButton);
    bottom->addWidget(minusButton);
    QVBoxLayout* column = new QVBoxLayout;
    column->setSpacing(5);
    column->setContentsMargins(10, 10, 10, 10);
    column->addLayout(top);
    column->addWidget(daysTable);
    column->addLayout(bottom);
    q->setLayout(column);

    connect(prevButton, &QAbstractButton::clicked, this, &QRXCalendarPrivate::GoToPrevMonth);
    connect(nextButton, &QAbstractButton::clicked, this, &QRXCalendarPrivate::GoToNextMonth);
    connect(monthButton, &QAbstractButton::clicked, this, &QRXCalendarPrivate::ShowMonths);
    connect(yearButton, &QAbstractButton::clicked, this, &QRXCalendarPrivate::ShowYears);
    connect(plusButton, &QAbstractButton::clicked, this, &QRXCalendarPrivate::PlusStep);
    connect(minusButton, &QAbstractButton::clicked, this, &QRXCalendarPrivate::ReduceStep);

    // Both dates start at today, and the display is filled before the timer starts, so the first
    // view does not wait a tick.
    const QDateTime now = SystemClock::currentLocalTime();
    currentDate = selectedDate = now.date();
    currentTime = now.time();
    UpdateDisplay();

    // The timer is parented to the private object and is also deleted explicitly in the
    // destructor.
    timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, q, &QRXCalendar::UpdateCurrent);
    timer->start();
}

void QRXCalendarPrivate::UpdateDisplay()
{
    const QLocale locale = QRXGlobalConfig::GetLocaleEx();
    monthButton->SetText(locale.monthName(selectedDate.month(), QLocale::LongFormat));
    yearButton->SetText(QString::number(selectedDate.year()));
    const qint64 midnight = QDateTime(selectedDate, QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
    dateButton->SetText(QRXGlobalConfig::LocaleTimeStringFormat(midnight, QStringLiteral("%#x")));
    // The button's present width becomes its minimum, so the layout will not make it narrower than
    // that.
    dateButton->setMinimumWidth(dateButton->width());
    // A day click has already put the grid on the right day, so the flag is consumed instead of
    // redrawing the grid. Every other path moves the grid to selectedDate.
    if (dayClicked)
        dayClicked = false;
    else
        daysTable->DisplayDate(selectedDate);
}

void QRXCalendarPrivate::GoToPrevMonth()
{
    daysTable->SlideRight();
    // addMonths clamps the day, so 31 March minus one month gives the last day of February.
    selectedDate = selectedDate.addMonths(-1);
    UpdateDisplay();
}

void QRXCalendarPrivate::GoToNextMonth()
{
    daysTable->SlideLeft();
    selectedDate = selectedDate.addMonths(1);
    UpdateDisplay();
}

void QRXCalendarPrivate::GoToToday()
{
    daysTable->SlideUp();
    selectedDate = currentDate;
    UpdateDisplay();
}

void QRXCalendarPrivate::ShowMonths()
{
    QRX_Q(QRXCalendar);
    monthMenu->popup(q->mapToGlobal(monthButton->pos()));
}

void QRXCalendarPrivate::ShowYears()
{
    QRX_Q(QRXCalendar);
    yearMenu->clear();
    const int year = selectedDate.year();
    // The menu is rebuilt around the selected year on each open: for year Y it offers Y-20, Y-10,
    // Y-3 to Y+3, Y+10 and Y+20. clear drops the previous actions.
    for (int offset : { -20, -10, -3, -2, -1, 0, 1, 2, 3, 10, 20 }) {
        QAction* action = yearMenu->addAction(QString::number(year + offset));
        connect(action, &QAction::triggered, this, &QRXCalendarPrivate::GoToYear);
    }
    yearMenu->popup(q->mapToGlobal(yearButton->pos()));
}

void QRXCalendarPrivate::GoToMonth()
{
    // On a direct call with no action as sender the slot returns without change.
    QAction* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    daysTable->SlideDown();
    // It moves by the month difference so the year stays. For example, going from month 8 to data
    // 3 is addMonths(-5).
    selectedDate = selectedDate.addMonths(action->data().toInt() - selectedDate.month());
    UpdateDisplay();
}

void QRXCalendarPrivate::GoToYear()
{
    QAction* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    daysTable->SlideDown();
    // The year is read back from the action's text, which ShowYears set to the plain number.
    selectedDate = selectedDate.addYears(action->text().toInt() - selectedDate.year());
    UpdateDisplay();
}

void QRXCalendarPrivate::Animate(int time, double desiredOpacity)
{
    QRX_Q(QRXCalendar);
    opacityAnimation->setDuration(time);
    opacityAnimation->setStartValue(q->windowOpacity());
    opacityAnimation->setEndValue(desiredOpacity);
    opacityAnimation->start();
}

void QRXCalendarPrivate::AboutToHideMenu()
{
    QRX_Q(QRXCalendar);
    // It fades to 0.1 only when the cursor is outside the calendar as a menu closes.
    if (!q->rect().contains(q->mapFromGlobal(QCursor::pos())))
        Animate(300, 0.1);
}

void QRXCalendarPrivate::Step(int direction)
{
    // The clock must not overwrite what the user sets.
    timer->stop();
    const QTime t = timeEdit->time();
    int hour = t.hour();
    int minute = t.minute();
    int second = t.second();
    bool wrapped = false;
    // Only the hour, minute and second sections can wrap; any other section is stepped by the edit
    // itself.
    switch (timeEdit->currentSection()) {
    case QDateTimeEdit::HourSection:
        wrapped = wrapAtEnd(hour, 23, direction);
        break;
    case QDateTimeEdit::MinuteSection:
        wrapped = wrapAtEnd(minute, 59, direction);
        break;
    case QDateTimeEdit::SecondSection:
        wrapped = wrapAtEnd(second, 59, direction);
        break;
    default:
        break;
    }
    // A wrapped value is set together with the other fields and the milliseconds; otherwise stepBy
    // moves the current section one step.
    if (wrapped)
        timeEdit->setTime(QTime(hour, minute, second, t.msec()));
    else
        timeEdit->stepBy(direction);
}

void QRXCalendarPrivate::PlusStep()
{
    Step(1);
}

void QRXCalendarPrivate::ReduceStep()
{
    Step(-1);
}

void QRXCalendarPrivate::SlotTimeChanged(QTime)
{
}

QRXCalendar::QRXCalendar(QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(*new QRXCalendarPrivate)
{
    qrx_d_func()->init();
}

QRXCalendar::QRXCalendar(QRXCalendarPrivate& dd, QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXCalendar::~QRXCalendar() = default;

void QRXCalendar::SetDateTime(const QDateTime& dateTime)
{
    QRX_D(QRXCalendar);
    // Both the clock's day and the browsed day jump to the given date.
    d->currentDate = d->selectedDate = dateTime.date();
    // While the tick runs, it would replace any time given here within a second.
    if (!d->timer->isActive())
        d->timeEdit->setTime(dateTime.time());
    // Clearing the flag makes UpdateDisplay always move the grid to the new date.
    d->dayClicked = false;
    d->UpdateDisplay();
}

void QRXCalendar::UpdateCurrent()
{
    QRX_D(QRXCalendar);
    const QDateTime now = SystemClock::currentLocalTime();
    d->currentTime = now.time();
    d->timeEdit->setTime(d->currentTime);
    const QDate today = now.date();
    // On a day change, selectedDate shifts by the same number of days. Browsing three days ahead
    // of today stays three days ahead of the new day.
    if (today != d->currentDate) {
        d->selectedDate = d->selectedDate.addDays(d->currentDate.daysTo(today));
        d->currentDate = today;
        d->dayClicked = false;
        d->UpdateDisplay();
    }
}

bool QRXCalendar::UpdateSystemTime()
{
    QRX_D(QRXCalendar);
    d->timeEdit->clearFocus();
    // The wanted time is the selected date with the edited time, as local time.
    const QDateTime wanted(d->selectedDate, d->timeEdit->time(), Qt::LocalTime);
    QRXNativeWindowHelper* helper = QRXNativeWindowHelper::Instance();
    // On failure the dates are left as they are and the timer is not restarted.
    if (!helper->SetLocalTime(wanted))
        return false;
    // Only after the clock accepts the time does the selected date become the clock's day and the
    // tick resume.
    d->currentDate = d->selectedDate;
    helper->PostBroadCastTimeChangeMessage(nullptr, nullptr);
    d->timeEdit->clearFocus();
    d->timer->start();
    return true;
}

void QRXCalendar::ChangeDay()
{
    QRX_D(QRXCalendar);
    QRXToken* token = qobject_cast<QRXToken*>(sender());
    if (!token)
        return;
    const QDate date = token->GetDate();
    if (!date.isValid() || date == d->selectedDate)
        return;
    // Only the cell's day number is used, with the browsed year and month. A cell from a
    // neighbouring month therefore picks that day number in the browsed month.
    d->selectedDate = QDate(d->selectedDate.year(), d->selectedDate.month(), date.day());
    // The flag tells UpdateDisplay to leave the grid where it is.
    d->dayClicked = true;
    d->UpdateDisplay();
}

bool QRXCalendar::event(QEvent* event)
{
    return QWidget::event(event);
}

void QRXCalendar::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
}

void QRXCalendar::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
}

void QRXCalendar::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
}

// It fills the whole rect, then draws a 1 px border; width()-1 and height()-1 keep the right and
// bottom lines inside the widget.
void QRXCalendar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(49, 62, 78, 255));
    painter.drawRect(rect());
    painter.setPen(QPen(QColor(187, 187, 187, 255), 1));
    painter.setBrush(Qt::transparent);
    painter.drawRect(QRect(0, 0, width() - 1, height() - 1));
}

void QRXCalendar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}

void QRXCalendar::showEvent(QShowEvent* event)
{
    QRX_D(QRXCalendar);
    QWidget::showEvent(event);
    // Each show fades toward 0.1 over 300 ms and refreshes the time at once, instead of at the
    // next tick.
    d->Animate(300, 0.1);
    UpdateCurrent();
}
