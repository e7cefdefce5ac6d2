/*
 * Implements the pager widget. init reads the colour, font, size and text inset from QRXConfig,
 * builds two image arrows and starts with the pager disabled. Arrow clicks reach the private
 * Previous and Next slots, which step currentPage, apply it through SetCurrentPage and then emit
 * the request signal with the new page. needCalculateTotalPages decides whether totalPages bounds
 * the page and drives the next arrow; while it is false, SetTotalPages is ignored and the owner
 * enables the next arrow itself. paintEvent draws PageText between the arrows and widens the
 * widget when the text does not fit.
 */
#include "qrxpager.h"
#include "qrxpager_p.h"

#include "qrxbutton.h"
#include "qrxconfig.h"

#include <QPainter>
#include <QResizeEvent>

QRXPagerPrivate::QRXPagerPrivate()
    : totalPages(0)
    , currentPage(0)
    , previousButton(nullptr)
    , nextButton(nullptr)
    , startPointx(0)
    , needCalculateTotalPages(true)
{
}

QRXPagerPrivate::~QRXPagerPrivate() = default;

void QRXPagerPrivate::init()
{
    QRX_Q(QRXPager);
    const PagerStruct record = QRXConfig::Instance()->GetPagerConfig();

    QPalette palette = q->palette();
    if (record.color.isValid())
        palette.setColor(QPalette::WindowText, record.color);
    q->setPalette(palette);
    q->setFont(record.font);

    // Each arrow builds its normal, pressed and disabled images from one base path plus a suffix;
    // for example, the left arrow uses left_arrow_toolbar_pressed.png while pressed.
    auto makeArrow = [q](const QString& base) {
        QRXButton* arrow = new QRXButton(q);
        arrow->SetNormalImage(QIcon(base + QLatin1String(".png")));
        arrow->SetPressedImage(QIcon(base + QLatin1String("_pressed.png")));
        arrow->SetDisabledImage(QIcon(base + QLatin1String("_disabled.png")));
        arrow->setEnabled(false);
        return arrow;
    };
    previousButton = makeArrow(QStringLiteral(":/images/left_arrow_toolbar"));
    nextButton = makeArrow(QStringLiteral(":/images/right_arrow_toolbar"));
    // The pager stays disabled until SetCurrentPage accepts a page or SetTotalPages gets a
    // positive count.
    q->setEnabled(false);

    QObject::connect(previousButton, &QRXButton::clicked, this, &QRXPagerPrivate::Previous);
    QObject::connect(nextButton, &QRXButton::clicked, this, &QRXPagerPrivate::Next);

    currentPage = 0;
    totalPages = 0;
    startPointx = record.startPointx;
    // startPointx is set before the resize because resizeEvent uses it to place the arrows.
    q->resize(record.width, record.height);
    needCalculateTotalPages = true;
}

QString QRXPagerPrivate::PageText() const
{
    if (!needCalculateTotalPages)
        return QString::number(currentPage + 1);
    // With no pages yet, the text reads "0 / 0" rather than "1 / 0".
    const int shown = totalPages == 0 ? 0 : currentPage + 1;
    return QStringLiteral("%1 / %2").arg(shown).arg(totalPages);
}

void QRXPagerPrivate::Previous()
{
    QRX_Q(QRXPager);
    // In counted mode, a page at or past totalPages is out of range and is not stepped. At page 0
    // there is nothing before it.
    if ((needCalculateTotalPages && currentPage >= totalPages) || currentPage <= 0)
        return;
    --currentPage;
    // SetCurrentPage checks the range again, updates the arrows and repaints. The signal then
    // carries the new page, counted from 0.
    q->SetCurrentPage(currentPage);
    emit q->PreviousRequest(currentPage, totalPages);
}

void QRXPagerPrivate::Next()
{
    QRX_Q(QRXPager);
    // In counted mode the last page is totalPages - 1, so with 5 pages, page 4 cannot go on. In
    // uncounted mode there is no upper bound.
    if ((needCalculateTotalPages && currentPage >= totalPages - 1) || currentPage < 0)
        return;
    ++currentPage;
    q->SetCurrentPage(currentPage);
    emit q->NextRequest(currentPage, totalPages);
}

