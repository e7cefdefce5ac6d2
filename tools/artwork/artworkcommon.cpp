/*
 * Helpers shared by the artwork tools. spinnerFrames paints the twelve frames of the busy
 * animation. runArtworkTool starts an offscreen QGuiApplication, requires one output-folder
 * argument, creates its images subfolder and turns the draw callback's result into an exit code: 0
 * on success, 1 on failure, 2 on wrong usage.
 */
#include "artworkcommon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QtMath>
#include <cstdio>

QList<QImage> spinnerFrames()
{
    QList<QImage> frames;
    const int n = 12;
    for (int f = 0; f < n; ++f) {
        QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < n; ++i) {
            const int age = (f - i + n) % n; // 0 = the leading dot
            // Dot i sits at angle 2πi/12, counted from the top (-π/2), on a radius-11 ring around
            // the centre (16, 16).
            const double a = 2 * M_PI * i / n - M_PI / 2;
            const QPointF c(16 + 11 * qCos(a), 16 + 11 * qSin(a));
            // Each step of age dims the dot by 12, so the oldest dot (age 11) is 255 - 132 = 123.
            const int shade = 255 - age * 12;
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(shade, shade, shade));
            p.drawEllipse(c, age == 0 ? 3.0 : 2.3, age == 0 ? 3.0 : 2.3);
        }
        frames.append(img);
    }
    return frames;
}

int runArtworkTool(int argc, char* argv[], const char* tool, const std::function<bool(const QDir&)>& draw)
{
    // Set before QGuiApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application is built, since QGuiApplication removes the Qt options it
    // recognises from argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources folder>\n", tool);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath("images");
    return draw(out) ? 0 : 1;
}
