/*
 * Search field built on the framed edit. init() drops any left widget and puts an image button on
 * the right. A button click reaches the private Search() slot, and Return in the field reaches
 * keyPressEvent; both emit SearchRequest with the inner edit's current text.
 */
#include "qrxsearchedit.h"
#include "qrxsearchedit_p.h"

#include "qrxbutton.h"
#include "qrxlineedit.h"
#include "qrxpainterhelper.h"

#include <QKeyEvent>

QRXSearchEditPrivate::QRXSearchEditPrivate()
    : button(nullptr)
{
}

QRXSearchEditPrivate::~QRXSearchEditPrivate() = default;

void QRXSearchEditPrivate::init()
{
    QRX_Q(QRXSearchEdit);
    q->SetLeftWidget(nullptr);

    button = new QRXButton(q);
    button->SetButtonType(QRXButton::OnlyImage);
    button->SetNormalImage(QIcon(QStringLiteral(":/images/edit_search.png")));
    button->SetPressedImage(QIcon(QStringLiteral(":/images/edit_search.png")));
    // No such image: a disabled field shows an empty button.
    button->SetDisabledImage(QIcon(QStringLiteral(":/images/edit_search_disabled.png")));
    button->resize(button->width() + 10, button->height());
    button->setUnderMoveAndPressedBackground(QRXPainterHelper::GenerationMoveAndPressedBackgroundColor());
    QObject::connect(button, &QRXButton::clicked, this, &QRXSearchEditPrivate::Search);
    q->SetRightWidget(button);
}

void QRXSearchEditPrivate::Search()
{
    QRX_Q(QRXSearchEdit);
    emit q->SearchRequest(q->GetText());
}

QRXSearchEdit::QRXSearchEdit(QWidget* parent)
    : QRXExLineEdit(*new QRXSearchEditPrivate, parent)
{
    qrx_d_func()->init();
}

QRXSearchEdit::QRXSearchEdit(QRXSearchEditPrivate& dd, QWidget* parent)
    : QRXExLineEdit(dd, parent)
{
    qrx_d_func()->init();
}

QRXSearchEdit::~QRXSearchEdit() = default;

QString QRXSearchEdit::GetText() const
{
    // lineEdit is the inner edit held by QRXExLineEditPrivate, so the text is read live and never
    // cached here.
    return qrx_d_func()->lineEdit->text();
}

QSize QRXSearchEdit::sizeHint() const
{
    return QWidget::sizeHint();
}

void QRXSearchEdit::keyPressEvent(QKeyEvent* event)
{
    // Only the main Return key searches and is consumed; keypad Enter (Qt::Key_Enter) and all
    // other keys go on to the base edit.
    if (event->key() == Qt::Key_Return) {
        emit SearchRequest(GetText());
        return;
    }
    QRXExLineEdit::keyPressEvent(event);
}

void QRXSearchEdit::resizeEvent(QResizeEvent* event)
{
    QRXExLineEdit::resizeEvent(event);
}
