#include "gallerywindow.h"

#include "samples.h"

#include <QGridLayout>
#include <QLabel>

namespace {

// The library's widgets place themselves with fixed geometry: a holder of
// their size keeps a layout from stretching them.
QWidget* holderFor(QWidget* sample)
{
    QWidget* holder = new QWidget;
    sample->setParent(holder);
    sample->move(0, 0);
    sample->show();
    holder->setFixedSize(sample->size());
    return holder;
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
    QGridLayout* grid = new QGridLayout(sheet);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(6);
    int row = 0;
    int column = 0;
    for (const GallerySample& sample : gallerySamples()) {
        if (sample.wide && column != 0) {
            ++row;
            column = 0;
        }
        QLabel* caption = new QLabel(sample.className);
        caption->setObjectName(QStringLiteral("gallery_caption"));
        QWidget* holder = holderFor(sample.make());
        const int span = sample.wide ? 2 : 1;
        grid->addWidget(caption, 2 * row, column, 1, span, Qt::AlignLeft | Qt::AlignBottom);
        grid->addWidget(holder, 2 * row + 1, column, 1, span, Qt::AlignLeft | Qt::AlignTop);
        column += span;
        if (column >= 2) {
            column = 0;
            ++row;
        }
    }
    grid->setRowStretch(2 * row + 2, 1);
    setWidget(sheet);
    setWidgetResizable(true);
    resize(1080, 760);
}

QImage GalleryWindow::Picture()
{
    QWidget* sheet = widget();
    sheet->resize(sheet->sizeHint().expandedTo(viewport()->size()));
    return sheet->grab().toImage();
}
