// The library's login reply as it comes off the socket (HTTP head and
// envelope), through RequestUserLogin. A login succeeds only with a CC and a
// token, and then takes exactly the reply's values; a failed one writes none
// of them.
// What the runtime is handed of each reply holds no id or reference and
// declares each namespace once, on its root (formcheck.h).
#include "logininformation.h"
#include "usercenterfeed.h"
#include "usercenterrequests.h"

using namespace UserCenterFuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    setReplies(Fuzz::bytes(data, size));

    // The reply read on its own, to hold the request's outcome against.
    Context own;
    login::tavro__userLogin rq;
    login::tavro__userLoginResponse rs;
    const int error = login::soap_call___tavro__userLogin(own.get(), "http://127.0.0.1:9/s", nullptr, &rq, &rs);
    const login::tavro__LoginResult* r = rs.return_;
    const bool accepted = signInAccepted(error, r);

    rewindTo(0);
    LoginInformation info; // the store is empty: every field empty
    info.serialNo = QStringLiteral("kept");
    QString text = QStringLiteral("untouched");
    const bool ok = RequestUserLogin(QStringLiteral("demo"), QStringLiteral("pw"), info, text);
    FUZZ_CHECK(feed.calls == 2);
    FUZZ_CHECK(ok == accepted);
    FUZZ_CHECK(info.serialNo == QLatin1String("kept"));
    if (ok) {
        FUZZ_CHECK(text == QLatin1String("untouched"));
        FUZZ_CHECK(info.cc == QString::fromUtf8(r->cc));
        FUZZ_CHECK(info.token == QString::fromUtf8(r->token));
        FUZZ_CHECK(info.serverSystemTime == (r->serverSystemTime ? *r->serverSystemTime : 0));
    } else {
        FUZZ_CHECK(info.cc.isEmpty() && info.token.isEmpty() && info.userName.isEmpty());
        FUZZ_CHECK(info.serverSystemTime == 0);
        FUZZ_CHECK(!text.isEmpty());
    }
    UserCenterFuzz::checkHandedForm();
    return 0;
}
