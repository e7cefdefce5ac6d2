#include "tavroresources.h"

#include <QImageReader>
#include <QPixmap>

static void registerTavro()
{
    Q_INIT_RESOURCE(tavro);
}

void initTavroResources()
{
    registerTavro();
}

QImage embeddedImage(const QString& path, const QByteArray& format)
{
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
