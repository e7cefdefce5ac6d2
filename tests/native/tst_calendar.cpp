/*
 * Tests the calendar widget against a fake system clock and a fake window list, so the real clock
 * is never read or set. Each test builds a Calendar, which opens up the widget's private data and
 * its day tokens. It then drives the widget through its buttons, menus, cell clicks or direct
 * calls. Finally it checks the selected and current dates, the grid texts, the time edit and the
 * slide animation. init installs the fakes with a clock reading of 14 March 2024 10:20:30, which
 * every test starts from unless it sets its own time first. cleanup removes the fakes again.
 */
#include "nativefakes.h"
#include "qrxbutton.h"
#include "qrxcalendar.h"
#include "qrxcalendar_p.h"
#include "qrxdaystable.h"
#include "qrxglobalconfig.h"
#include "qrxmenu.h"
#include "qrxnativewindowhelper.h"
#include "qrxtoken.h"

#include <QAction>
#include <QSequentialAnimationGroup>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

// The calendar on a fake clock: the month grid and its week numbers, month
// and year steps, day choice, the tick across midnight, the time steps and
// applying the time (the clock is never really set).
class TestCalendar : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test: it resets both fakes and installs them, so no clock time, window
    // title or recorded call carries over from the previous test.
    void init();
    void cleanup();
    void gridLayout_data();
    void gridLayout();
    void weekNumbers_data();
    void weekNumbers();
    void monthSteps_data();
    void monthSteps();
    void slideDropsRequestsWhileRunning();
    void monthAndYearMenus();
    void dayClick();
    void tickFollowsTheClock();
    void midnightMovesTheSelection();
    void timeSteps_data();
    void timeSteps();
    void updateSystemTime_data();
    void updateSystemTime();
    void setDateTimeSetsTheTimeOnlyWhileStopped();

private:
    // The clock the calendar reads. Tests move now to change the time, fill answers with the
    // results its set calls give, and read sets to see which date and time the calendar tried to
    // set.
    FakeClock m_clock;
    // The window system backend: titles lists the windows that exist, and calls records each hide
    // or post made on them.
    FakeWindows m_windows;
};

namespace {

// Test-only subclass that adds no behaviour and only exposes the private data, the token widgets
// and the slide animation to the checks.
class Calendar : public QRXCalendar
{
public:
    // Casts d_ptr to QRXCalendarPrivate so tests can read selectedDate, currentDate, dayClicked
    // and the tick timer directly.
    QRXCalendarPrivate* d() { return static_cast<QRXCalendarPrivate*>(QRXBaseObject::d_ptr.data()); }

    // Every token of the days table in findChildren order. The slices below rely on that order
    // being 7 weekday headers, then 6 week numbers, then the 42 day cells.
    QList<QRXToken*> tokens() { return findChild<QRXDaysTable*>()->findChildren<QRXToken*>(); }
    QList<QRXToken*> headers() { return tokens().mid(0, 7); }
    QList<QRXToken*> weeks() { return tokens().mid(7, 6); }
    // The 6 by 7 day cells begin at index 13, after the 7 headers and the 6 week numbers.
    QList<QRXToken*> days() { return tokens().mid(13, 42); }
    // One text per cell, with blank cells of other months giving an empty string, so a whole grid
    // can be compared with expectedDays in one step.
    QStringList dayTexts()
    {
        QStringList texts;
        for (QRXToken* t : days())
            texts << t->text();
        return texts;
    }
    // Indices 0 to 41 of the cells that report themselves selected; a correct grid yields exactly
    // one.
    QList<int> selectedCells()
    {
        QList<int> cells;
        const QList<QRXToken*> list = days();
        for (int i = 0; i < list.size(); ++i)
            if (list.at(i)->IsSelected())
                cells << i;
        return cells;
    }
    // The month-change slide animation; the test assumes the calendar owns only one sequential
    // group.
    QSequentialAnimationGroup* slide() { return findChild<QSequentialAnimationGroup*>(); }
};

// Builds a local-time QDateTime, at noon unless a time is given.
QDateTime at(int y, int m, int d, int hh = 12, int mm = 0, int ss = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss), Qt::LocalTime);
}

