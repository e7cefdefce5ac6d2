#ifndef GALLERY_GALLERYWINDOW_H
#define GALLERY_GALLERYWINDOW_H

#include <QScrollArea>

// The samples in two columns, each under its class name; wide samples take
// a row of their own.
class GalleryWindow : public QScrollArea
{
    Q_OBJECT
public:
    explicit GalleryWindow(QWidget* parent = nullptr);

    // The whole sheet, also the part scrolled out of view.
    QImage Picture();
};

#endif
