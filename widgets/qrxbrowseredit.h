#ifndef QRXBROWSEREDIT_H
#define QRXBROWSEREDIT_H

#include "qrxexlineedit.h"

#include <QLinearGradient>

class QUrl;
class QRXBrowserEditPrivate;

// Address box of a browser: the page icon at the left, a refresh or stop
// button at the right and, while the box has no focus, the load progress
// painted over the field.
class RXWIDGETS_EXPORT QRXBrowserEdit : public QRXExLineEdit
{
    Q_OBJECT
public:
    enum ButtonStyle { Refresh = 0, Stop = 1 };

    explicit QRXBrowserEdit(QWidget* parent);
    virtual ~QRXBrowserEdit();

    // Refresh or stop images on the button.
    void ToggleButton(ButtonStyle style);
    // Load progress in percent; values outside 1..100 are ignored. Shown at
    // the next paint.
    void UpdateProgress(int progress);
    void SetUrl(const QUrl& url);
    void SetUrl(const QString& url);
    void SetIcon(const QIcon& icon);
    QLinearGradient GenerateGradient(const QColor& color) const;

signals:
    // The button was clicked or Return pressed.
    void ButtonClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXBrowserEdit)
    Q_DISABLE_COPY(QRXBrowserEdit)
};

#endif
