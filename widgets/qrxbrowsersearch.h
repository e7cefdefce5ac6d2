#ifndef QRXBROWSERSEARCH_H
#define QRXBROWSERSEARCH_H

#include "qrxexlineedit.h"

class QRXBrowserSearchPrivate;

// Search box of a browser: an icon at the left and a search button at the
// right; the button or Return asks for a search of the field's text.
class RXWIDGETS_EXPORT QRXBrowserSearch : public QRXExLineEdit
{
    Q_OBJECT
public:
    explicit QRXBrowserSearch(QWidget* parent);
    virtual ~QRXBrowserSearch();

    void SetIcon(const QIcon& icon);

signals:
    // keyword is a copy of the field's text.
    void SearchRequest(QString& keyword);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXBrowserSearch)
    Q_DISABLE_COPY(QRXBrowserSearch)
};

#endif
