#ifndef CTAVROBOTTOMBAR_P_H
#define CTAVROBOTTOMBAR_P_H

#include "ctavrobottombar.h"

#include <QImage>

class CTavroBottomBarPrivate : public CTavroBaseObjectPrivate
{
    TAVRO_DECLARE_PUBLIC(CTavroBottomBar)
public:
    CTavroBottomBarPrivate();
    ~CTavroBottomBarPrivate() override;

    void init();
    void ResetSlots();
    void RebuildBackground();
    // Width of one slot; no slots give 0.
    int SlotWidth(int barWidth) const;

    QList<CTavroButton*> buttonList;
    QImage background;
    int splitNumber;
    int areaWidth;
};

#endif
