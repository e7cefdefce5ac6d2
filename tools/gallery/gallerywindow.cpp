#include "gallerywindow.h"

#include "samples.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// One sample under its class name. The library's widgets place themselves
// with fixed geometry: a holder of their size keeps the layout from
// stretching them.
QWidget* cellFor(const GallerySample& sample, QWidget* sheet)
{
    QWidget* cell = new QWidget(sheet);
    cell->setObjectName(QStringLiteral("gallery_cell"));
    QVBoxLayout* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QLabel* caption = new QLabel(sample.className);
    caption->setObjectName(QStringLiteral("gallery_caption"));
    column->addWidget(caption, 0, Qt::AlignLeft);
    QWidget* holder = new QWidget;
    QWidget* widget = sample.make();
    widget->setParent(holder);
    widget->move(0, 0);
    widget->show();
    holder->setFixedSize(widget->size());
    column->addWidget(holder, 0, Qt::AlignLeft | Qt::AlignTop);
    cell->ensurePolished(); // the caption in the sheet's font
    cell->setFixedSize(cell->sizeHint());
    return cell;
}

} // namespace

GalleryWindow::GalleryWindow(QWidget* parent)
    : QScrollArea(parent)
{
    setWindowTitle(QStringLiteral("RXWidgets gallery"));
    QWidget* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("gallery_sheet"));
    sheet->setStyleSheet(QStringLiteral("QWidget#gallery_sheet{background:#2a3a4e;}"
                                        "QLabel#gallery_caption{color:#9fc3d8;font-size:12px;}"));
    for (const GallerySample& sample : gallerySamples())
        m_cells.append(cellFor(sample, sheet));
    setWidget(sheet);
    resize(1080, 760); // the rows follow when the viewport takes its size
}

bool GalleryWindow::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize)
        reflow();
    return QScrollArea::viewportEvent(event);
}

// Left to right, a new row when the next sample would pass the window's
// right edge; only a sample wider than the window makes the sheet wider.
void GalleryWindow::reflow()
{
    const int width = viewport()->width();
    if (width == m_flowWidth)
        return;
    m_flowWidth = width;
    int x = Margin;
    int y = Margin;
    int rowHeight = 0;
    int right = 0;
    auto newRow = [&] {
        if (x == Margin)
            return;
        x = Margin;
        y += rowHeight + VerticalSpacing;
        rowHeight = 0;
    };
    for (QWidget* cell : qAsConst(m_cells)) {
        const QSize size = cell->size();
        if (x + size.width() + Margin > width)
            newRow();
        cell->move(x, y);
        right = qMax(right, x + size.width());
        rowHeight = qMax(rowHeight, size.height());
        x += size.width() + HorizontalSpacing;
    }
    widget()->resize(qMax(width, right + Margin), y + rowHeight + Margin);
}

QImage GalleryWindow::Picture()
{
    return widget()->grab().toImage();
}
