/*
 * Installs a process-wide Qt message handler that keeps the text of messages at or above a chosen
 * severity in a shared list; the constructor clears the list, the destructor restores the earlier
 * handler, and each access holds one global mutex.
 */
#include "logcapture.h"

#include <QMutex>

namespace {
QMutex g_lock;
QStringList g_messages;
QtMsgType g_minimum = QtCriticalMsg;

// Ranks message types as numbers so a threshold compares, e.g. warning 2 passes a minimum of info
// 1.
int severity(QtMsgType t)
{
    switch (t) {
    case QtDebugMsg: return 0;
    case QtInfoMsg: return 1;
    case QtWarningMsg: return 2;
    case QtCriticalMsg: return 3;
    case QtFatalMsg: return 4;
    }
    return 0;
}
} // namespace

LogCapture::LogCapture(QtMsgType minimum)
{
    QMutexLocker lock(&g_lock);
    g_messages.clear();
    g_minimum = minimum;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    QMutexLocker lock(&g_lock);
    if (severity(type) >= severity(g_minimum))
        g_messages.append(msg);
}

QStringList LogCapture::messages() const
{
    QMutexLocker lock(&g_lock);
    return g_messages;
}

bool LogCapture::contains(const QString& text) const
{
    QMutexLocker lock(&g_lock);
    for (const QString& m : g_messages)
        if (m.contains(text))
            return true;
    return false;
}
