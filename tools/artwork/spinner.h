#ifndef SPINNER_H
#define SPINNER_H

#include <QImage>
#include <QList>

// The busy animation's frames: twelve dots on a ring, the leading one
// largest and brightest, on a transparent 32 x 32 canvas.
QList<QImage> spinnerFrames();

#endif
