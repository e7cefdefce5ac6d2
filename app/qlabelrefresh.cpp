/*
 * Frameless, translucent busy overlay with a 32-pixel animation beside a caption. A one-second
 * timer appends the seconds elapsed to the caption. When a timeout is set, the overlay closes
 * itself with code -1 once the count passes it.
 */
#include "qlabelrefresh.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMovie>
#include <QTimerEvent>

QLabelRefresh::QLabelRefresh(QWidget* parent, QMovie* movie, QString text)
    : QDialog(parent, Qt::FramelessWindowHint)
    , m_image(new QLabel(text, this))
    , m_text(new QLabel(text, this))
    , m_caption(text)
    , m_movie(movie)
    , m_timerId(0)
    , m_seconds(0)
    , m_timeout(-1)
{
    setAttribute(Qt::WA_TranslucentBackground);

    QFont font(QStringLiteral("微软雅黑"), 18, 50, false);
    setFont(font);
    m_text->setFont(font);
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::WindowText, QColor(255, 255, 255, 255));
    m_text->setPalette(pal);

    if (m_movie)
        m_image->setMovie(m_movie);

    // The width leaves room for a two-digit count, as in caption + "99S"; a longer count is not
    // allowed for.
    const int w = QFontMetrics(font).horizontalAdvance(m_caption + QStringLiteral("99S"));
    m_image->setGeometry(0, 9, 32, 32);
    m_text->setGeometry(32, 9, w, 32);
    setGeometry(0, 0, w + 32, 50);
}

QLabelRefresh::~QLabelRefresh() = default;

void QLabelRefresh::stopTimer()
{
    if (m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void QLabelRefresh::showRefresh(bool on, int timeout)
{
    // Re-attaching as a child also hides it for the moment.
    setParent(parentWidget(), Qt::FramelessWindowHint);
    // A timeout of -1 means no limit; each call restarts the count from zero.
    m_timeout = timeout;
    m_seconds = 0;
    if (on) {
        m_text->setText(m_caption);
        m_image->show();
        m_text->show();
        show();
    } else {
        m_image->hide();
        m_text->hide();
        hide();
    }
    // Any running timer is stopped before a new one starts, so only one timer ever ticks.
    stopTimer();
    if (on) {
        if (m_movie)
            m_movie->start();
        m_timerId = startTimer(1000);
    } else if (m_movie) {
        m_movie->stop();
    }
}

int QLabelRefresh::execRefresh(int timeout)
{
    setParent(nullptr, Qt::FramelessWindowHint);
    m_timeout = timeout;
    m_seconds = 0;
    stopTimer();
    m_image->show();
    m_text->show();
    if (m_movie)
        m_movie->start();
    m_timerId = startTimer(1000);
    return exec();
}

void QLabelRefresh::timerEvent(QTimerEvent* event)
{
    // Ignores any timer other than the current one.
    if (m_timerId == 0 || event->timerId() != m_timerId)
        return;
    ++m_seconds;
    m_text->setText(m_caption + QStringLiteral("%1S").arg(m_seconds));
    // With a timeout of 5, the sixth tick (about six seconds) calls Finished(-1).
    if (m_timeout != -1 && m_seconds > m_timeout)
        Finished(-1);
}

void QLabelRefresh::Finished(int code)
{
    stopTimer();
    if (m_movie)
        m_movie->stop();
    m_image->hide();
    m_text->hide();
    hide();
    // done ends execRefresh's exec with this code.
    done(code);
}
