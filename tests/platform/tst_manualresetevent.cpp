/*
 * Tests an event that, once set, makes every wait return true until it is reset: its starting
 * state, timed waits that run out, several threads woken by one set, and a reset while a thread
 * waits. Each test makes its own event, so none depends on the order in which the tests run.
 */
#include "manualresetevent.h"

#include <QtTest>

#include <QElapsedTimer>
#include <QThread>
#include <atomic>

class TestManualResetEvent : public QObject
{
    Q_OBJECT
private slots:
    void stateAndTimeouts();
    void setWakesEveryWaiter();
    void resetWhileWaitingKeepsWaiting();
};

void TestManualResetEvent::stateAndTimeouts()
{
    ManualResetEvent event;
    QVERIFY(!event.isSet());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!event.wait(100));
    // The failed 100 ms wait must have taken close to its full time; the 10 ms margin below the
    // timeout is allowed for.
    QVERIFY(clock.elapsed() >= 90);
    QVERIFY(!event.wait(0));

    event.set();
    QVERIFY(event.isSet());
    QVERIFY(event.wait(10000));
    QVERIFY(event.wait(-1));
    QVERIFY(event.isSet()); // stays set until reset

    event.reset();
    QVERIFY(!event.isSet());
    QVERIFY(!event.wait(10));

    ManualResetEvent initially(true);
    QVERIFY(initially.wait(0));
}

void TestManualResetEvent::setWakesEveryWaiter()
{
    ManualResetEvent event;
    std::atomic<int> woken(0);
    QList<QThread*> threads;
    for (int i = 0; i < 4; ++i) {
        threads << QThread::create([&event, &woken, i] {
            // Odd-numbered threads wait with -1 and even ones with 20000 ms, so a single set must
            // wake both kinds.
            if (event.wait(i % 2 ? -1 : 20000))
                ++woken;
        });
        threads.last()->start();
    }
    QThread::msleep(100);
    QCOMPARE(woken.load(), 0);
    event.set();
    for (QThread* t : threads) {
        QVERIFY(t->wait(60000));
        delete t;
    }
    QCOMPARE(woken.load(), 4);
}

void TestManualResetEvent::resetWhileWaitingKeepsWaiting()
{
    ManualResetEvent event;
    std::atomic<bool> result(true);
    QThread* waiter = QThread::create([&] { result = event.wait(400); });
    waiter->start();
    QThread::msleep(50);
    // Resetting an event that was never set must not wake the waiter, so its 400 ms wait runs out
    // and returns false.
    event.reset();
    QVERIFY(waiter->wait(60000));
    delete waiter;
    QVERIFY(!result.load());
}

QTEST_GUILESS_MAIN(TestManualResetEvent)
#include "tst_manualresetevent.moc"
