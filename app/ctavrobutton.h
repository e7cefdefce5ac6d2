/*
 * Declares the program's image-and-text button, a QAbstractButton that keeps its state in a
 * private object reached through the CTavroBaseObject pointer. Each Q_PROPERTY maps onto a Get and
 * Set pair, so the values can also be read and written by name through Qt's property system.
 * ButtonType and ResizePolicy are registered with Q_ENUM so they can serve as property types and
 * be shown by name. The protected constructor lets a subclass pass in its own private object
 * derived from CTavroButtonPrivate.
 */
#ifndef CTAVROBUTTON_H
#define CTAVROBUTTON_H

#include "ctavrobaseobject.h"

#include <QAbstractButton>
#include <QColor>
#include <QGradient>
#include <QIcon>
#include <QImage>

class CTavroButtonPrivate;

// TavroDiag's own image-and-text button for its bottom bars: the library's
// button with a fixed look instead of the configured one.
class CTavroButton : public QAbstractButton, public CTavroBaseObject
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
    // The type chooses the text pens in the look: OnlyText gets its own pair, and the other two
    // share one.
    enum ButtonType { OnlyText = 0, OnlyImage = 1, MixPattern = 2 };
    Q_ENUM(ButtonType)
    enum ResizePolicy { Fixed = 0, Expanding = 1 };
    Q_ENUM(ResizePolicy)
    // Which image to ask the configuration's icon look-ups for.
    enum ButtonState { Normal = 0, Pressed = 1, Disabled = 2 };

    // Unlike the other widgets in these files, the parent may be left out here.
    explicit CTavroButton(QWidget* parent = nullptr);
    virtual ~CTavroButton();

    void SetNormalImage(const QIcon& icon);
    QIcon GetNormalImage() const;
    void SetPressedImage(const QIcon& icon);
    QIcon GetPressedImage() const;
    void SetDisabledImage(const QIcon& icon);
    QIcon GetDisabledImage() const;
    // The space is taken by const reference but only read.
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
    CTavroButton(CTavroButtonPrivate& dd, QWidget* parent);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Gives tavro_d_func the CTavroButtonPrivate type that the forwarding calls in the source file
    // use.
    TAVRO_DECLARE_PRIVATE(CTavroButton)
    Q_DISABLE_COPY(CTavroButton)
};

#endif
