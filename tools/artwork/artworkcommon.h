#ifndef ARTWORKCOMMON_H
#define ARTWORKCOMMON_H

#include <QDir>
#include <QImage>
#include <QList>

#include <functional>

// The busy animation's frames: twelve dots on a ring, the leading one
// largest and brightest, on a transparent 32 x 32 canvas.
QList<QImage> spinnerFrames();

// The body of an artwork tool: "<tool> <resources folder>"; draw writes into
// the folder and says whether every image was written.
int runArtworkTool(int argc, char* argv[], const char* tool, const std::function<bool(const QDir&)>& draw);

#endif
