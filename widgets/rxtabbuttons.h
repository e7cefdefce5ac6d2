#ifndef RXTABBUTTONS_H
#define RXTABBUTTONS_H

class QRXButton;
class QWidget;

// The image buttons the tab bars share (internal to the library).

// Close button of one tab, as high as the tab and 10 pixels wider than its image.
QRXButton* NewCloseTabButton(QWidget* bar, int tabHeight);
// The add-page button of the browser tab containers.
QRXButton* NewAddTabButton(QWidget* parent);

#endif