// The texts of a month grid starting on weekday `first` (Monday 1) with
// `length` days.
QStringList expectedDays(int first, int length)
{
    // Cell i holds day i - first + 2. For example, with first = 5 (March 2024 starts on a Friday),
    // cell 4 is day 1, cell 34 is day 31, and cells 0 to 3 and 35 to 41 stay empty.
    QStringList texts;
    for (int i = 0; i < 42; ++i) {
        const int day = i - (first - 1) + 1;
        texts << (day >= 1 && day <= length ? QString::number(day) : QString());
    }
    return texts;
}

} // namespace

void TestCalendar::init()
{
    // The fixed reading is a Thursday in a month that starts on a Friday, which dayClick and
    // several date checks depend on.
    m_clock = FakeClock();
    m_clock.now = at(2024, 3, 14, 10, 20, 30);
    m_windows = FakeWindows();
    m_windows.titles = QStringList{ "orbel_home", "orbel desktop" };
    // The fakes must be installed before the test constructs its Calendar, because the calendar
    // reads the clock while it is being built.
    SystemClock::setBackend(&m_clock);
    WindowSystem::setBackend(&m_windows);
}

void TestCalendar::cleanup()
{
    // The fakes are members of this object, so the backends are detached rather than left pointing
    // at them between tests.
    SystemClock::setBackend(nullptr);
    WindowSystem::setBackend(nullptr);
}

// One row for each weekday the 1st can fall on, plus a 28-day February starting on Monday, which
// fills exactly the first four rows.
void TestCalendar::gridLayout_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("firstWeekday");
    QTest::newRow("Monday (January 2024)") << QDate(2024, 1, 17) << 1;
    QTest::newRow("Tuesday (October 2024)") << QDate(2024, 10, 5) << 2;
    QTest::newRow("Wednesday (May 2024)") << QDate(2024, 5, 31) << 3;
    QTest::newRow("Thursday (February 2024)") << QDate(2024, 2, 29) << 4;
    QTest::newRow("Friday (March 2024)") << QDate(2024, 3, 1) << 5;
    QTest::newRow("Saturday (June 2024)") << QDate(2024, 6, 30) << 6;
    QTest::newRow("Sunday (September 2024)") << QDate(2024, 9, 9) << 7;
    QTest::newRow("February of 28 from Monday (2021)") << QDate(2021, 2, 1) << 1;
}

void TestCalendar::gridLayout()
{
    QFETCH(QDate, date);
    QFETCH(int, firstWeekday);

    Calendar calendar;
    calendar.SetDateTime(QDateTime(date, QTime(8, 0)));
    QCOMPARE(calendar.days().size(), 42);
    QCOMPARE(calendar.dayTexts(), expectedDays(firstWeekday, date.daysInMonth()));
    // The selected cell is (firstWeekday - 1) + (day - 1). For example, Thursday-start February
    // 2024 with the 29th gives 3 + 28 = 31.
    QCOMPARE(calendar.selectedCells(), QList<int>{ firstWeekday - 1 + date.day() - 1 });
    // The first filled cell carries the 1st of the shown month as its date.
    QCOMPARE(calendar.days().at(firstWeekday - 1)->GetDate(), QDate(date.year(), date.month(), 1));
    // The header row runs from Monday to Sunday, in the short day names of the configured locale.
    QCOMPARE(calendar.headers().first()->text(), QRXGlobalConfig::GetLocaleEx().dayName(1, QLocale::ShortFormat));
    QCOMPARE(calendar.headers().last()->text(), QRXGlobalConfig::GetLocaleEx().dayName(7, QLocale::ShortFormat));

    // Blank cells of other months cannot be chosen.
    QRXToken* blank = calendar.days().last();
    // Cell 41 is always blank: the latest a month can end is a 31st after a Sunday start, which
    // sits at cell 6 + 30 = 36.
    QVERIFY(blank->text().isEmpty());
    QSignalSpy spy(blank, &QRXToken::DateChange);
    QTest::mouseClick(blank, Qt::LeftButton);
    QVERIFY(spy.isEmpty());
    QVERIFY(!blank->IsSelected());
    // Clicking the blank cell leaves the selection where SetDateTime put it.
    QCOMPARE(calendar.d()->selectedDate, date);
}

