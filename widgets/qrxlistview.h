#ifndef QRXLISTVIEW_H
#define QRXLISTVIEW_H

#include "qrxbaseobject.h"

#include <QListView>

class QRXListViewPrivate;

// List view without focus, frame, drag and drop or editing, that ignores
// the wheel and mouse moves. A top-to-bottom list shorter than its viewport
// paints empty rows down to the bottom.
class RXWIDGETS_EXPORT QRXListView : public QListView, public QRXBaseObject
{
    Q_OBJECT
    Q_PROPERTY(UseType useType READ GetUseType WRITE SetUseType)

public:
    enum UseType { UseForGeneral = 0, UseForSetting = 1 };
    Q_ENUM(UseType)

    explicit QRXListView(QWidget* parent = nullptr);
    virtual ~QRXListView();

    UseType GetUseType() const;
    // Settings pages show no scroll bars.
    void SetUseType(UseType type);

    // Height the style gives one item, plus 30.
    int GetItemViewHeight() const;
    // Height the style gives a header section, plus 10.
    int GetHeaderSectionHeight() const;

    QSize sizeHint() const override;

protected:
    QRXListView(QRXListViewPrivate& dd, QWidget* parent);

    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXListView)
    Q_DISABLE_COPY(QRXListView)
};

#endif
