#ifndef QRXPAGER_H
#define QRXPAGER_H

#include "qrxbaseobject.h"

#include <QWidget>

class QRXPagerPrivate;

// Page switcher: a left arrow, the page text and a right arrow. The text is
// "current / total" while the page count is known, else the page alone.
// Arrows move the page by one and ask the owner to load it.
class RXWIDGETS_EXPORT QRXPager : public QWidget, public QRXBaseObject
{
    Q_OBJECT
    Q_PROPERTY(int currentPage READ GetCurrentPage WRITE SetCurrentPage)
    Q_PROPERTY(int totalPages READ GetTotalPages WRITE SetTotalPages)

public:
    explicit QRXPager(QWidget* parent = nullptr);
    virtual ~QRXPager();

    // page counts from 0.
    void SetCurrentPage(const int& page);
    int GetCurrentPage() const;
    void SetTotalPages(const int& count);
    int GetTotalPages() const;
    // false: the page count is unknown and the next arrow is the owner's.
    void SetNeedCalculateTotalPages(bool need);
    bool IsNeedCalculateTotalPages() const;
    void SetPreviousButtonEnabled(bool enabled);
    void SetNextButtonEnabled(bool enabled);

    QSize sizeHint() const override;

signals:
    void PreviousRequest(int currentPage = 0, int totalPages = 0);
    void NextRequest(int currentPage = 0, int totalPages = 0);

protected:
    QRXPager(QRXPagerPrivate& dd, QWidget* parent);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXPager)
    Q_DISABLE_COPY(QRXPager)
};

#endif
