#ifndef GALLERY_SAMPLES_H
#define GALLERY_SAMPLES_H

#include <QList>
#include <QString>

#include <functional>

class QApplication;
class QWidget;

// One widget of the gallery: its class name and how to make a sample.
struct GallerySample
{
    QString className;
    std::function<QWidget*()> make;
};

QList<GallerySample> gallerySamples();

// Dresses the application as a module of the suite: the library's texts in
// its language (from settings.dat, as the user-centre demo starts) and the
// library's look on every sample. Before the samples are made.
void prepareGalleryApplication(QApplication& application);

#endif
