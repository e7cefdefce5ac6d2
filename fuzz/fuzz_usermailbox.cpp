// The library's message-service replies through its two requests, the
// first byte choosing: the vendor request (false only for an expired login;
// it stores exactly the reply's vendor) or the detector's message count (0
// with the reply's count, 1 expired, -1 otherwise with the count untouched).
// A reply with a header never yields a result.
// What the runtime is handed of each reply holds no id or reference and
// declares each namespace once, on its root (formcheck.h).
#include "qrxnewsemaildetectthread_p.h"
#include "usercenterfeed.h"
#include "usercenterrequests.h"

using namespace UserCenterFuzz;

namespace {

bool expiredHeader(struct soap* soap)
{
    return soap->header && soap->header->code && *soap->header->code == -1;
}

void vender()
{
    Context own;
    mailbox::tavro__getVender rq;
    mailbox::tavro__getVenderResponse rs;
    const int error = mailbox::soap_call___tavro__getVender(own.get(), "http://127.0.0.1:9/s", nullptr, &rq, &rs);
    const bool expired = error == 0 && expiredHeader(own.get());
    if (error == 0 && own.get()->header)
        FUZZ_CHECK(!rs.return_);
    const mailbox::tavro__VenderDTOResult* r = error == 0 && !expired ? rs.return_ : nullptr;
    const mailbox::tavro__VenderDTO* v = r && r->code == 0 ? r->VenderDTO : nullptr;

    storeValue(QStringLiteral("OrbelVenderId"), QString());
    storeValue(QStringLiteral("OrbelVenderName"), QStringLiteral("none"));
    rewindTo(0);
    const bool ok = RequestVenderInformation(QStringLiteral("986590000101"));
    FUZZ_CHECK(ok == !expired);
    const QString id = storedValue(QStringLiteral("OrbelVenderId"));
    const QString name = storedValue(QStringLiteral("OrbelVenderName"));
    if (v) {
        FUZZ_CHECK(id == QString::number(v->venderId ? *v->venderId : 0));
        FUZZ_CHECK(name == (v->venderName ? QString::fromUtf8(v->venderName) : QString()));
    } else {
        FUZZ_CHECK(id.isEmpty() && name == QLatin1String("none"));
    }
}

void messageCount()
{
    Context own;
    mailbox::tavro__queryNewMessageCount rq;
    mailbox::tavro__queryNewMessageCountResponse rs;
    const int error =
        mailbox::soap_call___tavro__queryNewMessageCount(own.get(), "http://127.0.0.1:9/s", nullptr, &rq, &rs);
    if (error == 0 && own.get()->header)
        FUZZ_CHECK(!rs.return_);
    const bool expired = error == 0 && expiredHeader(own.get());
    const bool answered = error == 0 && !expired && rs.return_ && rs.return_->code == 0;

    rewindTo(0);
    int count = -7;
    const int r = RequestNewMessageCount(QStringLiteral("http://127.0.0.1:9/services/messageService"), count);
    FUZZ_CHECK(r == (expired ? 1 : answered ? 0 : -1));
    FUZZ_CHECK(count == (answered ? rs.return_->newMessageCount : -7));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    setup();
    storeValue(QStringLiteral("OrbelUserCC"), QStringLiteral("100200300"));
    storeValue(QStringLiteral("OrbelUserToken"), QStringLiteral("0123456789abcdef0123456789abcdef"));
    setReplies(Fuzz::bytes(data + 1, size - 1));
    if (data[0] % 2)
        messageCount();
    else
        vender();
    FUZZ_CHECK(feed.calls == 2);
    UserCenterFuzz::checkHandedForm();
    return 0;
}