QRXPager::QRXPager(QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(*new QRXPagerPrivate)
{
    qrx_d_func()->init();
}

// Both constructors run init on the private object, so a subclass's private part gets the same
// arrows and configuration.
QRXPager::QRXPager(QRXPagerPrivate& dd, QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXPager::~QRXPager() = default;

void QRXPager::SetCurrentPage(const int& page)
{
    QRX_D(QRXPager);
    // In counted mode the page must lie in 0..totalPages-1; otherwise only negative pages are
    // refused. A refused page changes nothing, not even the enabled state.
    if (d->needCalculateTotalPages) {
        if (page < 0 || page >= d->totalPages)
            return;
    } else if (page < 0) {
        return;
    }
    setEnabled(true);
    d->previousButton->setEnabled(page > 0);
    // The next arrow is only touched in counted mode. In uncounted mode it keeps whatever
    // SetNextButtonEnabled last gave it.
    if (d->needCalculateTotalPages)
        d->nextButton->setEnabled(page + 1 != d->totalPages);
    d->currentPage = page;
    update();
}

int QRXPager::GetCurrentPage() const
{
    return qrx_d_func()->currentPage;
}

void QRXPager::SetTotalPages(const int& count)
{
    QRX_D(QRXPager);
    // Ignored while the count is not tracked, so totalPages keeps its last value.
    if (!d->needCalculateTotalPages)
        return;
    // A zero or negative count disables both arrows but leaves currentPage and the widget's own
    // enabled state as they were.
    if (count <= 0) {
        d->totalPages = 0;
        d->previousButton->setEnabled(false);
        d->nextButton->setEnabled(false);
    } else {
        setEnabled(true);
        d->totalPages = count;
        // A page beyond a shrunk count would leave no step possible.
        if (d->currentPage >= count)
            d->currentPage = count - 1;
        if (d->currentPage >= 0) {
            d->previousButton->setEnabled(d->currentPage > 0);
            d->nextButton->setEnabled(d->currentPage + 1 != count);
        }
    }
    update();
}

int QRXPager::GetTotalPages() const
{
    return qrx_d_func()->totalPages;
}

void QRXPager::SetNeedCalculateTotalPages(bool need)
{
    qrx_d_func()->needCalculateTotalPages = need;
}

bool QRXPager::IsNeedCalculateTotalPages() const
{
    return qrx_d_func()->needCalculateTotalPages;
}

void QRXPager::SetPreviousButtonEnabled(bool enabled)
{
    qrx_d_func()->previousButton->setEnabled(enabled);
}

void QRXPager::SetNextButtonEnabled(bool enabled)
{
    qrx_d_func()->nextButton->setEnabled(enabled);
}

QSize QRXPager::sizeHint() const
{
    return QWidget::sizeHint();
}

void QRXPager::paintEvent(QPaintEvent*)
{
    QRX_D(QRXPager);
    const QString text = d->PageText();
    const int arrowWidth = d->previousButton->width();
    // room is what is left between the arrows and the insets. For example, width 120, arrows 20
    // wide and startPointx 5 give 120 - 40 - 10 = 70 pixels for the text.
    const int room = width() - 2 * arrowWidth - 2 * d->startPointx;
    const int textWidth = fontMetrics().horizontalAdvance(text);
    int area = room;
    if (room <= textWidth) {
        // Longer page numbers widen the pager; it never narrows itself.
        area = textWidth + 2 * d->startPointx;
        // The new width is both arrows, the insets on both sides and the widened text area. The
        // resize brings a resizeEvent that moves the next arrow to the new right edge.
        resize(area + 2 * arrowWidth + 2 * d->startPointx, height());
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(arrowWidth + d->startPointx, 0, area, height()), Qt::AlignCenter, text);
}

void QRXPager::resizeEvent(QResizeEvent* event)
{
    QRX_D(QRXPager);
    const int h = event->size().height();
    // Each arrow sits startPointx in from its side and is centred vertically. Integer division
    // rounds an odd leftover down, so height 25 with an arrow 20 high gives y = 2.
    d->previousButton->move(d->startPointx, (h - d->previousButton->height()) / 2);
    d->nextButton->move(event->size().width() - d->startPointx - d->nextButton->width(),
                        (h - d->nextButton->height()) / 2);
    QWidget::resizeEvent(event);
}
