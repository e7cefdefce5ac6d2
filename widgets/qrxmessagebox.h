#ifndef QRXMESSAGEBOX_H
#define QRXMESSAGEBOX_H

#include "qrxbaseobject.h"

#include <QMessageBox>

class QRXMessageBoxPrivate;

// Qt's message box in the suite's look: no window frame, a title strip
// above icon and text, equal-width buttons in a grey strip, the whole box
// centred on a translucent overlay as wide as the main window. The four
// static functions replace QMessageBox's.
class RXWIDGETS_EXPORT QRXMessageBox : public QMessageBox, public QRXBaseObject
{
    Q_OBJECT
public:
    QRXMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                  QMessageBox::StandardButtons buttons = QMessageBox::NoButton, QWidget* parent = nullptr,
                  Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    virtual ~QRXMessageBox();

    // Moves the parts of box into the group box; once, before the first show.
    void ChangeMessageBoxLayout(QRXMessageBox* box);

    // Modal boxes with the given buttons (ascending flag order, none taking
    // the focus); without a default button the first accepting one is the
    // default. They return the button that closed the box, Cancel when the
    // box could not run.
    static StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                   StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);
    static StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                      StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);
    static StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                   StandardButtons buttons = StandardButtons(Yes | No),
                                   StandardButton defaultButton = NoButton);
    static StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                  StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);

protected:
    QRXMessageBox(QRXMessageBoxPrivate& dd, QMessageBox::Icon icon, const QString& title, const QString& text,
                  QMessageBox::StandardButtons buttons, QWidget* parent, Qt::WindowFlags flags);

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static StandardButton ShowBox(Icon icon, QWidget* parent, const QString& title, const QString& text,
                                  StandardButtons buttons, StandardButton defaultButton);

    QRX_DECLARE_PRIVATE(QRXMessageBox)
    Q_DISABLE_COPY(QRXMessageBox)
};

#endif
