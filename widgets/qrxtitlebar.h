#ifndef QRXTITLEBAR_H
#define QRXTITLEBAR_H

#include "qrxbaseobject.h"

#include <QIcon>
#include <QWidget>

class QRXTitleBarPrivate;

// The strip at the top of a module window: a title icon and a title text on
// a tiled background, with a split line along the bottom edge.
class RXWIDGETS_EXPORT QRXTitleBar : public QWidget, public QRXBaseObject
{
    Q_OBJECT
    Q_PROPERTY(QIcon titleIcon READ GetTitleIcon WRITE SetTitleIcon)
    Q_PROPERTY(QString text READ GetText WRITE SetText)
    Q_PROPERTY(int imageTextSpace READ GetImageTextSpace WRITE SetImageTextSpace)
public:
    explicit QRXTitleBar(QWidget* parent);
    virtual ~QRXTitleBar();

    void SetTitleIcon(const QIcon& icon);
    QIcon GetTitleIcon() const;
    void SetText(const QString& text);
    QString GetText() const;
    void SetImageTextSpace(const int& space);
    int GetImageTextSpace() const;

protected:
    QRXTitleBar(QRXTitleBarPrivate& dd, QWidget* parent);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXTitleBar)
    Q_DISABLE_COPY(QRXTitleBar)
};

#endif
