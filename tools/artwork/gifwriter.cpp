/*
 * Writes frames as a GIF89a file without LZW compression: every pixel goes out as a 9-bit literal
 * code, and clear codes keep the decoder's table from reaching 10-bit codes. writeAnimatedGif
 * first maps all frames onto one global palette. It then writes the header, the looping extension
 * and, for each frame, a graphics control block, an image descriptor and the code stream in
 * 255-byte sub-blocks. BitWriter packs codes least significant bit first.
 */
#include "gifwriter.h"

#include <QFile>
#include <QHash>
#include <QVector>

namespace {

class BitWriter
{
public:
    void put(int code, int width)
    {
        // Fewer than 8 bits stay pending between calls, so a 9-bit code shifted in always fits the
        // 32-bit accumulator.
        m_acc |= quint32(code) << m_bits;
        m_bits += width;
        while (m_bits >= 8) {
            m_out.append(char(m_acc & 0xFF));
            m_acc >>= 8;
            m_bits -= 8;
        }
    }
    QByteArray finish()
    {
        // The last partial byte goes out with its unused high bits zero.
        if (m_bits > 0)
            m_out.append(char(m_acc & 0xFF));
        return m_out;
    }

private:
    QByteArray m_out;
    quint32 m_acc = 0;
    int m_bits = 0;
};

// A little-endian 16-bit field, the form of every GIF size and delay.
void put16(QByteArray& b, int v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

} // namespace

bool writeAnimatedGif(const QString& path, const QList<QImage>& frames, int delay)
{
    if (frames.isEmpty())
        return false;
    // The logical screen and every frame descriptor use the first frame's width and height.
    const int w = frames.first().width();
    const int h = frames.first().height();

    // Shared palette: index 0 is transparent.
    QVector<QRgb> palette{ qRgb(0, 0, 0) };
    QHash<QRgb, int> index;
    QList<QVector<quint8>> pixels;
    for (const QImage& src : frames) {
        const QImage img = src.convertToFormat(QImage::Format_ARGB32);
        QVector<quint8> px(w * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const QRgb c = img.pixel(x, y);
                // Pixels under half opacity all map to index 0, the transparent entry.
                if (qAlpha(c) < 128) {
                    px[y * w + x] = 0;
                    continue;
                }
                // Quantise to 5 bits a channel so the palette stays small.
                const QRgb q = qRgb(qRed(c) & 0xF8, qGreen(c) & 0xF8, qBlue(c) & 0xF8);
                auto it = index.find(q);
                if (it == index.end()) {
                    // A 256th distinct quantised colour fails the whole write, because index 0 is
                    // taken by transparency.
                    if (palette.size() >= 256)
                        return false;
                    it = index.insert(q, palette.size());
                    palette.append(q);
                }
                px[y * w + x] = quint8(it.value());
            }
        }
        pixels.append(px);
    }
    // Padded to 256 entries because the header declares a 256-entry table.
    while (palette.size() < 256)
        palette.append(qRgb(0, 0, 0));

    QByteArray out("GIF89a");
    put16(out, w);
    put16(out, h);
    out.append(char(0xF7)); // global colour table, 8 bits, 256 entries
    out.append(char(0));
    out.append(char(0));
    for (QRgb c : palette) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // Loop forever.
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);

    for (const QVector<quint8>& px : pixels) {
        out.append("\x21\xF9\x04", 3);
        out.append(char(0x09)); // restore to background, transparent index given
        // Delay in hundredths of a second; 8 gives 80 ms per frame.
        put16(out, delay);
        // Transparent colour index 0, then the block terminator.
        out.append(char(0));
        out.append(char(0));

        out.append(char(0x2C));
        put16(out, 0);
        put16(out, 0);
        put16(out, w);
        put16(out, h);
        // No local colour table, not interlaced.
        out.append(char(0));

        // Literal codes only, with a clear code often enough that the code
        // width never grows past 9 bits.
        const int clear = 256, end = 257;
        BitWriter bits;
        bits.put(clear, 9);
        int sinceClear = 0;
        for (quint8 p : px) {
            // After a clear the decoder's next entry is 258, and each later literal adds one. 250
            // codes reach at most 507, so the table stays below 512 and 9-bit codes stay valid.
            if (sinceClear == 250) {
                bits.put(clear, 9);
                sinceClear = 0;
            }
            bits.put(p, 9);
            ++sinceClear;
        }
        bits.put(end, 9);
        const QByteArray data = bits.finish();

        // Minimum code size 8, so codes start at 9 bits, with 256 as clear and 257 as end.
        out.append(char(8)); // minimum code size
        for (int i = 0; i < data.size(); i += 255) {
            const QByteArray chunk = data.mid(i, 255);
            out.append(char(chunk.size()));
            out.append(chunk);
        }
        // A zero-length sub-block ends the frame's data.
        out.append(char(0));
    }
    // The GIF trailer byte.
    out.append(char(0x3B));

    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}
