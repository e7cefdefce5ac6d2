/*
 * Zeroes every byte of the record with memset, including padding and the unused bytes of its
 * texts.
 */
#include "websoft.h"

#include <cstring>

WebSoft::WebSoft()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}
