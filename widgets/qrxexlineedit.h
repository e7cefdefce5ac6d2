#ifndef QRXEXLINEEDIT_H
#define QRXEXLINEEDIT_H

#include "qrxbaseobject.h"

#include <QWidget>

class QLineEdit;
class QStyleOptionFrame;
class QRXExLineEditPrivate;

// A framed line edit with room for a widget against each inner edge. The
// frame paints the panel and passes keys, shortcuts and input-method
// traffic to the inner edit, which fills the space between the two side
// widgets.
class RXWIDGETS_EXPORT QRXExLineEdit : public QWidget, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXExLineEdit(QWidget* parent = nullptr);
    virtual ~QRXExLineEdit();

    QLineEdit* GetLineEdit() const;
    // The side widgets are only remembered: the caller passes a child of
    // the frame and keeps it alive while it is set. They take their place
    // at the next layout.
    void SetLeftWidget(QWidget* widget);
    QWidget* GetLeftWidget() const;
    void SetRightWidget(QWidget* widget);
    QWidget* GetRightWidget() const;

    QSize sizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    QRXExLineEdit(QRXExLineEditPrivate& dd, QWidget* parent);

    // Places the side widgets and the inner edit in the contents rectangle.
    void updateGeometries();
    void initStyleOption(QStyleOptionFrame* option) const;

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXExLineEdit)
    Q_DISABLE_COPY(QRXExLineEdit)
};

#endif
