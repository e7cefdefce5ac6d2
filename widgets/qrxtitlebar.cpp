/*
 * Draws the title bar by hand from state kept in the private object. init takes the text color,
 * font, start x, image-text space and size from the configuration's title-bar record. Each resize
 * renders the tiled background once into an image. Each paint draws that image, then the icon at
 * startX, the text after it, and the split line along the bottom edge. Every setter stores its
 * value and schedules a repaint.
 */
#include "qrxtitlebar.h"
#include "qrxtitlebar_p.h"

#include "qrxconfig.h"

#include <QPainter>
#include <QResizeEvent>

QImage RxTiledBarBackground(const QWidget* bar)
{
    QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
    // An empty bar (a module window's title bar stays 0 by 0 until the
    // program places it) has nothing to paint, and a painter cannot open on
    // an empty image.
    if (image.isNull())
        return image;
    // Filled with transparent pixels first, so parts of the pixmap with alpha leave the bar clear
    // beneath.
    image.fill(0);
    QPainter painter(&image);
    painter.setPen(bar->palette().color(bar->foregroundRole()));
    painter.setFont(bar->font());
    // The pixmap repeats from the top-left corner over the whole bar.
    painter.drawTiledPixmap(QRect(0, 0, bar->width(), bar->height()),
                            QPixmap(QStringLiteral(":/images/title_toolbar_background.png")), QPoint(0, 0));
    return image;
}

QRXTitleBarPrivate::QRXTitleBarPrivate() = default;

QRXTitleBarPrivate::~QRXTitleBarPrivate() = default;

void QRXTitleBarPrivate::init()
{
    QRX_Q(QRXTitleBar);
    const TitleBarStruct record = QRXConfig::Instance()->GetTitleBarConfig();
    QPalette palette = q->palette();
    // An invalid configured color keeps the palette's own text color.
    if (record.color.isValid())
        palette.setColor(QPalette::WindowText, record.color);
    q->setPalette(palette);
    q->setFont(record.font);

    titleIcon = QIcon();
    splitImage = QImage(QStringLiteral(":/images/split.png"));
    startX = record.startPointx;
    imageTextSpace = record.imageTextSpace;
    text.clear();
    // The size comes from the configuration; the background image itself is only rendered in
    // resizeEvent.
    q->resize(record.width, record.height);
}

QSize QRXTitleBarPrivate::IconSize() const
{
    if (titleIcon.isNull())
        return QSize();
    // Only the normal, off-state sizes are looked at, so an icon with none of them yields an
    // invalid size.
    const QList<QSize> sizes = titleIcon.availableSizes(QIcon::Normal, QIcon::Off);
    return sizes.isEmpty() ? QSize() : sizes.first();
}

QRXTitleBar::QRXTitleBar(QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(*new QRXTitleBarPrivate)
{
    qrx_d_func()->init();
}

QRXTitleBar::QRXTitleBar(QRXTitleBarPrivate& dd, QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXTitleBar::~QRXTitleBar() = default;

void QRXTitleBar::SetTitleIcon(const QIcon& icon)
{
    qrx_d_func()->titleIcon = icon;
    update();
}

QIcon QRXTitleBar::GetTitleIcon() const
{
    return qrx_d_func()->titleIcon;
}

void QRXTitleBar::SetText(const QString& text)
{
    qrx_d_func()->text = text;
    update();
}

QString QRXTitleBar::GetText() const
{
    return qrx_d_func()->text;
}

void QRXTitleBar::SetImageTextSpace(const int& space)
{
    qrx_d_func()->imageTextSpace = space;
    update();
}

int QRXTitleBar::GetImageTextSpace() const
{
    return qrx_d_func()->imageTextSpace;
}

void QRXTitleBar::paintEvent(QPaintEvent*)
{
    QRX_D(QRXTitleBar);
    QPainter painter(this);
    painter.drawImage(0, 0, d->background);

    const QSize iconSize = d->IconSize();
    if (!d->titleIcon.isNull()) {
        // A disabled bar draws the icon in its disabled mode. The icon is centred vertically, so a
        // 40 high bar with a 24 high icon puts it at y 8.
        const QPixmap pixmap = d->titleIcon.pixmap(iconSize, isEnabled() ? QIcon::Normal : QIcon::Disabled, QIcon::Off);
        painter.drawPixmap(d->startX, (height() - iconSize.height()) / 2, pixmap);
    }
    if (!d->text.isEmpty()) {
        // The text box starts after the icon and the gap, so startX 10, an icon 24 wide and a
        // space of 6 give x 40. It is as wide as the text and as high as the bar, for vertical
        // centring; save and restore keep the painter's state for the split line.
        painter.save();
        // Without an icon its width counts as -1, as the layout always did.
        const QRect rect(iconSize.width() + d->startX + d->imageTextSpace, 0,
                         fontMetrics().horizontalAdvance(d->text), height());
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, d->text);
        painter.restore();
    }
    // The split line is drawn last, its own height up from the bottom, so it lies over the
    // background and any text.
    if (!d->splitImage.isNull())
        painter.drawImage(0, height() - d->splitImage.height(), d->splitImage);
}

void QRXTitleBar::resizeEvent(QResizeEvent* event)
{
    // Rendered at the new size before the base handler runs; paintEvent only copies it.
    qrx_d_func()->background = RxTiledBarBackground(this);
    QWidget::resizeEvent(event);
}
