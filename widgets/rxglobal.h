#ifndef RXGLOBAL_H
#define RXGLOBAL_H

#include "rxexport.h"

#endif
