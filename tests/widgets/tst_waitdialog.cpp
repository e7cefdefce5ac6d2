/*
 * Qt Test cases for QRXWaitDialog that drive its once-a-second counter by sending QTimerEvents
 * that carry the dialog's own timer id, instead of waiting. That timer is found through the event
 * dispatcher as the one registered with a 1000 ms interval. Modal runs start from a zero-delay
 * single shot queued before DoModal, so the ticks arrive inside the dialog's own event loop.
 * ModalBoxWatcher answers and records the time-out message box. Labels are found by object name.
 */
#include "qrxglobalconfig.h"
#include "qrxsleepthread.h"
#include "qrxswitchhelper.h"
#include "qrxwaitdialog.h"

#include "modalboxwatcher.h"

#include <QAbstractEventDispatcher>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QtTest>

// The wait dialog's seconds counter, its time-out box and its animation.
// Ticks are timer events of the dialog's own timer, sent by the test.
class TestWaitDialog : public QObject
{
    Q_OBJECT
private slots:
    void countsTicks();
    void foreignTimerIgnored();
    void timeOutShowsBoxAndReturnsMinusOne();
    void noTimeOutKeepsCounting();
    void hideClearsCounter();
    void setTextHides();
    void defaultAnimation();
    void callersAnimation();
    void sleepThreadRunsNothing();
};

namespace {

// The dialog's running 1000 ms timer, 0 when none runs.
int dialogTimer(QObject* dialog)
{
    const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(dialog);
    for (const auto& t : timers) {
        // Matched by interval alone, so the first 1000 ms timer registered on the dialog is the
        // one taken.
        if (t.interval == 1000)
            return t.timerId;
    }
    return 0;
}

void tick(QObject* dialog, int timerId)
{
    // Delivered synchronously, so the label already shows the new count when sendEvent returns.
    QTimerEvent event(timerId);
    QCoreApplication::sendEvent(dialog, &event);
}

QLabel* textLabel(QWidget* dialog)
{
    return dialog->findChild<QLabel*>(QStringLiteral("qrxwaitdialog_label_text"));
}

QLabel* movieLabel(QWidget* dialog)
{
    return dialog->findChild<QLabel*>(QStringLiteral("qrxwaitdialog_label_movie"));
}

} // namespace

void TestWaitDialog::countsTicks()
{
    QRXWaitDialog dialog(nullptr, nullptr, QStringLiteral("Loading"));
    dialog.ShowRefresh(true, 10);
    QVERIFY(dialog.isVisible());
    const int id = dialogTimer(&dialog);
    QVERIFY(id != 0);
    for (int i = 0; i < 3; ++i)
        tick(&dialog, id);
    // The counter text is the base text, three spaces, the count and S.
    QCOMPARE(textLabel(&dialog)->text(), QStringLiteral("Loading   3S"));

    // Showing again starts from zero with a new timer.
    dialog.ShowRefresh(true, 10);
    const int again = dialogTimer(&dialog);
    QVERIFY(again != 0);
    tick(&dialog, again);
    QCOMPARE(textLabel(&dialog)->text(), QStringLiteral("Loading   1S"));
    // After the second show only one timer is registered, so the first one was stopped.
    QCOMPARE(QAbstractEventDispatcher::instance()->registeredTimers(&dialog).size(), 1);
}

void TestWaitDialog::foreignTimerIgnored()
{
    QRXWaitDialog dialog(nullptr, nullptr, QStringLiteral("Loading"));
    dialog.ShowRefresh(true, -1);
    const int id = dialogTimer(&dialog);
    tick(&dialog, id);
    // This id differs from the dialog's timer and leaves the count at 1.
    tick(&dialog, id + 1000);
    QCOMPARE(textLabel(&dialog)->text(), QStringLiteral("Loading   1S"));
}

void TestWaitDialog::timeOutShowsBoxAndReturnsMinusOne()
{
    QRXWaitDialog dialog(nullptr, nullptr, QStringLiteral("Loading"));
    ModalBoxWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Ok);
    QString beforeBox;
    bool visibleBeforeBox = false;
    // Queued before DoModal so it runs once the modal loop is spinning; the dialog as context
    // object ties the call to it.
    QTimer::singleShot(0, &dialog, [&] {
        const int id = dialogTimer(&dialog);
        for (int i = 0; i < 3; ++i)
            tick(&dialog, id);
        beforeBox = textLabel(&dialog)->text();
        visibleBeforeBox = dialog.isVisible();
        tick(&dialog, id); // the fourth tick gives up
    });
    // With a 3-second limit the fourth tick shows the box; the watcher accepts it with Ok, and
    // DoModal then returns -1.
    QCOMPARE(dialog.DoModal(3), -1);
    QCOMPARE(beforeBox, QStringLiteral("Loading   3S"));
    QVERIFY(visibleBeforeBox);
    QCOMPARE(watcher.seen().size(), 1);
    QCOMPARE(watcher.seen().first().text, QStringLiteral("网络连接超时"));
    QCOMPARE(watcher.seen().first().title,
             QRXGlobalConfig::GetModuleText(QRXSwitchHelper::Instance()->GetCurrentModuleName()));
    // After giving up, the dialog is hidden, its label shows the bare text again and its timer is
    // gone.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(textLabel(&dialog)->text(), QStringLiteral("Loading"));
    QCOMPARE(dialogTimer(&dialog), 0);
}

