#ifndef GALLERY_SAMPLES_H
#define GALLERY_SAMPLES_H

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// One widget of the gallery: its class name and how to make a sample.
// Wide samples take a whole row.
struct GallerySample
{
    QString className;
    std::function<QWidget*()> make;
    bool wide = false;
};

QList<GallerySample> gallerySamples();

#endif
