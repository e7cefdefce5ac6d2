#ifndef USERCENTERFEED_H
#define USERCENTERFEED_H

// Shared by the user-centre client's fuzz targets: the library's calls get
// their replies from the fuzzer's bytes through the runtime's transport
// callbacks (installed by the library's call hook), one part per call, and
// the library's store lives in a scratch install root.

#include "formcheck.h"
#include "fuzzsupport.h"
#include "qrxsettings.h"
#include "soapreplybounds.h"
#include "usercentersoap.h"

#include <QList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>

namespace UserCenterFuzz {

struct Feed
{
    QList<QByteArray> parts; // one reply per call, in call order
    int next = 0;            // the part the next call reads
    QByteArray current;
    int offset = 0;
    int calls = 0;
};
thread_local Feed feed;

inline SOAP_SOCKET fakeOpen(struct soap*, const char*, const char*, int)
{
    return 3; // never read or written: the callbacks below stand in
}
inline int fakeClose(struct soap*, SOAP_SOCKET)
{
    return SOAP_OK;
}
inline int fakeSend(struct soap*, const char*, size_t)
{
    return SOAP_OK;
}
inline size_t fakeRecv(struct soap*, char* buffer, size_t length)
{
    const size_t n = std::min(length, size_t(feed.current.size() - feed.offset));
    std::memcpy(buffer, feed.current.constData() + feed.offset, n);
    feed.offset += int(n);
    return n;
}

// What the runtime of the last call was handed in place of its reply, in
// the form's own places: checked by FormCheck before the next call and at
// the end of each input.
struct Handed
{
    QByteArray form;
    int normalized = 0; // of the form, the part before the reply's own text
};
thread_local Handed handed;

// Each slice the runtime receives is the form's own bytes from where the
// last one ended, but past a content kept as it came that a reader takes as
// a text: the runtime passes over it, and what lay beyond its buffer is
// never handed. Those bytes are taken from the form, so that the check
// reads one document, whose tail begins where the form's does, not two
// slices run together with the tail's start counted too far on.
inline int captureForm(struct soap* soap, const char* data, size_t n)
{
    const SoapReplyBounds::Detail::State* s = SoapReplyBounds::Detail::state(soap);
    if (s && s->handing) {
        const size_t had = size_t(handed.form.size());
        FUZZ_CHECK(s->formAt <= s->form.size() && n <= s->formAt && s->formAt - n >= had);
        FUZZ_CHECK(std::memcmp(data, s->form.data() + (s->formAt - n), n) == 0);
        handed.form.append(s->form.data() + had, int(s->formAt - n - had));
        handed.form.append(data, int(n));
        handed.normalized = int(s->form.size() - s->formTail);
    }
    return SOAP_OK;
}

inline void checkHandedForm()
{
    if (!handed.form.isEmpty()) {
        const std::string why =
            FormCheck::fault(handed.form.constData(), size_t(std::min(handed.form.size(), handed.normalized)));
        if (!why.empty())
            std::fprintf(stderr, "the runtime was handed %s\n", why.c_str());
        FUZZ_CHECK(why.empty());
    }
    handed = Handed();
}

inline void hook(struct soap* soap)
{
    checkHandedForm();
    soap->fpreparerecv = captureForm;
    soap->fopen = fakeOpen;
    soap->fclosesocket = fakeClose;
    soap->fsend = fakeSend;
    soap->frecv = fakeRecv;
    feed.current = feed.next < feed.parts.size() ? feed.parts.at(feed.next) : QByteArray();
    feed.offset = 0;
    ++feed.next;
    ++feed.calls;
}

// The input split at each "#NEXT#" line: the replies of successive calls.
inline void setReplies(const QByteArray& input)
{
    checkHandedForm();
    feed = Feed();
    int from = 0;
    for (;;) {
        const int at = input.indexOf("#NEXT#", from);
        feed.parts << input.mid(from, at < 0 ? -1 : at - from);
        if (at < 0)
            break;
        from = at + 6;
    }
}

// Makes the next call read part i again (for a second read of one reply).
inline void rewindTo(int i)
{
    feed.next = i;
}

// Once per process: application object, scratch store, call hook.
inline void setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Fuzz::app();
    static QTemporaryDir root;
    qputenv("ORBEL_ROOT", root.path().toLocal8Bit());
    UserCenterSoap::setCallHook(hook);
}

inline void storeValue(const QString& key, const QVariant& value)
{
    QRXSettings settings;
    FUZZ_CHECK(settings.OpenSettingFile());
    FUZZ_CHECK(settings.SetCustomValue(key, value));
}

inline QString storedValue(const QString& key)
{
    QRXSettings settings;
    FUZZ_CHECK(settings.OpenSettingFile());
    return settings.GetCustomValue(key).toString();
}

// The rule every sign-in holds a login reply to: accepted only when read
// without error with code "0", a CC and a token.
template <class LoginResult>
bool signInAccepted(int error, const LoginResult* r)
{
    return error == 0 && r && r->code && std::strcmp(r->code, "0") == 0 && r->cc && *r->cc && r->token && *r->token;
}

// A context for a second, independent read of a reply, with the time-outs
// of the library's requests.
class Context
{
public:
    Context()
    {
        soap_init(&m_soap);
        soap_set_mode(&m_soap, SOAP_C_UTFSTRING);
        SoapReplyBounds::setTimeouts(&m_soap, 10, 30, 30);
    }
    ~Context()
    {
        soap_destroy(&m_soap);
        soap_end(&m_soap);
        soap_done(&m_soap);
    }
    struct soap* get() { return &m_soap; }

private:
    struct soap m_soap;
};

} // namespace UserCenterFuzz

#endif
