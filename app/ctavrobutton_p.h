#ifndef CTAVROBUTTON_P_H
#define CTAVROBUTTON_P_H

#include "ctavrobutton.h"
#include "rxbuttoncore.h"

// The fields and the work come from rxbuttoncore.h, shared with the
// library's button; hidden like the fields base.
class Q_DECL_HIDDEN CTavroButtonPrivate : public CTavroBaseObjectPrivate, public RxButtonFields<CTavroButton>
{
    TAVRO_DECLARE_PUBLIC(CTavroButton)
public:
    CTavroButtonPrivate();
    ~CTavroButtonPrivate() override;

    void init();
};

#endif
