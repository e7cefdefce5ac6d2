/*
 * The search box puts an icon label on the left of the inherited line edit and a search button on
 * the right. A button click and the Return key both run the private Search slot. Search reads the
 * field's text at that moment and emits SearchRequest with it.
 */
#include "qrxbrowsersearch.h"
#include "qrxbrowsersearch_p.h"

#include "qrxbutton.h"
#include "qrxlineedit.h"
#include "qrxpainterhelper.h"

#include <QKeyEvent>
#include <QLabel>

QRXBrowserSearchPrivate::QRXBrowserSearchPrivate()
    : iconLabel(nullptr)
    , button(nullptr)
{
}

QRXBrowserSearchPrivate::~QRXBrowserSearchPrivate() = default;

void QRXBrowserSearchPrivate::init()
{
    QRX_Q(QRXBrowserSearch);
    iconLabel = nullptr;
    button = nullptr;
    // The icon starts out null, so the left label stays empty until SetIcon is called.
    icon = QIcon();

    iconLabel = new QLabel(q);
    iconLabel->resize(22, 22);
    iconLabel->setPixmap(icon.pixmap(16, 16));
    q->SetLeftWidget(iconLabel);

    button = new QRXButton(q);
    button->SetButtonType(QRXButton::OnlyImage);
    button->SetNormalImage(QIcon(QStringLiteral(":/images/webbrowser_search_normal.png")));
    button->SetPressedImage(QIcon(QStringLiteral(":/images/webbrowser_search_pressed.png")));
    button->SetDisabledImage(QIcon(QStringLiteral(":/images/webbrowser_search_disabled.png")));
    // The button is widened by 10 px so the image has space around it.
    button->resize(button->width() + 10, button->height());
    button->setUnderMoveAndPressedBackground(QRXPainterHelper::GenerationMoveAndPressedBackgroundColor());
    QObject::connect(button, &QRXButton::clicked, this, &QRXBrowserSearchPrivate::Search);
    q->SetRightWidget(button);
}

void QRXBrowserSearchPrivate::Search()
{
    QRX_Q(QRXBrowserSearch);
    // The keyword is copied into a local variable, so slots that change it through the non-const
    // reference do not change the field.
    QString keyword = lineEdit->text();
    emit q->SearchRequest(keyword);
}

QRXBrowserSearch::QRXBrowserSearch(QWidget* parent)
    : QRXExLineEdit(*new QRXBrowserSearchPrivate, parent)
{
    qrx_d_func()->init();
}

QRXBrowserSearch::~QRXBrowserSearch() = default;

void QRXBrowserSearch::SetIcon(const QIcon& icon)
{
    QRX_D(QRXBrowserSearch);
    // The icon is kept as well as shown, so the private object holds the current one.
    d->icon = icon;
    d->iconLabel->setPixmap(icon.pixmap(16, 16));
}

void QRXBrowserSearch::keyPressEvent(QKeyEvent* event)
{
    // Return starts a search and does not reach the line edit. Other keys go to the base class.
    if (event->key() == Qt::Key_Return) {
        qrx_d_func()->Search();
        return;
    }
    QRXExLineEdit::keyPressEvent(event);
}
