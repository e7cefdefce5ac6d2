/*
 * Octet field that takes at most three characters, has no frame and centres its text, with a
 * validator that refuses numbers above 255. After each user edit it checks whether the octet can
 * still grow; if it cannot, the focus moves to the next field with its text selected.
 */
#include "qrxippartlineedit.h"

#include <QIntValidator>
#include <QKeyEvent>

namespace {

// Qt 5's QIntValidator lets a three-digit number above the top through as
// Intermediate, so "256" would stay in a field; an octet refuses it.
class OctetValidator : public QIntValidator
{
public:
    explicit OctetValidator(QObject* parent)
        : QIntValidator(0, 255, parent)
    {
    }

    State validate(QString& input, int& pos) const override
    {
        const State state = QIntValidator::validate(input, pos);
        bool number = false;
        // Only input the base calls Intermediate and that parses above top (255) is refused: "256"
        // turns Invalid, while every other input keeps the base state.
        if (state == Intermediate && input.toInt(&number) > top() && number)
            return Invalid;
        return state;
    }
};

} // namespace

QRXIpPartLineEdit::QRXIpPartLineEdit(QWidget* parent)
    : QLineEdit(parent)
    , nextPart(nullptr)
{
    setMaxLength(3);
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    setValidator(new OctetValidator(this));
    connect(this, &QRXIpPartLineEdit::textEdited, this, &QRXIpPartLineEdit::TextEdited);
}

QRXIpPartLineEdit::~QRXIpPartLineEdit() = default;

void QRXIpPartLineEdit::SetNextPart(QRXIpPartLineEdit* part)
{
    nextPart = part;
}

void QRXIpPartLineEdit::FocusNextPart()
{
    if (!nextPart)
        return;
    nextPart->setFocus();
    nextPart->selectAll();
}

void QRXIpPartLineEdit::keyPressEvent(QKeyEvent* event)
{
    // The full stop still reaches QLineEdit, but the validator keeps it out of the text.
    if (event->key() == Qt::Key_Period)
        FocusNextPart();
    QLineEdit::keyPressEvent(event);
}

void QRXIpPartLineEdit::focusInEvent(QFocusEvent* event)
{
    selectAll();
    QLineEdit::focusInEvent(event);
}

void QRXIpPartLineEdit::TextEdited(const QString& text)
{
    QIntValidator validator(0, 255);
    QString copy = text;
    int pos = 0;
    // Empty, one-digit or not fully valid text keeps the focus here.
    if (validator.validate(copy, pos) != QValidator::Acceptable || copy.size() <= 1)
        return;
    // Two digits up to 25 may still take a third.
    if (copy.size() == 2 && copy.toInt() <= 25)
        return;
    // Reached for three digits, or for two above 25: "26" can take no third digit within 255, so
    // the focus moves on.
    FocusNextPart();
}
