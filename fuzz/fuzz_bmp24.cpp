// Windows bitmaps of the login background's layout, which the program reads
// itself (decodeBmp24): every file it takes gives exactly the pixels, format
// and resolution of Qt's own bmp reader; any other it leaves to that reader.
#include "fuzzsupport.h"
#include "tavroresources.h"

#include <QBuffer>
#include <QImageReader>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::app();
    const QByteArray file = Fuzz::bytes(data, size);
    const QImage own = decodeBmp24(file);
    if (own.isNull())
        return 0;
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    const QImage qt = reader.read();
    FUZZ_CHECK(!qt.isNull());
    FUZZ_CHECK(own.format() == qt.format());
    FUZZ_CHECK(own.size() == qt.size());
    FUZZ_CHECK(own == qt);
    FUZZ_CHECK(own.dotsPerMeterX() == qt.dotsPerMeterX() && own.dotsPerMeterY() == qt.dotsPerMeterY());
    return 0;
}
