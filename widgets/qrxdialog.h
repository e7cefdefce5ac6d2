#ifndef QRXDIALOG_H
#define QRXDIALOG_H

#include "qrxbaseobject.h"

#include <QDialog>

class QRXDialogPrivate;

// The library's framed modal dialog: a title strip that always shows the
// window title, a content box for the subclass's widgets and a button strip
// for its buttons, stacked top to bottom. With the embedded configuration
// the dialog itself is the box; with a configuration from disk the parts
// move into a group box centred on a translucent full-height overlay.
class RXWIDGETS_EXPORT QRXDialog : public QDialog, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXDialog(QWidget* parent);
    virtual ~QRXDialog();

    // Their layouts (a QVBoxLayout and a QHBoxLayout) take the subclass's
    // widgets and buttons.
    QWidget* GetContentWidgetBox();
    QWidget* GetBottomWidgetBox();
    int GetBottomWidgetBoxHeight();
    int GetTitleHeight();
    // The group box that holds the parts once there is one, else the dialog.
    QWidget* GetContainer();

protected:
    QRXDialog(QRXDialogPrivate& dd, QWidget* parent);

    // Called on every language change; a subclass sets its texts again.
    virtual void RetranslateMyUi();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXDialog)
    Q_DISABLE_COPY(QRXDialog)
};

#endif
