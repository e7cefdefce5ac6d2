/*
 * Dotted IPv4 editor built from four octet line edits and three dot labels, all children of the
 * widget. init creates and places them, chains tab order and next-part links from each field to
 * the following one, and forwards every field's text signals as the joined address. GetText and
 * both signals share one join.
 */
#include "qrxipaddredit.h"
#include "qrxipaddredit_p.h"

#include "qrxippartlineedit.h"
#include "qrxutf16units_p.h"

#include <QCoreApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QResizeEvent>

QRXIpAddrEditPrivate::QRXIpAddrEditPrivate()
    : parts{}
    , dots{}
{
}

QRXIpAddrEditPrivate::~QRXIpAddrEditPrivate() = default;

void QRXIpAddrEditPrivate::init()
{
    QRX_Q(QRXIpAddrEdit);
    for (QRXIpPartLineEdit*& part : parts)
        part = new QRXIpPartLineEdit(q);
    for (QLabel*& dot : dots)
        dot = new QLabel(q);

    // A start size of 200 by 30 gives the fields a geometry before the first resize event lays
    // them out again.
    q->setGeometry(0, 0, 200, 30);
    LayoutParts(q->size());

    // Only the first three fields get a next part; the fourth keeps none, so focus never moves on
    // from it.
    for (int i = 0; i < 3; ++i) {
        QWidget::setTabOrder(parts[i], parts[i + 1]);
        parts[i]->SetNextPart(parts[i + 1]);
    }
    for (QRXIpPartLineEdit* part : parts)
        QObject::connect(part, &QRXIpPartLineEdit::textChanged, this, &QRXIpAddrEditPrivate::TextChanged);
    for (QRXIpPartLineEdit* part : parts)
        QObject::connect(part, &QRXIpPartLineEdit::textEdited, this, &QRXIpAddrEditPrivate::TextEdited);
}

void QRXIpAddrEditPrivate::LayoutParts(const QSize& size)
{
    QRX_Q(QRXIpAddrEdit);
    // Each field takes a quarter of the width, rounded down. At 200 wide the fields are 50 wide at
    // x 0, 50, 100 and 150; at 203 the last 3 pixels stay empty.
    const int w = size.width() / 4;
    const int h = size.height();
    int x = 0;
    for (QRXIpPartLineEdit* part : parts) {
        part->setGeometry(x, 0, w, h);
        x += w;
    }
    // Each dot lies over the right end of its field.
    const int d = q->fontMetrics().horizontalAdvance(QLatin1Char('.'));
    for (int i = 0; i < 3; ++i) {
        dots[i]->setText(QStringLiteral("."));
        // If the dot is 3 pixels wide, the first dot covers x 47 to 49, inside the right end of
        // field 0.
        dots[i]->setGeometry(parts[i]->x() + w - d, 1, d, h);
        dots[i]->setAlignment(Qt::AlignCenter);
    }
}

QString QRXIpAddrEditPrivate::JoinedText() const
{
    // An empty field puts nothing between its dots, so four empty fields join to "...".
    return QStringLiteral("%1.%2.%3.%4")
        .arg(parts[0]->text(), parts[1]->text(), parts[2]->text(), parts[3]->text());
}

void QRXIpAddrEditPrivate::TextChanged(const QString&)
{
    emit qrx_q_func()->TextChangedRequest(JoinedText());
}

void QRXIpAddrEditPrivate::TextEdited(const QString&)
{
    emit qrx_q_func()->TextEditedRequest(JoinedText());
}

QRXIpAddrEdit::QRXIpAddrEdit(QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(*new QRXIpAddrEditPrivate)
{
    qrx_d_func()->init();
}

QRXIpAddrEdit::QRXIpAddrEdit(QRXIpAddrEditPrivate& dd, QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXIpAddrEdit::~QRXIpAddrEdit() = default;

void QRXIpAddrEdit::SetText(const QString& text)
{
    QRX_D(QRXIpAddrEdit);
    // The whole text must be the address; a digit is any decimal digit.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(
            QStringLiteral("((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)")),
        QRegularExpression::UseUnicodePropertiesOption);
    // Stays empty when the match fails; value() then gives an empty string for each index, which
    // clears all four fields.
    QStringList octets;
    if (pattern.match(QRXUtf16UnitsForMatching(text)).hasMatch())
        octets = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    for (int i = 0; i < 4; ++i)
        d->parts[i]->setText(octets.value(i));
}

QString QRXIpAddrEdit::GetText() const
{
    return qrx_d_func()->JoinedText();
}

void QRXIpAddrEdit::focusInEvent(QFocusEvent* event)
{
    // Selects the first field's text; the focus itself stays where it is.
    QCoreApplication::sendEvent(qrx_d_func()->parts[0], event);
    QWidget::focusInEvent(event);
}

void QRXIpAddrEdit::resizeEvent(QResizeEvent* event)
{
    qrx_d_func()->LayoutParts(event->size());
    QWidget::resizeEvent(event);
}
