// TavroDiag's SOAP replies as they come off the socket (HTTP head and
// envelope), fed to the calls through the stubs' call hook, one response
// kind chosen by the first byte. Every call ends with a result; a successful
// list holds no nil entry. The login, mobile-application, sign-up, binding,
// profile and location calls are held against an independent read of the
// same reply by the bare stub: their outcome takes exactly the reply's
// values, and a failed reply gives none. What a reply makes (the runtime's
// objects and values, the records and texts the calls copy out) stays
// within the budget of its size; a call past it ends as out of memory.
// What the runtime is handed of each reply holds no id or reference and
// declares each namespace once, on its root (formcheck.h).
#include "accountservice.h"
#include "fixedtext.h"
#include "signupservice.h"
#include "soapcall.h"
#include "soapreplybudget.h"
#include "softquery.h"
#include "tavrosoap.h"
#include "usercenterfeed.h"

#include <type_traits>

using namespace tavrows;
using UserCenterFuzz::feed;

namespace {

const QString Site = QStringLiteral("http://127.0.0.1");
const QByteArray CC = "100200300";
const QByteArray Token = "5f0c3d1e9a7b4c2d8e6f1a3b5c7d9e0f";

// What a reply of this many bytes may make (the count of bytes received
// may take one buffer of the runtime twice).
ULONG64 budgetOf(size_t replyBytes)
{
    return SoapReplyBudget::Factor * ULONG64(replyBytes + SOAP_BUFLEN) + SoapReplyBudget::BaseBytes;
}
thread_local size_t replyBytes = 0;

// The runtime's part of what the reply made, on a context that read it.
void withinBudget(struct soap* soap)
{
    FUZZ_CHECK(SoapReplyBudget::spent(soap) <= SoapReplyBudget::allowance(soap));
    FUZZ_CHECK(SoapReplyBudget::allowance(soap) <= budgetOf(replyBytes));
}

template <class T>
void noNil(T** items, int count)
{
    FUZZ_CHECK(count >= 0);
    FUZZ_CHECK(count == 0 || items);
    for (int i = 0; i < count; ++i)
        FUZZ_CHECK(items[i] != nullptr);
}

QByteArray text(const char* t)
{
    return t ? QByteArray(t) : QByteArray();
}

bool continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// A record's fixed text holds the reply's text (which ends at its first NUL)
// whole when it fits; otherwise the longest start of it that fits in N-1
// bytes and splits no UTF-8 character: the cut falls at the very start or
// before a byte that begins a character, and every later cut that would fit
// falls inside one.
template <std::size_t N>
void holds(const char (&field)[N], const char* reply)
{
    const QByteArray kept = FixedText::bytes(field, N);
    const QByteArray whole = text(reply);
    if (whole.size() < int(N)) {
        FUZZ_CHECK(kept == whole);
        return;
    }
    FUZZ_CHECK(kept.size() < int(N) && whole.startsWith(kept));
    FUZZ_CHECK(kept.isEmpty() || !continuation(whole.at(kept.size())));
    for (int longer = kept.size() + 1; longer < int(N); ++longer)
        FUZZ_CHECK(continuation(whole.at(longer)));
}

// The stub's own read of the reply, on a context set up here rather than by
// the call set-up the services share, that outlives the comparison; the feed
// is then rewound for the call under test.
struct Own
{
    UserCenterFuzz::Context context;
    template <class Request, class Response>
    int read(int (*stub)(struct soap*, const char*, const char*, Request*, Response*), Response* response)
    {
        Request request;
        const int error = stub(context.get(), "http://127.0.0.1:9/s", nullptr, &request, response);
        UserCenterFuzz::rewindTo(0);
        return error;
    }
};

template <class Result>
void sameReply(const SignUpService::Reply& out, int error, const Result* r)
{
    FUZZ_CHECK(out.error == error);
    FUZZ_CHECK(out.hasResult == (error == 0 && r));
    FUZZ_CHECK(out.code == (out.hasResult ? text(r->code) : QByteArray()));
    FUZZ_CHECK(out.message == (out.hasResult ? text(r->message) : QByteArray()));
}

// A reply's places, item by item; none from a failed reply.
template <class Entry>
void samePlaces(const SignUpService::Places& out, Entry* const* list, int size, char* Entry::*code,
                char* Entry::*name)
{
    FUZZ_CHECK(out.items.size() == (out.hasResult ? size : 0));
    for (int i = 0; i < out.items.size(); ++i) {
        holds(out.items.at(i).code, list[i]->*code);
        holds(out.items.at(i).name, list[i]->*name);
    }
}

template <class T, class S>
bool sameNumber(const std::optional<T>& kept, const S* reply)
{
    return reply ? kept && *kept == T(*reply) : !kept;
}

bool sameText(const std::optional<QByteArray>& kept, const char* reply)
{
    return reply ? kept && *kept == QByteArray(reply) : !kept;
}

void signIn()
{
    Own own;
    ns1__userLoginResponse rs;
    const int error = own.read(soap_call___ns1__userLogin, &rs);
    const ns1__LoginResult* r = error == 0 ? rs.return_ : nullptr;
    const AccountService::Login out = AccountService::userLogin(QStringLiteral("demo"), QStringLiteral("pw"), Site,
                                                                80, 5);
    const bool signedIn = UserCenterFuzz::signInAccepted(error, r);
    FUZZ_CHECK((out.result == 0) == signedIn);
    FUZZ_CHECK(out.hasCode == (r && r->code));
    FUZZ_CHECK(out.code == (out.hasCode ? QByteArray(r->code) : QByteArray()));
    if (error != 0)
        FUZZ_CHECK(out.result == error);
    if (signedIn)
        FUZZ_CHECK(out.cc == QByteArray(r->cc) && out.token == QByteArray(r->token));
    else
        FUZZ_CHECK(out.cc.isEmpty() && out.token.isEmpty());
}

void mobileApp()
{
    Own own;
    ns1__getMobileAppSoftMaxVersionResponse rs;
    const int error = own.read(soap_call___ns1__getMobileAppSoftMaxVersion, &rs);
    const ns1__SoftMaxVersionResult* r = error == 0 ? rs.return_ : nullptr;
    SoftQuery query(CC, Token, "986590000101", Site, 80, 1002);
    const SoftQuery::Result out = query.mobileApp(QStringLiteral("Mobile"));
    FUZZ_CHECK(out.error == error);
    FUZZ_CHECK(out.hasReturn == (r != nullptr));
    FUZZ_CHECK(out.code == (r ? text(r->code) : QByteArray()));
    FUZZ_CHECK(out.message == (r ? text(r->message) : QByteArray()));
    FUZZ_CHECK(out.hasList == (r && r->SoftMaxVersion));
    const bool entry = out.succeeded() && r->SoftMaxVersion && r->SoftMaxVersion->versionDetailId;
    FUZZ_CHECK(out.items.size() == (entry ? 1 : 0));
    if (entry) {
        const WebSoft& w = out.items.first();
        FUZZ_CHECK(w.versionDetailId == *r->SoftMaxVersion->versionDetailId);
        FUZZ_CHECK(FixedText::text(w.softName) == QLatin1String("Mobile"));
        holds(w.versionNo, r->SoftMaxVersion->versionNo);
        holds(w.softDescription, r->SoftMaxVersion->softDescription);
        FUZZ_CHECK(w.type == 2);
    }
}

void signUp()
{
    Own own;
    ns1__registePermitResponse rs;
    const int error = own.read(soap_call___ns1__registePermit, &rs);
    const SignUpService::Permit out = SignUpService::registePermit(Site, 80, "demo", "pw", "a@b.example", "", "", 5);
    sameReply(out, error, rs.return_);
    FUZZ_CHECK(out.cc == (out.hasResult ? text(rs.return_->cc) : QByteArray()));
}

void binding()
{
    Own own;
    ns1__sendBindingEailResponse rs;
    const int error = own.read(soap_call___ns1__sendBindingEail, &rs);
    sameReply(SignUpService::sendBindingEail(Site, 80, CC, Token, "pw", "a@b.example", 5), error, rs.return_);
}

void profile()
{
    Own own;
    ns1__getUserFullResponse rs;
    const int error = own.read(soap_call___ns1__getUserFull, &rs);
    const SignUpService::Profile out = SignUpService::getUserFull(Site, 80, CC, Token, 5);
    sameReply(out, error, rs.return_);
    const UserProfile& p = out.profile;
    if (!out.hasResult) {
        // Nothing of a failed reply: every field absent.
        FUZZ_CHECK(p.signText().isEmpty() && !p.sex && !p.userId && !p.userTypeId && !p.birthdays);
        return;
    }
    const ns1__GetUserFullResult* r = rs.return_;
    FUZZ_CHECK(sameText(p.address, r->address) && sameText(p.city, r->city));
    FUZZ_CHECK(sameText(p.companyName, r->companyName) && sameText(p.continent, r->continent));
    FUZZ_CHECK(sameText(p.country, r->country) && sameText(p.email, r->email));
    FUZZ_CHECK(sameText(p.familyPhone, r->familyPhone) && sameText(p.firstName, r->firstName));
    FUZZ_CHECK(sameText(p.lastName, r->lastName) && sameText(p.latitude, r->latitude));
    FUZZ_CHECK(sameText(p.longitude, r->longitude) && sameText(p.markAddress, r->markAddress));
    FUZZ_CHECK(sameText(p.mobile, r->mobile) && sameText(p.nickName, r->nickName));
    FUZZ_CHECK(sameText(p.officePhone, r->officePhone) && sameText(p.province, r->province));
    FUZZ_CHECK(sameText(p.userName, r->userName) && sameText(p.zipCode, r->zipCode));
    FUZZ_CHECK(sameNumber(p.birthdays, r->birthday) && sameNumber(p.sex, r->sex));
    FUZZ_CHECK(sameNumber(p.userId, r->userId) && sameNumber(p.userTypeId, r->userTypeId));
}

void profileUpdate()
{
    Own own;
    ns1__updateUserFullResponse rs;
    const int error = own.read(soap_call___ns1__updateUserFull, &rs);
    UserProfile p;
    p.userName = QByteArray("demo");
    p.sex = 1;
    sameReply(SignUpService::updateUserFull(Site, 80, CC, Token, p, 5), error, rs.return_);
}

// One level of the place lists: the stub's own read against the service's.
template <class Request, class Response, class Result = std::remove_pointer_t<decltype(Response::return_)>,
          class Entry>
void samePlacesOf(int (*stub)(struct soap*, const char*, const char*, Request*, Response*),
                  SignUpService::PlaceKind level, const char* key, Entry** Result::*list, int Result::*size,
                  char* Entry::*code, char* Entry::*name)
{
    Own own;
    Response rs;
    const int error = own.read(stub, &rs);
    withinBudget(own.context.get());
    const SignUpService::Places out = SignUpService::locationList(level, key, "en", Site, 80, CC, Token, 5);
    FUZZ_CHECK(ULONG64(out.items.size()) * sizeof(LocationItem) <= budgetOf(replyBytes));
    if (error == 0 && out.error == SOAP_EOM) {
        // Past the budget with the places: none kept.
        FUZZ_CHECK(out.items.isEmpty());
        return;
    }
    sameReply(out, error, rs.return_);
    const Result* r = rs.return_;
    samePlaces(out, r ? r->*list : nullptr, r ? r->*size : 0, code, name);
}

void places(int kind)
{
    if (kind == 10)
        samePlacesOf(soap_call___ns1__getAllNationByLang, SignUpService::Nations, "",
                     &ns1__GetNationListResult::nationList, &ns1__GetNationListResult::__sizenationList,
                     &ns1__nationDTO::ncode, &ns1__nationDTO::nname);
    else if (kind == 11)
        samePlacesOf(soap_call___ns1__getProvinceByNidAndLang, SignUpService::Provinces, "86",
                     &ns1__GetProvinceListResult::provinceList, &ns1__GetProvinceListResult::__sizeprovinceList, &ns1__provinceDTO::pcode,
                     &ns1__provinceDTO::pname);
    else
        samePlacesOf(soap_call___ns1__getCityByPidAndLang, SignUpService::Cities, "44", &ns1__GetCityListResult::cityList,
                     &ns1__GetCityListResult::__sizecityList, &ns1__cityDTO::ccode, &ns1__cityDTO::cname);
}

// The records and texts a list call copied out of its reply: failed, none.
void madeWithinBudget(int error, ULONG64 made, bool none)
{
    FUZZ_CHECK(made <= budgetOf(replyBytes));
    if (error != 0)
        FUZZ_CHECK(none);
}

void products()
{
    const AccountService::Products out = AccountService::registeredProducts(CC, Token, "Tavro Jox", Site, 80, 5);
    ULONG64 made = 0;
    for (const QByteArray& serial : out.serials)
        made += ULONG64(serial.size()) + SoapReplyBudget::AllocationBytes;
    madeWithinBudget(out.error, made, out.serials.isEmpty());
}

void softList(int kind)
{
    SoftQuery query(CC, Token, "986590000101", Site, 80, 1002);
    const SoftQuery::Result out = kind == 2 ? query.latestDiag() : kind == 3 ? query.latestPublic() : query.history(7, 1);
    madeWithinBudget(out.error, ULONG64(out.items.size()) * (sizeof(WebSoft) + SoapReplyBudget::AllocationBytes),
                     out.items.isEmpty());
}

// The list replies: read by the stub, no nil entry in a successful one;
// then read by the call that copies them out.
void lists(int kind)
{
    SoapCall c(5, CC, QByteArray("0123456789abcdef0123456789abcdef"));
    const char* url = c.endpoint("http://127.0.0.1:9/s");
    if (kind == 1) {
        ns1__getRegisteredProductsForJox rq;
        ns1__getRegisteredProductsForJoxResponse rs;
        if (soap_call___ns1__getRegisteredProductsForJox(c.context(), url, nullptr, &rq, &rs) == 0 && rs.return_)
            noNil(rs.return_->productDTOs, rs.return_->__sizeproductDTOs);
        withinBudget(c.context());
        UserCenterFuzz::rewindTo(0);
        products();
        return;
    }
    ns1__TavroJoxSoftListResult* result = nullptr;
    int error = 0;
    ns1__queryLatestDiagSofts rq1;
    ns1__queryLatestDiagSoftsResponse rs1;
    ns1__queryLatestPublicSofts rq2;
    ns1__queryLatestPublicSoftsResponse rs2;
    ns1__queryHistoryDiagSofts rq3;
    ns1__queryHistoryDiagSoftsResponse rs3;
    if (kind == 2) {
        error = soap_call___ns1__queryLatestDiagSofts(c.context(), url, nullptr, &rq1, &rs1);
        result = rs1.return_;
    } else if (kind == 3) {
        error = soap_call___ns1__queryLatestPublicSofts(c.context(), url, nullptr, &rq2, &rs2);
        result = rs2.return_;
    } else {
        error = soap_call___ns1__queryHistoryDiagSofts(c.context(), url, nullptr, &rq3, &rs3);
        result = rs3.return_;
    }
    if (error == 0 && result && result->tavroJoxSoftList)
        noNil(result->tavroJoxSoftList->tavroJoxSoft, result->tavroJoxSoftList->__sizetavroJoxSoft);
    withinBudget(c.context());
    UserCenterFuzz::rewindTo(0);
    softList(kind);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const bool ready = [] {
        Fuzz::app();
        tavrows::setCallHook(UserCenterFuzz::hook);
        return true;
    }();
    (void)ready;
    const int kind = data[0] % 13;
    // One reply, read twice where a call is held against the stub's read.
    UserCenterFuzz::setReplies(Fuzz::bytes(data + 1, size - 1).replace("#NEXT#", "#next#"));
    replyBytes = size - 1;

    switch (kind) {
    case 0: signIn(); break;
    case 1: case 2: case 3: case 4: lists(kind); break;
    case 5: mobileApp(); break;
    case 6: signUp(); break;
    case 7: binding(); break;
    case 8: profile(); break;
    case 9: profileUpdate(); break;
    default: places(kind); break;
    }
    FUZZ_CHECK(feed.calls == 2);
    UserCenterFuzz::checkHandedForm();
    return 0;
}
