/*
 * Holds the address box's private state: the icon label and the button it creates, the Base colour
 * saved at init, the last accepted progress and the button style now shown.
 */
#ifndef QRXBROWSEREDIT_P_H
#define QRXBROWSEREDIT_P_H

#include "qrxbrowseredit.h"
#include "qrxexlineedit_p.h"

#include <QColor>

class QLabel;
class QRXButton;

class RXWIDGETS_TEST_EXPORT QRXBrowserEditPrivate : public QRXExLineEditPrivate
{
    Q_OBJECT
    QRX_DECLARE_PUBLIC(QRXBrowserEdit)
public:
    QRXBrowserEditPrivate();
    ~QRXBrowserEditPrivate() override;

    void init();
    void SetButtonImages(QRXBrowserEdit::ButtonStyle style);

    QLabel* iconLabel;
    QRXButton* button;
    QColor defaultBaseColor;
    int progress;
    QRXBrowserEdit::ButtonStyle buttonStyle;

public slots:
    /* This is connected to the button's clicked signal and re-emits it as the public
       ButtonClicked. */
    void LoadUrl();
};

#endif
