#ifndef QRXBUTTON_H
#define QRXBUTTON_H

#include "qrxbaseobject.h"

#include <QAbstractButton>
#include <QColor>
#include <QGradient>
#include <QIcon>
#include <QImage>

class QRXButtonPrivate;

// The library's image-and-text button. It paints itself completely: an
// optional frame with a gradient face, a background while pressed or
// checked, one of three state images and its text. Under the resize policy
// Expanding it resizes itself to its content whenever that changes.
class RXWIDGETS_EXPORT QRXButton : public QAbstractButton, public QRXBaseObject
{
    Q_OBJECT
    Q_PROPERTY(QIcon normalImage READ GetNormalImage WRITE SetNormalImage)
    Q_PROPERTY(QIcon pressedImage READ GetPressedImage WRITE SetPressedImage)
    Q_PROPERTY(QIcon disabledImage READ GetDisabledImage WRITE SetDisabledImage)
    Q_PROPERTY(int imageTextSpace READ GetImageTextSpace WRITE SetImageTextSpace)
    Q_PROPERTY(QString text READ GetText WRITE SetText)
    Q_PROPERTY(bool flat READ GetFlat WRITE SetFlat)
    Q_PROPERTY(ButtonType buttonType READ GetButtonType WRITE SetButtonType)
    Q_PROPERTY(Qt::Orientation orientation READ GetOrientation WRITE SetOrientation)
    Q_PROPERTY(ResizePolicy resizePolicy READ GetResizePolicy WRITE SetResizePolicy)

public:
    enum ButtonType { OnlyText = 0, OnlyImage = 1, MixPattern = 2 };
    Q_ENUM(ButtonType)
    enum ResizePolicy { Fixed = 0, Expanding = 1 };
    Q_ENUM(ResizePolicy)
    // Which image to ask the configuration's icon look-ups for.
    enum ButtonState { Normal = 0, Pressed = 1, Disabled = 2 };

    explicit QRXButton(QWidget* parent = nullptr);
    virtual ~QRXButton();

    void SetNormalImage(const QIcon& icon);
    QIcon GetNormalImage() const;
    void SetPressedImage(const QIcon& icon);
    QIcon GetPressedImage() const;
    void SetDisabledImage(const QIcon& icon);
    QIcon GetDisabledImage() const;
    void SetImageTextSpace(const int& space);
    int GetImageTextSpace() const;
    void SetButtonType(const ButtonType& type);
    ButtonType GetButtonType() const;
    void SetText(const QString& text);
    QString GetText() const;
    void SetFlat(bool flat);
    void SetFlat(bool flat, bool border);
    bool GetFlat() const;
    void SetOrientation(Qt::Orientation orientation);
    Qt::Orientation GetOrientation() const;
    QSize GetNormalImageSize() const;
    void SetResizePolicy(ResizePolicy policy);
    ResizePolicy GetResizePolicy() const;

    // What fills the button while it is pressed or checked.
    void setUnderMoveAndPressedBackground(QImage image);
    void setUnderMoveAndPressedBackground(QColor color);
    void setUnderMoveAndPressedBackground(QGradient gradient);

    QSize sizeHint() const override;

protected:
    QRXButton(QRXButtonPrivate& dd, QWidget* parent);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXButton)
    Q_DISABLE_COPY(QRXButton)
};

#endif
