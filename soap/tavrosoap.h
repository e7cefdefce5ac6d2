#ifndef TAVROSOAP_H
#define TAVROSOAP_H

// TavroDiag's web-service messages: the message classes, their serializers
// and the call stubs soap_call___ns1__<operation>, in the C++ namespace
// tavrows. Include this header rather than the generated ones: the shared
// header record (envH.h) must be seen before a code set's headers.

#include "envH.h"
#include "tavrowsH.h"

namespace tavrows {

// TavroDiag's namespace table; every call stub sets it on its context.
extern const struct Namespace tavrodiag_namespaces[];

// Seam for the fuzz targets: when set, every call stub hands its context to
// the hook once it is set up and before it connects, so that the hook can
// put its own transport callbacks in place of the socket. Null (the
// default): none.
using CallHook = void (*)(struct soap *soap);
void setCallHook(CallHook hook);

} // namespace tavrows

#endif
