/*
 * QRXBottomBar and its private class hand each operation to RxBottomBarCore, built for this bar
 * type, QRXButton and LibraryLook. The core gets the public widget and the private object that
 * holds the shared slot fields. The private object is created and linked by the QRXBaseObject
 * constructor before init() runs, so the core can reach both sides from the first call. After
 * that, resize and paint events and the public calls all go to the same core functions.
 */
#include "qrxbottombar.h"
#include "qrxbottombar_p.h"

#include "qrxbutton.h"
#include "qrxconfig.h"

#include <QResizeEvent>

namespace {

// The library's look: the bottom-bar record of the configuration.
struct LibraryLook
{
    // This is a compile-time flag that the core reads through the look type.
    static constexpr bool WideButtonsTakeOneSlot = false;

    // Start() reads the configuration singleton again on each call, so it reflects the record as
    // it is at that moment.
    static RxBottomBarStart Start()
    {
        // The record's slot count is clamped at zero. For example, -3 becomes 0, and 4 stays 4.
        const BottomBarStruct record = QRXConfig::Instance()->GetBottomBarConfig();
        // A copy on disk may give no or a negative slot count: the bar then
        // simply has no slots.
        return { QSize(record.width, record.height), record.color, record.font, qMax(0, record.splitNumber) };
    }
};

using Core = RxBottomBarCore<QRXBottomBar, QRXButton, LibraryLook>;

} // namespace

QRXBottomBarPrivate::QRXBottomBarPrivate() = default;

QRXBottomBarPrivate::~QRXBottomBarPrivate() = default;

void QRXBottomBarPrivate::init()
{
    Core::Init(qrx_q_func(), this);
}

int QRXBottomBarPrivate::SlotWidth(int barWidth) const
{
    return Core::SlotWidth(this, barWidth);
}

void QRXBottomBarPrivate::ResetSlots()
{
    Core::ResetSlots(this);
}

void QRXBottomBarPrivate::RebuildBackground()
{
    Core::RebuildBackground(qrx_q_func(), this);
}

QRXBottomBar::QRXBottomBar(QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(*new QRXBottomBarPrivate)
{
    // init() runs after the private object has been linked, so qrx_q_func() inside the core
    // returns this widget.
    qrx_d_func()->init();
}

// Derived private classes come in here. They get the same init() as the public constructor.
QRXBottomBar::QRXBottomBar(QRXBottomBarPrivate& dd, QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXBottomBar::~QRXBottomBar() = default;

void QRXBottomBar::AddWidgetToBottomBar(int index, QRXButton* button)
{
    Core::AddWidget(this, qrx_d_func(), index, button);
}

void QRXBottomBar::AdjustBottomBar()
{
    Core::Adjust(this, qrx_d_func());
}

QList<QRXButton*>& QRXBottomBar::GetBottomBarList()
{
    return qrx_d_func()->buttonList;
}

void QRXBottomBar::clearButtomToolBars()
{
    Core::Clear(qrx_d_func());
}

int QRXBottomBar::GetBottombarAreaWidth() const
{
    return qrx_d_func()->areaWidth;
}

int QRXBottomBar::GetBottombarSplitNumber() const
{
    return qrx_d_func()->splitNumber;
}

void QRXBottomBar::resizeEvent(QResizeEvent* event)
{
    // The core is updated for the new size before the base handler sees the event.
    Core::Resized(this, qrx_d_func());
    QWidget::resizeEvent(event);
}

void QRXBottomBar::paintEvent(QPaintEvent*)
{
    Core::Paint(this, qrx_d_func());
}
