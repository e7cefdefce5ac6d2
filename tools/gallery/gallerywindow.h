#ifndef GALLERY_GALLERYWINDOW_H
#define GALLERY_GALLERYWINDOW_H

#include <QList>
#include <QScrollArea>

// The samples, each under its class name, laid out in rows as wide as the
// window, again whenever its width changes.
class GalleryWindow : public QScrollArea
{
    Q_OBJECT
public:
    explicit GalleryWindow(QWidget* parent = nullptr);

    // The whole sheet, also the part scrolled out of view.
    QImage Picture();

    static const int Margin = 9;
    static const int HorizontalSpacing = 24;
    static const int VerticalSpacing = 12;

protected:
    bool viewportEvent(QEvent* event) override;

private:
    void reflow();

    QList<QWidget*> m_cells;
    int m_flowWidth = -1;
};

#endif
