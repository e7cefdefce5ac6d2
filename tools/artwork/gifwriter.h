#ifndef GIFWRITER_H
#define GIFWRITER_H

#include <QImage>
#include <QList>
#include <QString>

// Writes an endlessly looping animated GIF. Frames are reduced to a shared
// palette of at most 255 colours plus one transparent entry (alpha < 128).
bool writeAnimatedGif(const QString& path, const QList<QImage>& frames, int delayCentiseconds);

#endif
