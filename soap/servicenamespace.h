#ifndef SERVICENAMESPACE_H
#define SERVICENAMESPACE_H

namespace TavroSoap {

// XML namespace of the platform's web services: every SOAP request declares
// it (prefixes ns1 and auth) and every reply's response element must be in it.
constexpr const char* ServiceNamespace = "http://www.tavrodiag.example";

} // namespace TavroSoap

#endif
