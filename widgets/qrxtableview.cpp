/*
 * Read-only table set up through the RxTableViews helpers, which also paint its column bars and
 * filler rows. Custom scroll mode needs both the flag and per-item scrolling; then FitRows sets
 * the vertical scroll bar's range and page step to the whole rows that fit from the slider
 * position, on each geometry update and paint. PageCount splits the rows into viewport-high pages
 * and updateGeometries reports that count through GeometriesChanged. Mouse moves and the wheel are
 * ignored.
 */
#include "qrxtableview.h"
#include "qrxtableview_p.h"

#include "rxtableviews.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

QRXTableViewPrivate::QRXTableViewPrivate()
    : isCustomScrollMode(false)
{
}

QRXTableViewPrivate::~QRXTableViewPrivate() = default;

void QRXTableViewPrivate::init()
{
    QRX_Q(QRXTableView);
    RxTableViews::SetUpReadOnly(q);
    q->setAutoScroll(false);
    q->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    q->horizontalHeader()->setHighlightSections(false);
    q->horizontalHeader()->setStretchLastSection(false);
    isCustomScrollMode = false;
    q->verticalScrollBar()->setSliderPosition(0);
    // The view filters its own events, so each one it receives first passes through
    // RxTableViews::FitRowsOnStyleChange.
    q->installEventFilter(this);
}

bool QRXTableViewPrivate::eventFilter(QObject* watched, QEvent* event)
{
    RxTableViews::FitRowsOnStyleChange(qrx_q_func(), watched, event);
    return QRXBaseObjectPrivate::eventFilter(watched, event);
}

bool QRXTableViewPrivate::customMode() const
{
    const QRXTableView* q = qrx_q_func();
    // Setting the flag has no effect while the view scrolls per pixel.
    return isCustomScrollMode && q->verticalScrollMode() == QAbstractItemView::ScrollPerItem;
}

int QRXTableViewPrivate::FitRows(bool forwards)
{
    QRX_Q(QRXTableView);
    QHeaderView* header = q->verticalHeader();
    QScrollBar* bar = q->verticalScrollBar();
    const int available = q->viewport()->height();
    const int sections = header->count();
    int count = 0;
    int sum = 0;
    // Walks visual rows from the slider position, down when forwards and up otherwise, skipping
    // hidden rows and counting those whose running height fits: a 100-pixel viewport with 30-pixel
    // rows fits 30, 60, 90, so 3.
    for (int visual = bar->sliderPosition(); forwards ? visual < sections : visual >= 0;
         forwards ? ++visual : --visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        sum += header->sectionSize(logical);
        if (sum > available)
            break;
        ++count;
    }
    // At least one, so a row taller than the viewport still scrolls one row per page.
    count = qMax(count, 1);
    const int visible = sections - header->hiddenSectionCount();
    // Range ends where the last page shows the last row: 10 visible rows with 3 per page give 0 to
    // 7.
    bar->setRange(0, visible - count);
    bar->setPageStep(count);
    bar->setSingleStep(1);
    // When every row fits, the header offset returns to 0 so no row stays scrolled out.
    if (count >= visible)
        header->setOffset(0);
    return count;
}

int QRXTableViewPrivate::PageCount() const
{
    const QRXTableView* q = qrx_q_func();
    const QHeaderView* header = q->verticalHeader();
    const int available = q->viewport()->height();
    const int sections = header->count();
    // With a 100-pixel viewport and ten 30-pixel rows, rows 3, 6 and 9 each overflow and start a
    // page, giving 4.
    int pages = 1;
    int sum = 0;
    int lastSize = 0;
    int pageStart = 0;
    int visual = 0;
    while (visual < sections) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical)) {
            ++visual;
            continue;
        }
        lastSize = header->sectionSize(logical);
        sum += lastSize;
        if (sum > available) {
            ++pages;
            sum = 0;
            // A row taller than the viewport is a page of its own; any other
            // row that did not fit begins the next page.
            if (lastSize > available && visual == pageStart)
                ++visual;
            // A row that did not fit is not advanced past, so the next pass counts it at the start
            // of the new page.
            pageStart = visual;
        } else {
            ++visual;
        }
    }
    // A trailing row taller than the viewport was already counted as its own page when it
    // overflowed, so that extra page is taken back; a single 150-pixel row thus yields 1.
    if (lastSize > available)
        --pages;
    return pages;
}

QRXTableView::QRXTableView(QWidget* parent)
    : QTableView(parent)
    , QRXBaseObject(*new QRXTableViewPrivate)
{
    qrx_d_func()->init();
}

QRXTableView::QRXTableView(QRXTableViewPrivate& dd, QWidget* parent)
    : QTableView(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXTableView::~QRXTableView() = default;

int QRXTableView::GetItemViewHeight() const
{
    return RxTableViews::ItemViewHeight(this, viewOptions());
}

int QRXTableView::GetHeaderSectionHeight() const
{
    const QStyleOptionHeader option;
    // Default header option, no text or icon, so this is the style's base section height plus 10.
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this).height() + 10;
}

bool QRXTableView::GetIsCustomScrollMode() const
{
    return qrx_d_func()->isCustomScrollMode;
}

void QRXTableView::SetIsCustomScrollMode(bool custom)
{
    qrx_d_func()->isCustomScrollMode = custom;
}

int QRXTableView::GetPreviousPageStep()
{
    QRX_D(QRXTableView);
    if (!d->customMode())
        return verticalScrollBar()->pageStep();
    // Counts backwards from the slider position, which also resets the scroll bar's range and page
    // step.
    return d->FitRows(false);
}

// Not passing to the base drops hover tracking and drag selection.
void QRXTableView::mouseMoveEvent(QMouseEvent*)
{
}

// Not passing to the base means the wheel never scrolls.
void QRXTableView::wheelEvent(QWheelEvent*)
{
}

void QRXTableView::updateGeometries()
{
    // The base lays out first; custom mode then replaces the scroll bar values it set.
    QTableView::updateGeometries();
    QRX_D(QRXTableView);
    if (!d->customMode())
        return;
    d->FitRows(true);
    // Page count goes out on every geometry update in custom mode, whether or not it changed.
    emit GeometriesChanged(d->PageCount());
}

void QRXTableView::paintEvent(QPaintEvent* event)
{
    QRX_D(QRXTableView);
    // Refitting before the base paints keeps the scroll bar in step with the current rows.
    if (d->customMode())
        d->FitRows(true);
    QTableView::paintEvent(event);

    QPainter painter(viewport());
    // Without a model only the base table's painting is done.
    if (!model())
        return;
    RxTableViews::PaintColumnBars(this, &painter, true);
    RxTableViews::PaintFillerRows(this, &painter, viewOptions());
}
