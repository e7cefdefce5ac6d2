#ifndef CTAVROPAINTERHELPER_H
#define CTAVROPAINTERHELPER_H

#include "qrxpainterhelper.h"

// TavroDiag's button and bottom bar draw with exactly the library's painting
// rules (colours, gradients, border geometry); one implementation serves both.
class CTavroPainterHelper : public QRXPainterHelper
{
};

#endif
