/*
 * Implements the library button by handing each setter, the size work and the painting to the
 * shared RxButtonCore template, instantiated with a look policy that reads the global
 * configuration. LibraryLook gives the start values, the per-type colour and font, and the pressed
 * and disabled text pens from the configuration's text and mix button records. The getters read
 * the private fields directly, while setters pass both the widget and its private data to Core.
 */
#include "qrxbutton.h"
#include "qrxbutton_p.h"

#include "qrxconfig.h"

#include <QResizeEvent>

namespace {

// The library's look: the "mix" and "onlyText" records of the configuration.
struct LibraryLook
{
    // OnlyText reads the text-button record; OnlyImage and MixPattern both read the mix record.
    static ButtonStruct Record(QRXButton::ButtonType type)
    {
        const QRXConfig* config = QRXConfig::Instance();
        return type == QRXButton::OnlyText ? config->GetTextButtonConfig() : config->GetMixButtonConfig();
    }

    // Colour, font, size and image-text space come from the mix record; the vertical and
    // horizontal margins come from the text record.
    static RxButtonStart Start()
    {
        const ButtonStruct mix = Record(QRXButton::MixPattern);
        const ButtonStruct onlyText = Record(QRXButton::OnlyText);
        return { mix.color, mix.font, QSize(mix.width, mix.height), mix.imageTextSpace, onlyText.marginVSpace,
                 onlyText.marginHSpace };
    }

    // Text buttons take the mix record's font too.
    static RxButtonTypeLook TypeLook(QRXButton::ButtonType type)
    {
        // The colour follows the type while the font always comes from the mix record, so Record
        // runs twice here.
        return { Record(type).color, Record(QRXButton::MixPattern).font };
    }

    static RxButtonTextPens TextPens(QRXButton::ButtonType type)
    {
        // The two pens come from the same record as the colour, chosen by the button type.
        const ButtonStruct record = Record(type);
        return { record.pressedColor, record.disabledColor };
    }
};

using Core = RxButtonCore<QRXButton, LibraryLook>;

} // namespace

QRXButtonPrivate::QRXButtonPrivate() = default;

QRXButtonPrivate::~QRXButtonPrivate() = default;

void QRXButtonPrivate::init()
{
    Core::Init(qrx_q_func(), this);
}

void QRXButtonPrivate::CalculateSize()
{
    Core::CalculateSize(qrx_q_func(), this);
}

void QRXButtonPrivate::ApplyExpanding()
{
    Core::ApplyExpanding(qrx_q_func(), this);
}

QSize QRXButtonPrivate::FirstIconSize(const QIcon& icon)
{
    return Core::FirstIconSize(icon);
}

void QRXButtonPrivate::DrawStateIcon(QPainter* painter, const QPoint& offset, const QIcon& icon)
{
    Core::DrawStateIcon(qrx_q_func(), this, painter, offset, icon);
}

QRXButton::QRXButton(QWidget* parent)
    : QAbstractButton(parent)
    , QRXBaseObject(*new QRXButtonPrivate)
{
    // Both constructors run init, so a derived private class passed through the protected
    // constructor gets the same setup.
    qrx_d_func()->init();
}

QRXButton::QRXButton(QRXButtonPrivate& dd, QWidget* parent)
    : QAbstractButton(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXButton::~QRXButton() = default;

void QRXButton::SetNormalImage(const QIcon& icon)
{
    Core::SetNormalImage(this, qrx_d_func(), icon);
}

QIcon QRXButton::GetNormalImage() const
{
    return qrx_d_func()->normalImage;
}

void QRXButton::SetPressedImage(const QIcon& icon)
{
    Core::SetPressedImage(this, qrx_d_func(), icon);
}

QIcon QRXButton::GetPressedImage() const
{
    return qrx_d_func()->pressedImage;
}

void QRXButton::SetDisabledImage(const QIcon& icon)
{
    Core::SetDisabledImage(this, qrx_d_func(), icon);
}

QIcon QRXButton::GetDisabledImage() const
{
    return qrx_d_func()->disabledImage;
}

void QRXButton::SetImageTextSpace(const int& space)
{
    Core::SetImageTextSpace(this, qrx_d_func(), space);
}

int QRXButton::GetImageTextSpace() const
{
    return qrx_d_func()->imageTextSpace;
}

void QRXButton::SetButtonType(const ButtonType& type)
{
    Core::SetButtonType(this, qrx_d_func(), type);
}

QRXButton::ButtonType QRXButton::GetButtonType() const
{
    return qrx_d_func()->buttonType;
}

void QRXButton::SetText(const QString& text)
{
    Core::SetText(this, qrx_d_func(), text);
}

QString QRXButton::GetText() const
{
    return qrx_d_func()->text;
}

void QRXButton::SetFlat(bool flat)
{
    Core::SetFlat(this, qrx_d_func(), flat);
}

void QRXButton::SetFlat(bool flat, bool border)
{
    Core::SetFlat(this, qrx_d_func(), flat, border);
}

bool QRXButton::GetFlat() const
{
    return qrx_d_func()->flat;
}

void QRXButton::SetOrientation(Qt::Orientation orientation)
{
    Core::SetOrientation(this, qrx_d_func(), orientation);
}

Qt::Orientation QRXButton::GetOrientation() const
{
    return qrx_d_func()->orientation;
}

QSize QRXButton::GetNormalImageSize() const
{
    return qrx_d_func()->normalImageSize;
}

void QRXButton::SetResizePolicy(ResizePolicy policy)
{
    // The policy is only stored here; this call neither resizes nor repaints the button.
    qrx_d_func()->resizePolicy = policy;
}

QRXButton::ResizePolicy QRXButton::GetResizePolicy() const
{
    return qrx_d_func()->resizePolicy;
}

void QRXButton::setUnderMoveAndPressedBackground(QImage image)
{
    Core::SetBackground(qrx_d_func(), image);
}

void QRXButton::setUnderMoveAndPressedBackground(QColor color)
{
    Core::SetBackground(qrx_d_func(), color);
}

void QRXButton::setUnderMoveAndPressedBackground(QGradient gradient)
{
    Core::SetBackground(qrx_d_func(), gradient);
}

QSize QRXButton::sizeHint() const
{
    // The hint is computed from the private data alone.
    return Core::SizeHint(qrx_d_func());
}

void QRXButton::resizeEvent(QResizeEvent* event)
{
    // contentSize takes the real new size, so it follows every resize, including resizes not made
    // by ApplyExpanding.
    qrx_d_func()->contentSize = event->size();
    QAbstractButton::resizeEvent(event);
}

void QRXButton::paintEvent(QPaintEvent*)
{
    // The event is ignored; Core paints the whole button on every paint.
    Core::Paint(this, qrx_d_func());
}
