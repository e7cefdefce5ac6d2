#ifndef ENVEXPORTS_H
#define ENVEXPORTS_H

// Force-included into the shared envelope code, which is compiled with hidden
// symbols: what the gSOAP runtime calls back (libgsoap++ leaves exactly these
// undefined) is declared here, ahead of the runtime's and the generated
// declarations, with default visibility. The namespace table, the last of
// them, is defined so in soapenvheader.cpp.
#define RX_SOAP_CALLBACK __attribute__((visibility("default")))

struct soap;

RX_SOAP_CALLBACK const char** soap_faultcode(struct soap*);
RX_SOAP_CALLBACK const char** soap_faultsubcode(struct soap*);
RX_SOAP_CALLBACK const char** soap_faultstring(struct soap*);
RX_SOAP_CALLBACK const char** soap_faultdetail(struct soap*);
RX_SOAP_CALLBACK const char* soap_fault_subcode(struct soap*);
RX_SOAP_CALLBACK const char* soap_fault_string(struct soap*);
RX_SOAP_CALLBACK const char* soap_fault_detail(struct soap*);
RX_SOAP_CALLBACK void soap_serializefault(struct soap*);
RX_SOAP_CALLBACK void soap_serializeheader(struct soap*);
RX_SOAP_CALLBACK int soap_getheader(struct soap*);
RX_SOAP_CALLBACK int soap_putheader(struct soap*);
RX_SOAP_CALLBACK int soap_getfault(struct soap*);
RX_SOAP_CALLBACK int soap_putfault(struct soap*);

extern "C" {
RX_SOAP_CALLBACK void soap_markelement(struct soap*, const void*, int);
RX_SOAP_CALLBACK void* soap_getelement(struct soap*, const char*, int*);
RX_SOAP_CALLBACK int soap_putelement(struct soap*, const void*, const char*, int, int);
RX_SOAP_CALLBACK void* soap_dupelement(struct soap*, const void*, int);
RX_SOAP_CALLBACK void soap_delelement(const void*, int);
}

#endif
