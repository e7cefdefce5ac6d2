#ifndef QRXSEARCHEDIT_H
#define QRXSEARCHEDIT_H

#include "qrxexlineedit.h"

class QRXSearchEditPrivate;

// The library's search field: a framed edit with a magnifier button at the
// right. Return in the field, or a click of the button, asks for a search
// of the current text; what is searched is the owner's business.
class RXWIDGETS_EXPORT QRXSearchEdit : public QRXExLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QString text READ GetText DESIGNABLE true SCRIPTABLE true STORED true)
public:
    explicit QRXSearchEdit(QWidget* parent = nullptr);
    virtual ~QRXSearchEdit();

    QString GetText() const;
    // QWidget's own answer: the button does not widen it.
    QSize sizeHint() const override;

signals:
    void SearchRequest(QString searchText);

protected:
    QRXSearchEdit(QRXSearchEditPrivate& dd, QWidget* parent);

    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXSearchEdit)
    Q_DISABLE_COPY(QRXSearchEdit)
};

#endif
