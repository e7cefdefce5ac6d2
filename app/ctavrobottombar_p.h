#ifndef CTAVROBOTTOMBAR_P_H
#define CTAVROBOTTOMBAR_P_H

#include "ctavrobottombar.h"
#include "rxbottombarcore.h"

// The fields and the work come from rxbottombarcore.h, shared with the
// library's bar; hidden like the fields base.
class Q_DECL_HIDDEN CTavroBottomBarPrivate : public CTavroBaseObjectPrivate, public RxBottomBarFields<CTavroButton>
{
    TAVRO_DECLARE_PUBLIC(CTavroBottomBar)
public:
    CTavroBottomBarPrivate();
    ~CTavroBottomBarPrivate() override;

    void init();
};

#endif
