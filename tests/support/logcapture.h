#ifndef LOGCAPTURE_H
#define LOGCAPTURE_H

#include <QStringList>
#include <QtGlobal>

// Collects Qt log messages (critical and above, or all) while it lives.
class LogCapture
{
public:
    explicit LogCapture(QtMsgType minimum = QtCriticalMsg);
    ~LogCapture();

    QStringList messages() const;
    bool contains(const QString& text) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg);
    QtMessageHandler m_previous;
};

#endif
