#ifndef QRXTEXTEDIT_H
#define QRXTEXTEDIT_H

#include "qrxbaseobject.h"

#include <QTextEdit>

class QRXTextEditPrivate;

// Text edit addressed by the style sheet under its own class name; a tap
// into the text asks for the on-screen input panel.
class RXWIDGETS_EXPORT QRXTextEdit : public QTextEdit, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXTextEdit(QWidget* parent = nullptr);
    virtual ~QRXTextEdit();

protected:
    QRXTextEdit(QRXTextEditPrivate& dd, QWidget* parent);

private:
    QRX_DECLARE_PRIVATE(QRXTextEdit)
    Q_DISABLE_COPY(QRXTextEdit)
};

#endif
