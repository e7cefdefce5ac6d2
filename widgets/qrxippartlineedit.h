#ifndef QRXIPPARTLINEEDIT_H
#define QRXIPPARTLINEEDIT_H

#include <QLineEdit>

// One octet field of the IP address edit (internal to the library). It
// takes 0 to 255 and hands the focus on when its octet is complete or a
// full stop is typed.
class QRXIpPartLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit QRXIpPartLineEdit(QWidget* parent);
    virtual ~QRXIpPartLineEdit();

    void SetNextPart(QRXIpPartLineEdit* part);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private slots:
    void TextEdited(const QString& text);

private:
    void FocusNextPart();

    QRXIpPartLineEdit* nextPart;
};

#endif
