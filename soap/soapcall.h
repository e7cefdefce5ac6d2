#ifndef SOAPCALL_H
#define SOAPCALL_H

#include <QByteArray>

#include <stdsoap2.h>

class SoapCallCancel;

// The one way TavroDiag sets up a web-service call: a context of its own
// with UTF-8 texts, the connect, send, receive and accept time-outs (each
// bounds one wait; SoapReplyBounds bounds a reply that keeps coming), a header
// record carrying cc and sign (a null text leaves the field out), the
// endpoint kept alive for the call, and, when given, a canceller another
// thread can end the call with. Everything the reply created, the header
// among it, goes with the object.
//
//     SoapCall call(60, cc, sign);
//     int error = tavrows::soap_call___ns1__x(call.context(), call.endpoint(url), nullptr, &req, &resp);
class SoapCall
{
public:
    explicit SoapCall(int timeoutSeconds, const QByteArray& cc = QByteArray(), const QByteArray& sign = QByteArray(),
                      SoapCallCancel* cancel = nullptr);
    ~SoapCall();

    struct soap* context() { return &m_soap; }
    // Keeps the endpoint for the call and hands the stub its text.
    const char* endpoint(const QByteArray& url);

    // A result code as a number: only decimal digits with an optional minus
    // sign count; anything else (empty, "0x1", " 0") is no number.
    static bool codeNumber(const QByteArray& code, int* number);

private:
    struct soap m_soap;
    QByteArray m_cc;
    QByteArray m_sign;
    QByteArray m_endpoint;
    SoapCallCancel* m_cancel;

    SoapCall(const SoapCall&) = delete;
    SoapCall& operator=(const SoapCall&) = delete;
};

#endif
