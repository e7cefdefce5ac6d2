/*
 * Sets up one gSOAP context per call object. The constructor sets the UTF-8 mode and the
 * time-outs, builds the header from the cc and sign kept in this object, and attaches the
 * canceller. The destructor detaches the canceller before it frees what the context allocated and
 * ends the context.
 */
#include "soapcall.h"

#include "envH.h"
#include "soapcallcancel.h"
#include "soapreplybounds.h"

SoapCall::SoapCall(int timeoutSeconds, const QByteArray& cc, const QByteArray& sign, SoapCallCancel* cancel)
    : m_cc(cc)
    , m_sign(sign)
    , m_cancel(cancel)
{
    soap_init(&m_soap);
    soap_set_mode(&m_soap, SOAP_C_UTFSTRING);
    SoapReplyBounds::setTimeouts(&m_soap, timeoutSeconds, timeoutSeconds, timeoutSeconds);
    // The accept time-out is set here on its own, next to the three that SoapReplyBounds sets.
    m_soap.accept_timeout = timeoutSeconds;
    m_soap.header = soap_new_SOAP_ENV__Header(&m_soap);
    if (m_soap.header) {
        // The texts live in this object, so the header stays valid for the call.
        m_soap.header->cc = m_cc.isNull() ? nullptr : m_cc.data();
        m_soap.header->sign = m_sign.isNull() ? nullptr : m_sign.data();
    }
    if (m_cancel)
        m_cancel->attach(&m_soap);
}

SoapCall::~SoapCall()
{
    // Detaching first puts the original socket hooks back and clears the canceller's hold on the
    // context before it is torn down.
    if (m_cancel)
        m_cancel->detach(&m_soap);
    soap_destroy(&m_soap);
    soap_end(&m_soap);
    soap_done(&m_soap);
}

const char* SoapCall::endpoint(const QByteArray& url)
{
    // The copy keeps the returned pointer valid until the next endpoint() call or the end of this
    // object.
    m_endpoint = url;
    return m_endpoint.constData();
}

bool SoapCall::codeNumber(const QByteArray& code, int* number)
{
    if (code.isEmpty())
        return false;
    // A lone "-" is rejected. "-12" gives -12, and toInt still fails on a value out of int range
    // such as "99999999999".
    const int start = code.at(0) == '-' ? 1 : 0;
    if (start == code.size())
        return false;
    for (int i = start; i < code.size(); ++i)
        if (code.at(i) < '0' || code.at(i) > '9')
            return false;
    bool ok = false;
    const int n = code.toInt(&ok, 10);
    if (ok && number)
        *number = n;
    return ok;
}