// The week numbers are ISO weeks. 1 January 2021 falls in week 53 of 2020, early January 2022
// falls in week 52 of 2021, and the last days of December 2024 fall in week 1 of 2025. All six
// rows carry a number even when the month ends in the fifth row.
void TestCalendar::weekNumbers_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QStringList>("weeks");
    QTest::newRow("January 2021 starts in week 53") << QDate(2021, 1, 1)
                                                    << QStringList{ "53", "1", "2", "3", "4", "5" };
    QTest::newRow("January 2022 starts in week 52") << QDate(2022, 1, 10)
                                                    << QStringList{ "52", "1", "2", "3", "4", "5" };
    QTest::newRow("January 2024 starts in week 1") << QDate(2024, 1, 1)
                                                   << QStringList{ "1", "2", "3", "4", "5", "6" };
    QTest::newRow("December 2024 ends in week 1") << QDate(2024, 12, 24)
                                                  << QStringList{ "48", "49", "50", "51", "52", "1" };
}

void TestCalendar::weekNumbers()
{
    QFETCH(QDate, date);
    QFETCH(QStringList, weeks);
    Calendar calendar;
    calendar.SetDateTime(QDateTime(date, QTime(8, 0)));
    QStringList texts;
    for (QRXToken* t : calendar.weeks())
        texts << t->text();
    QCOMPARE(texts, weeks);
}

// A month step keeps the day of the month and clamps it to the length of the target month. A step
// back from 31 March gives 29 February in the leap year 2024 and 28 February in 2023. Steps also
// cross the year boundary in both directions.
void TestCalendar::monthSteps_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<int>("step");
    QTest::addColumn<QDate>("to");
    QTest::newRow("31 March back, leap year") << QDate(2024, 3, 31) << -1 << QDate(2024, 2, 29);
    QTest::newRow("31 March back") << QDate(2023, 3, 31) << -1 << QDate(2023, 2, 28);
    QTest::newRow("31 January on") << QDate(2024, 1, 31) << 1 << QDate(2024, 2, 29);
    QTest::newRow("31 May back") << QDate(2024, 5, 31) << -1 << QDate(2024, 4, 30);
    QTest::newRow("31 December on") << QDate(2024, 12, 31) << 1 << QDate(2025, 1, 31);
    QTest::newRow("1 January back") << QDate(2024, 1, 1) << -1 << QDate(2023, 12, 1);
}

void TestCalendar::monthSteps()
{
    QFETCH(QDate, from);
    QFETCH(int, step);
    QFETCH(QDate, to);

    Calendar calendar;
    calendar.SetDateTime(QDateTime(from, QTime(8, 0)));
    // The calendar's direct-child buttons come in creation order: previous, month, year and next.
    // Other tests also use the date button at 4 and the time plus and minus buttons at 5 and 6.
    const QList<QRXButton*> buttons = calendar.findChildren<QRXButton*>(QString(), Qt::FindDirectChildrenOnly);
    QRXButton* prev = buttons.at(0);
    QRXButton* month = buttons.at(1);
    QRXButton* year = buttons.at(2);
    QRXButton* next = buttons.at(3);
    (step < 0 ? prev : next)->click();

    // Browsing moves only the selected date. The month and year buttons, the grid and the single
    // selected cell all follow it.
    QCOMPARE(calendar.d()->selectedDate, to);
    QCOMPARE(month->GetText(), QRXGlobalConfig::GetLocaleEx().monthName(to.month(), QLocale::LongFormat));
    QCOMPARE(year->GetText(), QString::number(to.year()));
    QCOMPARE(calendar.dayTexts(), expectedDays(QDate(to.year(), to.month(), 1).dayOfWeek(), to.daysInMonth()));
    const QList<int> selected = calendar.selectedCells();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(calendar.days().at(selected.first())->GetDate(), to);
    // The current date is not touched by browsing.
    QCOMPARE(calendar.d()->currentDate, from);
}

// A month step starts the slide animation. A second step while the slide runs changes the month at
// once but does not restart the animation, and the grid ends back at its resting geometry.
void TestCalendar::slideDropsRequestsWhileRunning()
{
    Calendar calendar;
    calendar.resize(400, 320);
    calendar.show();
    // The window must be exposed for the animation to run on real geometry.
    QVERIFY(QTest::qWaitForWindowExposed(&calendar));
    // The grid is the first widget child of the days table; this is the widget the slide moves and
    // later puts back.
    QWidget* grid = calendar.findChild<QRXDaysTable*>()->findChild<QWidget*>();
    const QRect home = grid->geometry();
    QRXButton* next = calendar.findChildren<QRXButton*>(QString(), Qt::FindDirectChildrenOnly).at(3);

    next->click();
    QCOMPARE(calendar.slide()->state(), QAbstractAnimation::Running);
    // Waiting until time has passed lets a restart show up as currentTime dropping back below
    // elapsed.
    QTRY_VERIFY(calendar.slide()->currentTime() > 0);
    const int elapsed = calendar.slide()->currentTime();
    next->click();
    // The second click changes the month but starts no new slide.
    QCOMPARE(calendar.d()->selectedDate, QDate(2024, 5, 14));
    QVERIFY(calendar.slide()->currentTime() >= elapsed);
    QTRY_COMPARE(calendar.slide()->state(), QAbstractAnimation::Stopped);
    QCOMPARE(grid->geometry(), home);
}

