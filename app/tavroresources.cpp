#include "tavroresources.h"

#include <QImageReader>
#include <QPixmap>
#include <QResource>
#include <QtEndian>

static void registerTavro()
{
    Q_INIT_RESOURCE(tavro);
}

void initTavroResources()
{
    registerTavro();
}

namespace {

quint32 le32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

quint16 le16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}

} // namespace

// The login background is such a bitmap. Qt's reader converts each pixel
// through the format's colour masks, a millisecond of every start at
// 591 x 339; this is the same conversion for that one layout.
QImage decodeBmp24(const QByteArray& file)
{
    // File header (14 bytes), then a BITMAPINFOHEADER (40 bytes).
    if (file.size() < 54 || !file.startsWith("BM"))
        return QImage();
    const char* d = file.constData();
    const qint64 offset = le32(d + 10);
    const qint32 width = qint32(le32(d + 18));
    const qint32 height = qint32(le32(d + 22));
    if (le32(d + 14) != 40 || le16(d + 26) != 1 || le16(d + 28) != 24 || le32(d + 30) != 0)
        return QImage();
    // Qt's reader refuses more than 16384 x 16384 pixels.
    if (width <= 0 || height <= 0 || quint64(width) * quint64(height) > 16384u * 16384u)
        return QImage();
    const qint64 stride = (qint64(width) * 24 + 31) / 32 * 4;
    if (offset < 54 || offset + stride * height > file.size())
        return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    // Rows bottom-up, each pixel blue, green, red.
    for (int y = 0; y < height; ++y) {
        const uchar* in = reinterpret_cast<const uchar*>(d + offset + stride * (height - 1 - y));
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, in += 3)
            out[x] = qRgb(in[2], in[1], in[0]);
    }
    image.setDotsPerMeterX(qint32(le32(d + 38)));
    image.setDotsPerMeterY(qint32(le32(d + 42)));
    return image;
}

QImage embeddedImage(const QString& path, const QByteArray& format)
{
    if (format == "bmp") {
        // Any other layout goes to Qt's reader below.
        const QImage image = decodeBmp24(QResource(path).uncompressedData());
        if (!image.isNull())
            return image;
    }
    // Detection asks every plugin before Qt's own readers: at start that
    // loaded four plugins and QtSvg, only to read a bmp and a png.
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QIcon tavroIcon()
{
    return QIcon(QPixmap::fromImage(embeddedImage(QStringLiteral(":/images/tavro.png"), "png")));
}
