#ifndef QRXSETTINGMENU_H
#define QRXSETTINGMENU_H

#include "controlpanelinterfacedata.h"
#include "qrxsettingleft.h"

#include <QMap>

class QAction;
class QRXSettingMenuPrivate;

// Left-hand menu of the control panel: one row per action (icon and text),
// the action's ControlPanelInterfaceData naming its category. Category
// buttons across the title strip show one category's rows; a press on a row
// triggers its action 50 ms later. The rows are rendered once per change.
class RXWIDGETS_EXPORT QRXSettingMenu : public QRXSettingLeft
{
    Q_OBJECT

public:
    enum SettingClassifyDisPlayMode { SingleClassify = 0, AllClassify = 1 };
    Q_ENUM(SettingClassifyDisPlayMode)

    explicit QRXSettingMenu(QWidget* parent = nullptr);
    virtual ~QRXSettingMenu();

    // Category id to button text; replaces the buttons of an earlier call.
    void InitSystemCategoryMap(QMap<int, QString>& categories, int current);
    void SetSettingClassifyDisPlayMode(SettingClassifyDisPlayMode mode);
    SettingClassifyDisPlayMode GettingClassifyDisPlayMode() const;
    int GetCurrentSettingClassify() const;
    // Switches through the category's button, from the event loop.
    void SetCurrentSettingClassify(int category);
    // Marks the action pressed and triggers it at once; null is ignored.
    void SetPressAction(QAction* action);
    QAction* GetPressAction() const;
    bool IsDown() const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected Q_SLOTS:
    // The slot of the category buttons: the id is read from the sender's
    // object name.
    void ChangedClassify();

protected:
    QRXSettingMenu(QRXSettingMenuPrivate& dd, QWidget* parent);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void actionEvent(QActionEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXSettingMenu)
    Q_DISABLE_COPY(QRXSettingMenu)
};

#endif
