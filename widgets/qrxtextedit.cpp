#include "qrxtextedit.h"
#include "qrxtextedit_p.h"

#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>

QRXTextEditPrivate::QRXTextEditPrivate() = default;

QRXTextEditPrivate::~QRXTextEditPrivate() = default;

void QRXTextEditPrivate::init()
{
    QRX_Q(QRXTextEdit);
    q->viewport()->installEventFilter(this);
}

// A release of a mouse button inside the text opens the on-screen input
// panel where the platform has one; the release itself goes on as usual.
bool QRXTextEditPrivate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    QRX_Q(QRXTextEdit);
    if (q->testAttribute(Qt::WA_InputMethodEnabled))
        QGuiApplication::inputMethod()->show();
    return false;
}

QRXTextEdit::QRXTextEdit(QWidget* parent)
    : QTextEdit(parent)
    , QRXBaseObject(*new QRXTextEditPrivate)
{
    qrx_d_func()->init();
}

QRXTextEdit::QRXTextEdit(QRXTextEditPrivate& dd, QWidget* parent)
    : QTextEdit(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXTextEdit::~QRXTextEdit() = default;
