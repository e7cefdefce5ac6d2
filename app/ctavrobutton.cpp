/*
 * Implements the program's image-and-text button as a thin layer over RxButtonCore with a fixed
 * look. Every setter, sizeHint and paintEvent passes the call to the core together with the
 * private data, while the getters read the private fields directly. FixedLook supplies the
 * starting text colour, font, image size and spacing values. It also gives one colour for every
 * button type and text pens that differ only between OnlyText and the two image types. Only
 * SetResizePolicy and resizeEvent write fields themselves without going through the core.
 */
#include "ctavrobutton.h"
#include "ctavrobutton_p.h"

#include <QResizeEvent>

namespace {

// The program's buttons have a look of their own, not the configured one.
struct FixedLook
{
    static RxButtonStart Start()
    {
        // Start builds a new font each time it is called; if that family is not installed, Qt
        // falls back to a substitute font.
        QFont font(QStringLiteral("微软雅黑"));
        font.setPointSize(13);
        font.setWeight(50);
        font.setItalic(false);
        return { QColor(255, 255, 255, 255), font, QSize(45, 50), 1, 1, 1 };
    }

    // Every type: the same colour, and the font stays.
    static RxButtonTypeLook TypeLook(CTavroButton::ButtonType)
    {
        return { QColor(155, 0, 210), std::nullopt };
    }

    static RxButtonTextPens TextPens(CTavroButton::ButtonType type)
    {
        // OnlyText buttons get the grey pair of pens, and OnlyImage and MixPattern share the blue
        // and grey pair.
        if (type == CTavroButton::OnlyText)
            return { QColor(150, 150, 150), QColor(100, 100, 100) };
        return { QColor(50, 100, 200), QColor(140, 140, 140) };
    }
};

using Core = RxButtonCore<CTavroButton, FixedLook>;

} // namespace

CTavroButtonPrivate::CTavroButtonPrivate() = default;

CTavroButtonPrivate::~CTavroButtonPrivate() = default;

void CTavroButtonPrivate::init()
{
    Core::Init(tavro_q_func(), this);
}

CTavroButton::CTavroButton(QWidget* parent)
    : QAbstractButton(parent)
    , CTavroBaseObject(*new CTavroButtonPrivate)
{
    // As in the bar, init runs only after CTavroBaseObject has set q_ptr, so the core receives
    // this button.
    tavro_d_func()->init();
}

CTavroButton::CTavroButton(CTavroButtonPrivate& dd, QWidget* parent)
    : QAbstractButton(parent)
    , CTavroBaseObject(dd)
{
    tavro_d_func()->init();
}

CTavroButton::~CTavroButton() = default;

void CTavroButton::SetNormalImage(const QIcon& icon)
{
    Core::SetNormalImage(this, tavro_d_func(), icon);
}

QIcon CTavroButton::GetNormalImage() const
{
    return tavro_d_func()->normalImage;
}

void CTavroButton::SetPressedImage(const QIcon& icon)
{
    Core::SetPressedImage(this, tavro_d_func(), icon);
}

QIcon CTavroButton::GetPressedImage() const
{
    return tavro_d_func()->pressedImage;
}

void CTavroButton::SetDisabledImage(const QIcon& icon)
{
    Core::SetDisabledImage(this, tavro_d_func(), icon);
}

QIcon CTavroButton::GetDisabledImage() const
{
    return tavro_d_func()->disabledImage;
}

void CTavroButton::SetImageTextSpace(const int& space)
{
    Core::SetImageTextSpace(this, tavro_d_func(), space);
}

int CTavroButton::GetImageTextSpace() const
{
    return tavro_d_func()->imageTextSpace;
}

void CTavroButton::SetButtonType(const ButtonType& type)
{
    Core::SetButtonType(this, tavro_d_func(), type);
}

CTavroButton::ButtonType CTavroButton::GetButtonType() const
{
    return tavro_d_func()->buttonType;
}

void CTavroButton::SetText(const QString& text)
{
    Core::SetText(this, tavro_d_func(), text);
}

QString CTavroButton::GetText() const
{
    return tavro_d_func()->text;
}

void CTavroButton::SetFlat(bool flat)
{
    Core::SetFlat(this, tavro_d_func(), flat);
}

void CTavroButton::SetFlat(bool flat, bool border)
{
    Core::SetFlat(this, tavro_d_func(), flat, border);
}

bool CTavroButton::GetFlat() const
{
    return tavro_d_func()->flat;
}

void CTavroButton::SetOrientation(Qt::Orientation orientation)
{
    Core::SetOrientation(this, tavro_d_func(), orientation);
}

Qt::Orientation CTavroButton::GetOrientation() const
{
    return tavro_d_func()->orientation;
}

QSize CTavroButton::GetNormalImageSize() const
{
    return tavro_d_func()->normalImageSize;
}

void CTavroButton::SetResizePolicy(ResizePolicy policy)
{
    // This setter writes the field without calling the core, so nothing reacts here; the new
    // policy counts only where the field is next read.
    tavro_d_func()->resizePolicy = policy;
}

CTavroButton::ResizePolicy CTavroButton::GetResizePolicy() const
{
    return tavro_d_func()->resizePolicy;
}

void CTavroButton::setUnderMoveAndPressedBackground(QImage image)
{
    Core::SetBackground(tavro_d_func(), image);
}

void CTavroButton::setUnderMoveAndPressedBackground(QColor color)
{
    Core::SetBackground(tavro_d_func(), color);
}

void CTavroButton::setUnderMoveAndPressedBackground(QGradient gradient)
{
    Core::SetBackground(tavro_d_func(), gradient);
}

// The size hint comes from the core, not from QAbstractButton's default.
QSize CTavroButton::sizeHint() const
{
    return Core::SizeHint(tavro_d_func());
}

void CTavroButton::resizeEvent(QResizeEvent* event)
{
    // Records the new size as contentSize before the base class handles the event; nothing else in
    // this file updates that field.
    tavro_d_func()->contentSize = event->size();
    QAbstractButton::resizeEvent(event);
}

void CTavroButton::paintEvent(QPaintEvent*)
{
    // This override is required because QAbstractButton's paintEvent is pure virtual; the core
    // does all of the drawing.
    Core::Paint(this, tavro_d_func());
}
