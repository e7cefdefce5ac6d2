/*
 * Forwards QThread's static sleeps, clamping a negative count to zero first so the cast to
 * unsigned cannot turn, for example, -1 into a huge wait.
 */
#include "qrxsleepthread.h"

QRXSleepThread::QRXSleepThread()
    : QThread(nullptr)
{
}

QRXSleepThread::~QRXSleepThread() = default;

void QRXSleepThread::sleep(long seconds)
{
    QThread::sleep(static_cast<unsigned long>(qMax(0L, seconds)));
}

void QRXSleepThread::msleep(long milliseconds)
{
    QThread::msleep(static_cast<unsigned long>(qMax(0L, milliseconds)));
}

void QRXSleepThread::usleep(long microseconds)
{
    QThread::usleep(static_cast<unsigned long>(qMax(0L, microseconds)));
}

void QRXSleepThread::run()
{
}
