/*
 * Gives the program its bottom bar by passing every public call, paint and resize to the shared
 * RxBottomBarCore template, set up with a fixed look. The private object carries the core's
 * fields: button list, area width and split number. Both constructors create or take that object
 * and then call init, which hands the widget and its data to Core::Init. The getters read the
 * fields directly, and GetBottomBarList returns the live list by reference.
 */
#include "ctavrobottombar.h"
#include "ctavrobottombar_p.h"

#include "ctavrobutton.h"

#include <QResizeEvent>

namespace {

// The program's bars: seven slots and a look of their own, no font; a
// button wider than a slot is made one slot wide like the others.
struct FixedLook
{
    static constexpr bool WideButtonsTakeOneSlot = true;

    static RxBottomBarStart Start()
    {
        return { QSize(600, 55), QColor(255, 0, 0, 255), std::nullopt, 7 };
    }
};

using Core = RxBottomBarCore<CTavroBottomBar, CTavroButton, FixedLook>;

} // namespace

CTavroBottomBarPrivate::CTavroBottomBarPrivate() = default;

CTavroBottomBarPrivate::~CTavroBottomBarPrivate() = default;

void CTavroBottomBarPrivate::init()
{
    Core::Init(tavro_q_func(), this);
}

CTavroBottomBar::CTavroBottomBar(QWidget* parent)
    : QWidget(parent)
    , CTavroBaseObject(*new CTavroBottomBarPrivate)
{
    // init runs after both bases are built, because CTavroBaseObject's constructor sets q_ptr and
    // tavro_q_func needs it.
    tavro_d_func()->init();
}

CTavroBottomBar::CTavroBottomBar(CTavroBottomBarPrivate& dd, QWidget* parent)
    : QWidget(parent)
    , CTavroBaseObject(dd)
{
    tavro_d_func()->init();
}

CTavroBottomBar::~CTavroBottomBar() = default;

void CTavroBottomBar::AddWidgetToBottomBar(int index, CTavroButton* button)
{
    Core::AddWidget(this, tavro_d_func(), index, button);
}

void CTavroBottomBar::AdjustBottomBar()
{
    Core::Adjust(this, tavro_d_func());
}

QList<CTavroButton*>& CTavroBottomBar::GetBottomBarList()
{
    return tavro_d_func()->buttonList;
}

void CTavroBottomBar::clearButtomToolBars()
{
    Core::Clear(tavro_d_func());
}

int CTavroBottomBar::GetBottombarAreaWidth() const
{
    return tavro_d_func()->areaWidth;
}

int CTavroBottomBar::GetBottombarSplitNumber() const
{
    return tavro_d_func()->splitNumber;
}

void CTavroBottomBar::resizeEvent(QResizeEvent* event)
{
    Core::Resized(this, tavro_d_func());
    // The core handles the new size first, then QWidget gets the event.
    QWidget::resizeEvent(event);
}

void CTavroBottomBar::paintEvent(QPaintEvent*)
{
    // The core draws the whole bar and QWidget's own paintEvent is not called.
    Core::Paint(this, tavro_d_func());
}
