#ifndef RXSETTINGFRAME_H
#define RXSETTINGFRAME_H

#include <QImage>

class QWidget;

// The frame both settings panels draw: a gradient title strip across the
// top, and thin grey lines down the left, along the bottom and up the right
// below the strip.
class RxSettingFrame
{
public:
    // With fillBody the area below the strip is filled with the panel colour;
    // otherwise it stays transparent.
    static QImage Render(const QWidget* widget, const QSize& size, int titleHeight, bool fillBody);

private:
    RxSettingFrame() = delete;
};

#endif
