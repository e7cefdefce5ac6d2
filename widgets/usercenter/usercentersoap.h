#ifndef USERCENTERSOAP_H
#define USERCENTERSOAP_H

// The library's web-service messages of its login, product and message
// services, in the C++ namespaces login, product and mailbox, with their call
// stubs soap_call___tavro__<operation>. Include this header rather than the
// generated ones: the process's one header record (envH.h) must be seen
// before a code set's headers.

#include "rxexport.h"

#include "envH.h"
#include "loginH.h"
#include "mailboxH.h"
#include "productH.h"

namespace UserCenterSoap {

// XML namespace of the platform's services, bound to the prefix "tavro".
// TavroDiag's messages use the same value.
constexpr const char *ServiceNamespace = "http://www.tavrodiag.example";

// The one namespace table of the library's calls; every stub sets it.
extern const struct Namespace namespaces[];

// Seam for the fuzz targets: when set, every call of the library hands its
// context to the hook before it connects, so that the hook can put its own
// transport callbacks in place of the socket. Null (the default): none.
using CallHook = void (*)(struct soap *soap);
RXWIDGETS_TEST_EXPORT void setCallHook(CallHook hook);

} // namespace UserCenterSoap

namespace login {
SOAP_FMAC5 int SOAP_FMAC6 soap_call___tavro__userLogin(struct soap *soap, const char *endpoint, const char *action,
                                                      tavro__userLogin *request, tavro__userLoginResponse *response);
}

namespace product {
SOAP_FMAC5 int SOAP_FMAC6 soap_call___tavro__getRegisteredProductsForJox(
    struct soap *soap, const char *endpoint, const char *action, tavro__getRegisteredProductsForJox *request,
    tavro__getRegisteredProductsForJoxResponse *response);
}

namespace mailbox {
SOAP_FMAC5 int SOAP_FMAC6 soap_call___tavro__getVender(struct soap *soap, const char *endpoint, const char *action,
                                                      tavro__getVender *request, tavro__getVenderResponse *response);
SOAP_FMAC5 int SOAP_FMAC6 soap_call___tavro__queryNewMessageCount(struct soap *soap, const char *endpoint,
                                                                 const char *action,
                                                                 tavro__queryNewMessageCount *request,
                                                                 tavro__queryNewMessageCountResponse *response);
}

#endif
