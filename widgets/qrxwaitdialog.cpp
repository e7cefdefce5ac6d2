/*
 * Drives a frameless, translucent, window-modal wait overlay: init builds an animation label and a
 * text label centred together as one row, then DoModal or ShowRefresh starts the animation and a
 * one-second timer. Each tick appends the elapsed seconds to the text. Once a time-out other than
 * -1 is passed, the dialog stops the animation, restores the plain text, hides, shows a critical
 * network time-out box and ends with -1. Each path that starts a timer kills the previous one
 * first, and timerId 0 means no timer is running.
 */
#include "qrxwaitdialog.h"
#include "qrxwaitdialog_p.h"

#include "qrxconfig.h"
#include "qrxglobalconfig.h"
#include "qrxmessagebox.h"
#include "qrxswitchhelper.h"
#include "rxoverlay.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMovie>
#include <QTimerEvent>

namespace {

// Side of the square animation label and the height of the text label, in pixels.
const int MovieSide = 64;
// One tick per second, which is what the counted seconds rely on.
const int TickMs = 1000;

} // namespace

QRXWaitDialogPrivate::QRXWaitDialogPrivate()
    : movieLabel(nullptr)
    , textLabel(nullptr)
    , timerId(0)
    , seconds(0)
    , timeout(-1)
{
}

QRXWaitDialogPrivate::~QRXWaitDialogPrivate() = default;

void QRXWaitDialogPrivate::init(QMovie* movie, const QString& waitText)
{
    QRX_Q(QRXWaitDialog);
    // Both constructors come here; timeout -1 means no time-out until DoModal or ShowRefresh sets
    // one.
    timerId = 0;
    seconds = 0;
    timeout = -1;

    q->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    q->setWindowModality(Qt::WindowModal);
    q->setFocusPolicy(Qt::NoFocus);
    q->setAttribute(Qt::WA_TranslucentBackground);
    q->setStyleSheet(QRXConfig::Instance()->GetStyleSheet());
    q->setFixedSize(RxOverlaySize());
    q->move(0, 0);

    text = waitText;

    movieLabel = new QLabel(QString(), q);
    movieLabel->setObjectName(QStringLiteral("qrxwaitdialog_label_movie"));
    // Without a caller's movie the default animation is held by ownMovie and freed with the
    // private data; a caller's movie is only referenced by the label.
    if (!movie) {
        ownMovie.reset(new QMovie(QStringLiteral(":/images/waiting.gif")));
        movie = ownMovie.data();
    }
    movieLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    movieLabel->setMovie(movie);
    movieLabel->resize(MovieSide, MovieSide);

    textLabel = new QLabel(text, q);
    textLabel->setObjectName(QStringLiteral("qrxwaitdialog_label_text"));
    textLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    q->setFont(QRXConfig::Instance()->GetMainConfig().font);
    CenterPair(QStringLiteral("   999s"));
}

// The width is measured for the text plus the probe, so the row keeps its place while the count
// grows up to three digits; a 300-wide dialog with w = 100 puts the animation at x = (300 - 100 -
// 64) / 2 = 68 and the text at 68 + 64 = 132.
void QRXWaitDialogPrivate::CenterPair(const QString& probe)
{
    QRX_Q(QRXWaitDialog);
    const int w = q->fontMetrics().horizontalAdvance(text + probe);
    textLabel->resize(w, MovieSide);
    movieLabel->move((q->width() - w - MovieSide) / 2, (q->height() - MovieSide) / 2);
    textLabel->move(movieLabel->x() + movieLabel->width(), movieLabel->y());
}

// timerId goes back to 0 either way, so a second call kills nothing and timerEvent ignores late
// ticks.
void QRXWaitDialogPrivate::KillTimer()
{
    QRX_Q(QRXWaitDialog);
    if (timerId != 0)
        q->killTimer(timerId);
    timerId = 0;
}

QMovie* QRXWaitDialogPrivate::Movie() const
{
    return movieLabel->movie();
}

QRXWaitDialog::QRXWaitDialog(QWidget* parent, QMovie* movie, QString text)
    : QDialog(parent)
    , QRXBaseObject(*new QRXWaitDialogPrivate)
{
    qrx_d_func()->init(movie, text);
}

QRXWaitDialog::QRXWaitDialog(QRXWaitDialogPrivate& dd, QWidget* parent)
    : QDialog(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init(nullptr, QString());
}

QRXWaitDialog::~QRXWaitDialog() = default;

// Resets the count and any old timer before exec(), so a reused dialog starts from zero; exec()
// returns what Finished passes to done().
int QRXWaitDialog::DoModal(int timeoutSeconds)
{
    QRX_D(QRXWaitDialog);
    d->timeout = timeoutSeconds;
    d->seconds = 0;
    d->KillTimer();
    if (QMovie* movie = d->Movie())
        movie->start();
    d->timerId = startTimer(TickMs);
    return exec();
}

// Non-blocking counterpart of DoModal: showing starts the animation and a fresh timer, hiding
// stops both and puts the plain text back, repainted at once so it is current before the dialog
// next appears.
void QRXWaitDialog::ShowRefresh(bool show, int timeoutSeconds)
{
    QRX_D(QRXWaitDialog);
    d->timeout = timeoutSeconds;
    d->seconds = 0;
    QMovie* movie = d->Movie();
    if (show) {
        if (movie)
            movie->start();
        d->KillTimer();
        d->timerId = startTimer(TickMs);
        QDialog::show();
    } else {
        if (movie)
            movie->stop();
        d->textLabel->setText(d->text);
        d->textLabel->repaint();
        d->KillTimer();
        hide();
    }
}

// Stops the animation and timer and re-centres the row for the new text, so the caller must start
// it again through DoModal or ShowRefresh.
void QRXWaitDialog::SetText(const QString& text)
{
    QRX_D(QRXWaitDialog);
    d->text = text;
    hide();
    if (QMovie* movie = d->Movie())
        movie->stop();
    d->textLabel->setText(text);
    d->CenterPair(QStringLiteral("   999S"));
    d->KillTimer();
}

void QRXWaitDialog::Finished(int result)
{
    QRX_D(QRXWaitDialog);
    d->KillTimer();
    if (QMovie* movie = d->Movie())
        movie->stop();
    done(result);
}

void QRXWaitDialog::timerEvent(QTimerEvent* event)
{
    QRX_D(QRXWaitDialog);
    // Ticks from other timers are ignored, as are ticks arriving after KillTimer reset timerId to
    // 0.
    if (d->timerId == 0 || event->timerId() != d->timerId)
        return;

    ++d->seconds;
    d->textLabel->setText(d->text + QStringLiteral("   %1S").arg(d->seconds));
    // Keeps running while there is no time-out or the count has not passed it: with timeout 5 the
    // box appears on the sixth tick, about six seconds in.
    if (d->timeout == -1 || d->seconds <= d->timeout)
        return;

    if (QMovie* movie = d->Movie())
        movie->stop();
    d->textLabel->setText(d->text);
    d->textLabel->repaint();
    // No further tick while the box below is open.
    d->KillTimer();
    hide();
    QRXMessageBox::critical(parentWidget(),
                            QRXGlobalConfig::GetModuleText(QRXSwitchHelper::Instance()->GetCurrentModuleName()),
                            QCoreApplication::translate("public", "网络连接超时"), QMessageBox::Ok,
                            QMessageBox::NoButton);
    // Ends the dialog with result -1, which DoModal then returns.
    Finished(-1);
}

void QRXWaitDialog::paintEvent(QPaintEvent*)
{
    RxPaintDialogBackground(this);
}