// The two menus come in findChildren order, month first. Each month action holds its month number
// (1 to 12) as data, so index 4 is May.
void TestCalendar::monthAndYearMenus()
{
    Calendar calendar;
    calendar.resize(400, 320);
    calendar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calendar));
    const QList<QRXMenu*> menus = calendar.findChildren<QRXMenu*>();
    QCOMPARE(menus.size(), 2);
    QRXMenu* monthMenu = menus.at(0);
    QRXMenu* yearMenu = menus.at(1);
    QCOMPARE(monthMenu->actions().size(), 12);
    QCOMPARE(monthMenu->actions().at(4)->data().toInt(), 5);

    monthMenu->actions().at(4)->trigger();
    // Choosing May from 14 March keeps the day and gives 14 May.
    QCOMPARE(calendar.d()->selectedDate, QDate(2024, 5, 14));
    // The slide must end before the year test, so that its Running check can only come from the
    // year choice.
    QTRY_COMPARE(calendar.slide()->state(), QAbstractAnimation::Stopped);

    QRXButton* year = calendar.findChildren<QRXButton*>(QString(), Qt::FindDirectChildrenOnly).at(2);
    // The year menu is built when it opens. It lists the shown year with ±1, ±2, ±3, ±10 and ±20
    // years around it, which gives 11 entries for 2024.
    year->click();
    QTRY_VERIFY(yearMenu->isVisible());
    QStringList years;
    for (QAction* a : yearMenu->actions())
        years << a->text();
    QCOMPARE(years, (QStringList{ "2004", "2014", "2021", "2022", "2023", "2024", "2025", "2026", "2027",
                                   "2034", "2044" }));
    // The shown year still slides.
    yearMenu->actions().at(5)->trigger();
    // Index 5 is 2024, the year already shown. It leaves the date unchanged yet still starts a
    // slide.
    QCOMPARE(calendar.slide()->state(), QAbstractAnimation::Running);
    QCOMPARE(calendar.d()->selectedDate, QDate(2024, 5, 14));
    // Index 9 is 2034; the month and day are kept.
    yearMenu->actions().at(9)->trigger();
    QCOMPARE(calendar.d()->selectedDate, QDate(2034, 5, 14));
    // The menu is hidden so that the next click opens it again and rebuilds it.
    yearMenu->hide();

    // The menu is rebuilt around the new year at its next opening.
    year->click();
    QTRY_VERIFY(yearMenu->isVisible());
    // The rebuilt list starts at 2034 - 20 = 2014 and again holds 11 entries.
    QCOMPARE(yearMenu->actions().size(), 11);
    QCOMPARE(yearMenu->actions().first()->text(), QString("2014"));
    yearMenu->hide();
}

void TestCalendar::dayClick()
{
    Calendar calendar;
    calendar.resize(400, 320);
    calendar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calendar));
    // Index 4 among the direct-child buttons is the date button, which shows the selected date as
    // text.
    QRXButton* dateButton = calendar.findChildren<QRXButton*>(QString(), Qt::FindDirectChildrenOnly).at(4);
    const QString before = dateButton->GetText();
    QVERIFY(!before.isEmpty());

    // March 2024 starts on a Friday: the 20th is cell 4 + 19.
    QRXToken* twentieth = calendar.days().at(4 + 19);
    QCOMPARE(twentieth->text(), QString("20"));
    // A click on a day cell selects that date, moves the single selected cell and refreshes the
    // date button. dayClicked is back to false once the click has been handled, and currentDate
    // stays at today.
    QTest::mouseClick(twentieth, Qt::LeftButton);

    QCOMPARE(calendar.d()->selectedDate, QDate(2024, 3, 20));
    QCOMPARE(calendar.selectedCells(), QList<int>{ 4 + 19 });
    QVERIFY(dateButton->GetText() != before);
    QVERIFY(!calendar.d()->dayClicked);
    QCOMPARE(calendar.d()->currentDate, QDate(2024, 3, 14));
}

