#ifndef QRXSETTINGMENU_P_H
#define QRXSETTINGMENU_P_H

#include "qrxsettingleft_p.h"
#include "qrxsettingmenu.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QRect>
#include <QSize>

class QRXToolBox;

class RXWIDGETS_TEST_EXPORT QRXSettingMenuPrivate : public QRXSettingLeftPrivate
{
    Q_OBJECT
    QRX_DECLARE_PUBLIC(QRXSettingMenu)
public:
    QRXSettingMenuPrivate();
    ~QRXSettingMenuPrivate() override;

    void init();
    void UpdateMenuSize();
    void RenderItems();
    void InitClassifyButtons();
    // Whether the action has a row under the current category. An action
    // without a record belongs to no category.
    bool IsShown(const QAction* action) const;

    QSize menuSize;
    QImage itemsImage;
    QImage splitImage;
    QMap<int, QString> classifyMap;
    QMap<int, QRect> itemRects;
    bool down;
    int classifyTitleHeight;
    int itemHeight;
    int iconWidth;
    int iconTextSpace;
    QRXSettingMenu::SettingClassifyDisPlayMode displayMode;
    int currentClassify;
    QRXToolBox* toolBox;
    QAction* pressAction;
    // One entry per press still waiting for its 50 ms, in press order.
    QList<QPointer<QAction>> pendingActions;

private Q_SLOTS:
    void DelayAction();
};

#endif
