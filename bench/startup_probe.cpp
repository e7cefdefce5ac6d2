// Preloaded (LD_PRELOAD) into the programs that bench/startup-vs-minimal.sh
// compares, so both are timed by the same code and neither carries a hook
// of its own. Into the file $STARTUP_PROBE_OUT it writes
//   paint <CLOCK_MONOTONIC ns> <window class> <width>x<height>
// when the first frame has been painted and flushed: the event loop comes
// back after the repaint that delivered the first paint event, and the
// backing store is flushed within that repaint. After $STARTUP_PROBE_IDLE_MS
// (default 3000) of idling on that window it writes
//   rss <VmRSS in kB> <shared objects mapped>
// and quits the program through its event loop.
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <time.h>

namespace {

qint64 monotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

QByteArray residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return "?";
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0);
    }
    return "?";
}

int sharedObjects()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    QSet<QByteArray> files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        if (slash > 0 && (line.endsWith(".so") || line.contains(".so.")))
            files.insert(line.mid(slash));
    }
    return files.size();
}

void report(const QByteArray& line)
{
    QFile out(qEnvironmentVariable("STARTUP_PROBE_OUT"));
    if (out.open(QIODevice::WriteOnly | QIODevice::Append))
        out.write(line + '\n');
}

class Probe : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_window && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_window = static_cast<QWidget*>(watched)->window();
            QTimer::singleShot(0, this, &Probe::painted);
        }
        return false;
    }

private:
    void painted()
    {
        const qint64 now = monotonicNs();
        const QByteArray name = m_window ? m_window->metaObject()->className() : "?";
        const QSize size = m_window ? m_window->size() : QSize();
        report("paint " + QByteArray::number(now) + ' ' + name + ' ' + QByteArray::number(size.width()) + 'x'
               + QByteArray::number(size.height()));
        bool ok = false;
        const int idleMs = qEnvironmentVariableIntValue("STARTUP_PROBE_IDLE_MS", &ok);
        QTimer::singleShot(ok ? idleMs : 3000, this, [] {
            report("rss " + residentKb() + ' ' + QByteArray::number(sharedObjects()));
            QCoreApplication::exit(0);
        });
    }

    QPointer<QWidget> m_window;
};

void installProbe()
{
    qApp->installEventFilter(new Probe(qApp));
}

// Runs in the QApplication constructor, before the program's own code.
struct Registration
{
    Registration() { qAddPreRoutine(installProbe); }
} registration;

} // namespace