// A running timer with a 1000 ms interval copies the clock time into the time edit and into
// currentTime.
void TestCalendar::tickFollowsTheClock()
{
    Calendar calendar;
    QTimeEdit* edit = calendar.findChild<QTimeEdit*>();
    QCOMPARE(edit->time(), QTime(10, 20, 30));
    QVERIFY(calendar.d()->timer->isActive());
    QCOMPARE(calendar.d()->timer->interval(), 1000);
    // The next tick reads the new clock time; QTRY_COMPARE polls until it shows up.
    m_clock.now = at(2024, 3, 14, 10, 21, 5);
    QTRY_COMPARE(edit->time(), QTime(10, 21, 5));
    QCOMPARE(calendar.d()->currentTime, QTime(10, 21, 5));
}

// Crossing midnight moves currentDate to the new day and moves a browsed selection by the same
// number of days. So 10 April becomes 11 April when today goes from 10 to 11 March.
void TestCalendar::midnightMovesTheSelection()
{
    m_clock.now = at(2024, 3, 10, 23, 59, 59);
    Calendar calendar;
    QRXButton* next = calendar.findChildren<QRXButton*>(QString(), Qt::FindDirectChildrenOnly).at(3);
    next->click();
    QCOMPARE(calendar.d()->selectedDate, QDate(2024, 4, 10));

    m_clock.now = at(2024, 3, 11, 0, 0, 1);
    // UpdateCurrent is called directly instead of waiting for a tick, so the date change is
    // handled at a known point.
    calendar.UpdateCurrent();
    QCOMPARE(calendar.d()->currentDate, QDate(2024, 3, 11));
    QCOMPARE(calendar.d()->selectedDate, QDate(2024, 4, 11));
    // April 2024 starts on a Monday.
    QCOMPARE(calendar.selectedCells(), QList<int>{ 10 });

    // Several days at once (a resumed machine).
    m_clock.now = at(2024, 3, 14, 9, 0, 0);
    // A three-day jump from the 11th to the 14th moves the selection from 11 to 14 April.
    calendar.UpdateCurrent();
    QCOMPARE(calendar.d()->selectedDate, QDate(2024, 4, 14));
}

// Each time section wraps within its own range without carrying into the next section, so 23 h up
// gives 0 h. The date 31 December is chosen so that any carry into the day would change the year
// and break the selectedDate check.
void TestCalendar::timeSteps_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QTime>("result");
    const int hour = QDateTimeEdit::HourSection;
    const int minute = QDateTimeEdit::MinuteSection;
    const int second = QDateTimeEdit::SecondSection;
    QTest::newRow("hour 23 up") << QTime(23, 40, 50) << hour << 1 << QTime(0, 40, 50);
    QTest::newRow("hour 0 down") << QTime(0, 40, 50) << hour << -1 << QTime(23, 40, 50);
    QTest::newRow("minute 59 up") << QTime(10, 59, 50) << minute << 1 << QTime(10, 0, 50);
    QTest::newRow("minute 0 down") << QTime(10, 0, 50) << minute << -1 << QTime(10, 59, 50);
    QTest::newRow("second 59 up") << QTime(10, 20, 59) << second << 1 << QTime(10, 20, 0);
    QTest::newRow("second 0 down") << QTime(10, 20, 0) << second << -1 << QTime(10, 20, 59);
    QTest::newRow("hour up") << QTime(10, 20, 30) << hour << 1 << QTime(11, 20, 30);
    QTest::newRow("minute down") << QTime(10, 20, 30) << minute << -1 << QTime(10, 19, 30);
    QTest::newRow("second up") << QTime(10, 20, 30) << second << 1 << QTime(10, 20, 31);
}

