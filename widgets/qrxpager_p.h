/*
 * Declares the pager's private state: the page numbers, the two arrow buttons, the text inset and
 * the counted-mode flag, plus the slots the arrows call.
 */
#ifndef QRXPAGER_P_H
#define QRXPAGER_P_H

#include "qrxpager.h"

class QRXButton;

class RXWIDGETS_TEST_EXPORT QRXPagerPrivate : public QRXBaseObjectPrivate
{
    Q_OBJECT
    QRX_DECLARE_PUBLIC(QRXPager)
public:
    QRXPagerPrivate();
    ~QRXPagerPrivate() override;

    void init();
    // "1 / 5", or "1" while the page count is unknown.
    QString PageText() const;

    int totalPages;
    int currentPage;
    QRXButton* previousButton;
    QRXButton* nextButton;
    int startPointx;
    bool needCalculateTotalPages;

private slots:
    void Previous();
    void Next();
};

#endif
