/*
 * Private state of the search box: the child icon label, the search button and the icon set last.
 * The Search slot turns a button click into SearchRequest.
 */
#ifndef QRXBROWSERSEARCH_P_H
#define QRXBROWSERSEARCH_P_H

#include "qrxbrowsersearch.h"
#include "qrxexlineedit_p.h"

#include <QIcon>

class QLabel;
class QRXButton;

class RXWIDGETS_TEST_EXPORT QRXBrowserSearchPrivate : public QRXExLineEditPrivate
{
    Q_OBJECT
    QRX_DECLARE_PUBLIC(QRXBrowserSearch)
public:
    QRXBrowserSearchPrivate();
    ~QRXBrowserSearchPrivate() override;

    void init();

    QLabel* iconLabel;
    QRXButton* button;
    QIcon icon;

public slots:
    void Search();
};

#endif
