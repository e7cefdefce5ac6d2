/*
 * Builds image-only QRXButtons from three resource icons each, one for closing a tab and one for
 * adding a page.
 */
#include "rxtabbuttons.h"

#include "qrxbutton.h"
#include "qrxpainterhelper.h"

namespace {

// Created as a child of parent; each state (normal, pressed, disabled) shows its own icon.
QRXButton* ImageButton(QWidget* parent, const QString& normal, const QString& pressed, const QString& disabled)
{
    QRXButton* button = new QRXButton(parent);
    button->SetButtonType(QRXButton::OnlyImage);
    button->SetNormalImage(QIcon(normal));
    button->SetPressedImage(QIcon(pressed));
    button->SetDisabledImage(QIcon(disabled));
    return button;
}

} // namespace

QRXButton* NewCloseTabButton(QWidget* bar, int tabHeight)
{
    QRXButton* button = ImageButton(bar, QStringLiteral(":/images/webbrowser_closetab.png"),
                                    QStringLiteral(":/images/webbrowser_closetab_pressed.png"),
                                    QStringLiteral(":/images/webbrowser_closetab_disabled.png"));
    // Only the close button gets the shared hover and press background.
    button->setUnderMoveAndPressedBackground(QRXPainterHelper::GenerationMoveAndPressedBackgroundColor());
    // The width grows from the button's current width: a button 20 wide in a tab 32 high becomes
    // 30 by 32.
    button->resize(button->width() + 10, tabHeight);
    return button;
}

QRXButton* NewAddTabButton(QWidget* parent)
{
    return ImageButton(parent, QStringLiteral(":/images/webbrowser_addtab_normal.png"),
                       QStringLiteral(":/images/webbrowser_addtab_pressed.png"),
                       QStringLiteral(":/images/webbrowser_addtab_disabled.png"));
}
