#ifndef SOAPTESTCONTEXT_H
#define SOAPTESTCONTEXT_H

#include "soapcall.h"
#include "soapreplyserver.h"
#include "tavrosoap.h"

#include <QByteArray>

// The context every caller of TavroDiag uses (SoapCall): UTF-8 texts, the
// four time-outs, a header record with cc and sign as given (null for an
// unsigned request).
class SoapTestContext
{
public:
    explicit SoapTestContext(int timeout = 5, const char *cc = nullptr, const char *sign = nullptr)
        : m_call(timeout, QByteArray(cc), QByteArray(sign))
    {
    }

    struct soap *soap() { return m_call.context(); }
    struct soap *operator->() { return m_call.context(); }

private:
    SoapCall m_call;
};

// The expected request envelope with the given header and request element.
QByteArray requestEnvelope(const QByteArray &header, const QByteArray &request);
QByteArray signedHeader(const QByteArray &cc, const QByteArray &sign);
QByteArray unsignedHeader();
// The expected HTTP head of a request to the server's path with a body of
// the given length.
QByteArray requestHead(const SoapReplyServer &server, const QByteArray &path, int length);

// Where two texts part, for failure messages of byte-exact comparisons.
QByteArray difference(const QByteArray &actual, const QByteArray &expected);
#define COMPARE_BYTES(actual, expected) \
    QVERIFY2((actual) == (expected), difference((actual), (expected)).constData())

// A reply envelope as the platform writes it: its own prefixes, the body
// element (and an optional header) given whole.
QByteArray replyEnvelope(const QByteArray &body, const QByteArray &header = QByteArray());
// <ns1:<operation>Response xmlns:ns1="<service namespace>"> content </...>
QByteArray responseElement(const QByteArray &operation, const QByteArray &content);
// A recorded reply from tests/soap/replies.
QByteArray recordedReply(const QString &name);

// One call of the stub on the context against the server, which answers
// with the given reply envelope.
template <typename Request, typename Response>
int playReply(SoapReplyServer &server, SoapTestContext &context, const QByteArray &envelope,
              int (*stub)(struct soap *, const char *, const char *, Request *, Response *), Response &response)
{
    server.setSoapReply(envelope);
    Request request;
    const QByteArray endpoint = server.url("/services/test");
    return stub(context.soap(), endpoint.constData(), nullptr, &request, &response);
}

#endif