void TestCalendar::timeSteps()
{
    QFETCH(QTime, start);
    QFETCH(int, section);
    QFETCH(int, direction);
    QFETCH(QTime, result);

    // The clock starts at the row's time, so the edit shows that time from construction onwards.
    m_clock.now = QDateTime(QDate(2024, 12, 31), start, Qt::LocalTime);
    Calendar calendar;
    QTimeEdit* edit = calendar.findChild<QTimeEdit*>();
    // A fixed display format makes the hour, minute and second sections exist whatever the
    // locale's own time format is.
    edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    edit->setTime(start);
    edit->setCurrentSection(QDateTimeEdit::Section(section));
    const QList<QRXButton*> buttons = calendar.findChildren<QRXButton*>(QString(), Qt::FindDirectChildrenOnly);
    // Plus is button 5 and minus is button 6. Both auto-repeat, so holding either one keeps
    // stepping.
    QRXButton* plus = buttons.at(5);
    QRXButton* minus = buttons.at(6);
    QVERIFY(plus->autoRepeat() && minus->autoRepeat());

    (direction > 0 ? plus : minus)->click();
    QCOMPARE(edit->time(), result);
    QCOMPARE(calendar.d()->selectedDate, QDate(2024, 12, 31));
    // The clock no longer overwrites the edited time.
    QVERIFY(!calendar.d()->timer->isActive());
}

void TestCalendar::updateSystemTime_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("clock accepts") << true;
    QTest::newRow("clock refuses") << false;
}

void TestCalendar::updateSystemTime()
{
    QFETCH(bool, accepted);
    // Both queued answers carry the same value, so the outcome does not depend on how many of them
    // the calendar uses.
    m_clock.answers = QList<bool>{ accepted, accepted };

    Calendar calendar;
    QTimeEdit* edit = calendar.findChild<QTimeEdit*>();
    edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    edit->setCurrentSection(QDateTimeEdit::HourSection);
    // Plus on the hour section turns 10:20:30 into 11:20:30 and stops the tick. The next-month
    // button then moves 14 March to 14 April.
    calendar.findChildren<QRXButton*>(QString(), Qt::FindDirectChildrenOnly).at(5)->click();
    QCOMPARE(edit->time(), QTime(11, 20, 30));
    calendar.findChildren<QRXButton*>(QString(), Qt::FindDirectChildrenOnly).at(3)->click();
    QCOMPARE(calendar.d()->selectedDate, QDate(2024, 4, 14));

    // UpdateSystemTime sends the selected date together with the edited time to the clock and
    // returns the clock's answer.
    QCOMPARE(calendar.UpdateSystemTime(), accepted);

    QVERIFY(!m_clock.sets.isEmpty());
    // The first recorded set joins the browsed date with the edited time: 14 April, 11:20:30.
    QCOMPARE(m_clock.sets.first().date(), QDate(2024, 4, 14));
    QCOMPARE(m_clock.sets.first().time().hour(), 11);
    QCOMPARE(m_clock.sets.first().time().minute(), 20);
    QCOMPARE(m_clock.sets.first().time().second(), 30);
    // The message id is registered by name. Each accepted set posts it once per listed window
    // title, which is two here; a refused set posts nothing.
    const quint32 timeChange = quint32(QRXNativeWindowHelper::Instance()->RegisterWindowMessageW("QRXTimeChange"));
    int broadcasts = 0;
    for (const FakeWindows::Call& call : m_windows.callsOf("post"))
        broadcasts += call.message == timeChange ? 1 : 0;
    QCOMPARE(broadcasts, accepted ? m_windows.titles.size() : 0);
    // Only on success does the tick restart and currentDate follow the new clock. The selection
    // stays on 14 April either way.
    QCOMPARE(calendar.d()->timer->isActive(), accepted);
    QCOMPARE(calendar.d()->currentDate, accepted ? QDate(2024, 4, 14) : QDate(2024, 3, 14));
    QCOMPARE(calendar.d()->selectedDate, QDate(2024, 4, 14));
}

// While the tick runs, SetDateTime moves both dates but leaves the time to the clock. Once the
// timer is stopped, it sets the time as well.
void TestCalendar::setDateTimeSetsTheTimeOnlyWhileStopped()
{
    Calendar calendar;
    QTimeEdit* edit = calendar.findChild<QTimeEdit*>();
    // While the tick runs, SetDateTime leaves the time to the clock.
    calendar.SetDateTime(at(2030, 7, 1, 5, 6, 7));
    QCOMPARE(calendar.d()->selectedDate, QDate(2030, 7, 1));
    QCOMPARE(calendar.d()->currentDate, QDate(2030, 7, 1));
    QCOMPARE(edit->time(), QTime(10, 20, 30));
    calendar.d()->timer->stop();
    calendar.SetDateTime(at(2030, 7, 2, 5, 6, 7));
    QCOMPARE(edit->time(), QTime(5, 6, 7));
}

QTEST_MAIN(TestCalendar)
#include "tst_calendar.moc"
