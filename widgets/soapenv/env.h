// The shared SOAP envelope code ("env" code set): the SOAP header record and
// the fault records, generated once without a C++ namespace and compiled
// once, into RXWidgets. Every code set of the process (TavroDiag's and the
// library's) uses this one SOAP_ENV__Header; the gSOAP runtime needs exactly
// one set of header and fault functions and one global namespace table.
//
// The header is declared extern: soapcpp2 emits the record but no
// serializers, which soapenvheader.cpp provides. They write and read the
// header in the form of the code set that makes the call.

#include "soapenvheader.h"

//gsoap SOAP-ENV schema namespace: http://schemas.xmlsoap.org/soap/envelope/
//gsoap SOAP-ENC schema namespace: http://schemas.xmlsoap.org/soap/encoding/

extern struct SOAP_ENV__Header
{
    char *cc;           // the account's CC number (requests)
    char *sign;         // the request signature (requests)
    int *code;          // the library's reply header: result code
    char *message;      // the library's reply header: result text
};
