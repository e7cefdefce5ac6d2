#ifndef QRXSETTINGCONTENT_H
#define QRXSETTINGCONTENT_H

#include "qrxbaseobject.h"

#include <QWidget>

class QRXSettingContentPrivate;

// Content panel on the right of a settings page: the settings frame over
// the panel colour, with a title centred in the strip.
class RXWIDGETS_EXPORT QRXSettingContent : public QWidget, public QRXBaseObject
{
    Q_OBJECT

public:
    explicit QRXSettingContent(QWidget* parent = nullptr);
    virtual ~QRXSettingContent();

    void SetTitle(const QString& title);
    const QString GetTitle() const;
    int GetTitleHeight() const;

protected:
    QRXSettingContent(QRXSettingContentPrivate& dd, QWidget* parent);

    // The area inside the side lines, from the present size.
    QRect GetSettingLeftContentSize() const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXSettingContent)
    Q_DISABLE_COPY(QRXSettingContent)
};

#endif