void TestWaitDialog::noTimeOutKeepsCounting()
{
    QRXWaitDialog dialog(nullptr, nullptr, QStringLiteral("Loading"));
    ModalBoxWatcher watcher;
    QString counted;
    QTimer::singleShot(0, &dialog, [&] {
        const int id = dialogTimer(&dialog);
        // 120 ticks go past any small limit; with -1 no box appears, and accept() ends the loop
        // with Accepted.
        for (int i = 0; i < 120; ++i)
            tick(&dialog, id);
        counted = textLabel(&dialog)->text();
        dialog.accept();
    });
    QCOMPARE(dialog.DoModal(-1), int(QDialog::Accepted));
    QCOMPARE(counted, QStringLiteral("Loading   120S"));
    QVERIFY(watcher.seen().isEmpty());
}

void TestWaitDialog::hideClearsCounter()
{
    QRXWaitDialog dialog(nullptr, nullptr, QStringLiteral("Loading"));
    dialog.ShowRefresh(true, 5);
    tick(&dialog, dialogTimer(&dialog));
    tick(&dialog, dialogTimer(&dialog));
    // Hiding through ShowRefresh(false) resets the text, stops the timer and stops the animation.
    dialog.ShowRefresh(false, 5);
    QCOMPARE(textLabel(&dialog)->text(), QStringLiteral("Loading"));
    QCOMPARE(dialogTimer(&dialog), 0);
    QVERIFY(!dialog.isVisible());
    QVERIFY(movieLabel(&dialog)->movie()->state() != QMovie::Running);
}

void TestWaitDialog::setTextHides()
{
    QRXWaitDialog dialog(nullptr, nullptr, QStringLiteral("Loading"));
    dialog.ShowRefresh(true, -1);
    dialog.SetText(QStringLiteral("Saving the list"));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialogTimer(&dialog), 0);
    QLabel* text = textLabel(&dialog);
    QLabel* movie = movieLabel(&dialog);
    QCOMPARE(text->text(), QStringLiteral("Saving the list"));
    // Animation and text form one centred row with room for the counter.
    const int w = dialog.fontMetrics().horizontalAdvance(QStringLiteral("Saving the list   999S"));
    QCOMPARE(text->size(), QSize(w, 64));
    // The 64-wide movie and the w-wide text are centred as one row: the movie's x is (dialog width
    // - w - 64) / 2, and the text follows at movie x + 64.
    QCOMPARE(movie->geometry(), QRect((dialog.width() - w - 64) / 2, (dialog.height() - 64) / 2, 64, 64));
    QCOMPARE(text->pos(), QPoint(movie->x() + 64, movie->y()));
}

void TestWaitDialog::defaultAnimation()
{
    QRXWaitDialog dialog;
    QMovie* movie = movieLabel(&dialog)->movie();
    QVERIFY(movie);
    QCOMPARE(movie->fileName(), QStringLiteral(":/images/waiting.gif"));
    QVERIFY(movie->isValid());
    QVERIFY(movie->frameCount() > 1);
    QVERIFY(movie->jumpToFrame(0));
    QCOMPARE(movie->currentImage().size(), QSize(32, 32));
}

void TestWaitDialog::callersAnimation()
{
    QPointer<QMovie> movie = new QMovie(QStringLiteral(":/images/waiting.gif"));
    {
        QRXWaitDialog dialog(nullptr, movie.data(), QStringLiteral("Loading"));
        QCOMPARE(movieLabel(&dialog)->movie(), movie.data());
        dialog.ShowRefresh(true, -1);
        QCOMPARE(movie->state(), QMovie::Running);
    }
    // The dialog does not delete a movie the caller passed in, so the test deletes it itself.
    QVERIFY(!movie.isNull());
    delete movie.data();
}

void TestWaitDialog::sleepThreadRunsNothing()
{
    QRXSleepThread thread;
    thread.start();
    QVERIFY(thread.wait(60000));
    QRXSleepThread::msleep(-1); // a negative time returns at once
}

QTEST_MAIN(TestWaitDialog)
#include "tst_waitdialog.moc"
