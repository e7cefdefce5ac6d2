/*
 * Makes the sign-up, profile and location calls to the web services through the generated SOAP
 * stubs. Each signed call follows one order. It builds an MD5 signature with md5Of and returns
 * HashFailed when that is empty. It opens a SoapCall with cc and the signature, and copies the
 * request texts into a Texts so the stub gets char pointers. It calls the endpoint that
 * serviceEndpoint builds and copies the reply into a plain result. registePermit is sent without
 * cc or signature.
 */
#include "signupservice.h"

#include "fixedtext.h"
#include "requestsigner.h"
#include "soapcall.h"
#include "soapreplybudget.h"
#include "tavrosoap.h"

#include <cstring>

namespace {

void addText(QByteArray* out, const std::optional<QByteArray>& v)
{
    // Absent fields add nothing and no separator is written, so the texts of neighbouring fields
    // run together.
    if (v)
        out->append(*v);
}

template <typename T>
void addNumber(QByteArray* out, const std::optional<T>& v)
{
    if (v)
        out->append(QByteArray::number(qlonglong(*v)));
}

// MD5 of a text of any length as 32 lower-case hex digits; empty on failure.
QByteArray md5Of(const QByteArray& text)
{
    // At least 33 bytes, because md5Hex writes 32 hex digits and a zero over the start; the zero
    // fill also ends the text.
    QByteArray buffer(qMax(text.size(), 32) + 1, '\0');
    std::memcpy(buffer.data(), text.constData(), size_t(text.size()));
    // The size is passed explicitly, so zero bytes inside the text are hashed too; an empty text
    // gives length 0, which md5Hex reads up to the first zero, again the empty text.
    if (!RequestSigner::md5Hex(buffer.data(), text.size()))
        return QByteArray();
    return buffer.left(32);
}

std::optional<QByteArray> textOf(const char* v)
{
    if (!v)
        return std::nullopt;
    return QByteArray(v);
}

template <typename T, typename S>
std::optional<T> numberOf(const S* v)
{
    if (!v)
        return std::nullopt;
    // A null pointer means the reply left the field out; otherwise the value is converted to T.
    return T(*v);
}

template <typename R>
void takeResult(SignUpService::Reply* out, const R* result)
{
    // A missing result leaves hasResult false and code and message empty.
    if (!result)
        return;
    out->hasResult = true;
    out->code = QByteArray(result->code);
    out->message = QByteArray(result->message);
}

// Storage for the request's texts while the call runs.
struct Texts
{
    QList<QByteArray> kept;
    // Returns a pointer into the list's own entry, since the stubs take non-const char*; t is
    // declared before the SoapCall in each caller, so it is destroyed after it.
    char* operator()(const QByteArray& text)
    {
        kept.append(text);
        return kept.last().data();
    }
};

} // namespace

QByteArray UserProfile::signText() const
{
    // The signature text: the present fields in this fixed order, each appended bare; reordering
    // or adding a field changes every signature updateUserFull sends.
    QByteArray s;
    addText(&s, address);
    addNumber(&s, birthdays);
    addText(&s, city);
    addText(&s, companyName);
    addText(&s, continent);
    addText(&s, country);
    addText(&s, email);
    addText(&s, familyPhone);
    addText(&s, firstName);
    addText(&s, lastName);
    addText(&s, latitude);
    addText(&s, longitude);
    addText(&s, markAddress);
    addText(&s, mobile);
    addText(&s, nickName);
    addText(&s, officePhone);
    addText(&s, province);
    addNumber(&s, sex);
    addNumber(&s, userId);
    addText(&s, userName);
    addNumber(&s, userTypeId);
    addText(&s, zipCode);
    return s;
}

SignUpService::Permit SignUpService::registePermit(const QString& site, int port, const QByteArray& userName,
                                                   const QByteArray& password, const QByteArray& email,
                                                   const QByteArray& mobile, const QByteArray& officePhone,
                                                   int timeoutSeconds)
{
    Permit out;
    Texts t;
    SoapCall call(timeoutSeconds); // no cc: the request goes without a header
    tavrows::ns1__registePermit request;
    tavrows::ns1__registePermitResponse response;
    request.userName = t(userName);
    request.password = t(password);
    request.email = t(email);
    request.mobile = t(mobile);
    request.officePhone = t(officePhone);
    out.error = tavrows::soap_call___ns1__registePermit(
        call.context(), call.endpoint(RequestSigner::serviceEndpoint(site, port, "loginservice")), nullptr,
        &request, &response);
    // The reply's cc is copied only when there is no transport error and a result is present.
    if (out.error == 0 && response.return_) {
        takeResult(&out, response.return_);
        out.cc = QByteArray(response.return_->cc);
    }
    return out;
}

SignUpService::Reply SignUpService::sendBindingEail(const QString& site, int port, const QByteArray& cc,
                                                    const QByteArray& token, const QByteArray& password,
                                                    const QByteArray& email, int timeoutSeconds)
{
    Reply out;
    // The password is sent only as this hash; the signature covers cc, the hash, email and token
    // in that order, and the token is sent nowhere else.
    const QByteArray passwordHash = md5Of(password);
    // An empty password hash skips the second hash, so the call ends as HashFailed.
    const QByteArray sign = passwordHash.isEmpty() ? QByteArray() : md5Of(cc + passwordHash + email + token);
    if (sign.isEmpty()) {
        out.error = HashFailed;
        return out;
    }
    Texts t;
    SoapCall call(timeoutSeconds, cc, sign);
    tavrows::ns1__sendBindingEail request;
    tavrows::ns1__sendBindingEailResponse response;
    request.cc = t(cc);
    request.password = t(passwordHash);
    request.email = t(email);
    out.error = tavrows::soap_call___ns1__sendBindingEail(
        call.context(), call.endpoint(RequestSigner::serviceEndpoint(site, port, "bindingservice")), nullptr,
        &request, &response);
    if (out.error == 0)
        takeResult(&out, response.return_);
    return out;
}

SignUpService::Profile SignUpService::getUserFull(const QString& site, int port, const QByteArray& cc,
                                                  const QByteArray& token, int timeoutSeconds)
{
    Profile out;
    // The signature is MD5 of cc followed by token; the token itself is not sent.
    const QByteArray sign = md5Of(cc + token);
    if (sign.isEmpty()) {
        out.error = HashFailed;
        return out;
    }
    Texts t;
    SoapCall call(timeoutSeconds, cc, sign);
    tavrows::ns1__getUserFull request;
    tavrows::ns1__getUserFullResponse response;
    request.cc = t(cc);
    out.error = tavrows::soap_call___ns1__getUserFull(
        call.context(), call.endpoint(RequestSigner::serviceEndpoint(site, port, "userservice")), nullptr,
        &request, &response);
    const tavrows::ns1__GetUserFullResult* r = response.return_;
    // On a transport error or an empty reply, every profile field stays absent.
    if (out.error != 0 || !r)
        return out;
    // takeResult runs before the budget checks, so a budget failure still returns code and
    // message, with error SOAP_EOM and no profile field set.
    takeResult(&out, r);
    // Copied out of the reply: the profile outlives the call's context. The
    // fields may all refer to one text (href): each copy is charged to the
    // call's budget, and past it the call fails as out of memory.
    for (const char* text : {r->address, r->city, r->companyName, r->continent, r->country, r->email,
                             r->familyPhone, r->firstName, r->lastName, r->latitude, r->longitude, r->markAddress,
                             r->mobile, r->nickName, r->officePhone, r->province, r->userName, r->zipCode}) {
        if (text && !SoapReplyBudget::chargeText(call.context(), text)) {
            out.error = SOAP_EOM;
            return out;
        }
    }
    UserProfile& p = out.profile;
    p.address = textOf(r->address);
    // The reply's birthday becomes the profile's birthdays, as a 64-bit number.
    p.birthdays = numberOf<qint64>(r->birthday);
    p.city = textOf(r->city);
    p.companyName = textOf(r->companyName);
    p.continent = textOf(r->continent);
    p.country = textOf(r->country);
    p.email = textOf(r->email);
    p.familyPhone = textOf(r->familyPhone);
    p.firstName = textOf(r->firstName);
    p.lastName = textOf(r->lastName);
    p.latitude = textOf(r->latitude);
    p.longitude = textOf(r->longitude);
    p.markAddress = textOf(r->markAddress);
    p.mobile = textOf(r->mobile);
    p.nickName = textOf(r->nickName);
    p.officePhone = textOf(r->officePhone);
    p.province = textOf(r->province);
    p.sex = numberOf<int>(r->sex);
    p.userId = numberOf<int>(r->userId);
    p.userName = textOf(r->userName);
    p.userTypeId = numberOf<int>(r->userTypeId);
    p.zipCode = textOf(r->zipCode);
    return out;
}

SignUpService::Reply SignUpService::updateUserFull(const QString& site, int port, const QByteArray& cc,
                                                   const QByteArray& token, const UserProfile& p,
                                                   int timeoutSeconds)
{
    Reply out;
    // Unlike the other signed calls, cc is not part of this signature, only the profile's sign
    // text and the token.
    const QByteArray sign = md5Of(p.signText() + token);
    if (sign.isEmpty()) {
        out.error = HashFailed;
        return out;
    }
    Texts t;
    auto text = [&t](const std::optional<QByteArray>& v) -> char* { return v ? t(*v) : nullptr; };
    // The DTO points at these locals, which live until the function returns, past the stub call;
    // the 0 fallback is never sent, because an absent value gets a null pointer.
    LONG64 birthdays = p.birthdays.value_or(0);
    int sex = p.sex.value_or(0);
    int userId = p.userId.value_or(0);
    int userTypeId = p.userTypeId.value_or(0);

    SoapCall call(timeoutSeconds, cc, sign);
    tavrows::ns1__UserFullDTO dto;
    dto.address = text(p.address);
    // A null pointer leaves the field out of the request, matching its absence from signText.
    dto.birthdays = p.birthdays ? &birthdays : nullptr;
    dto.city = text(p.city);
    dto.companyName = text(p.companyName);
    dto.continent = text(p.continent);
    dto.country = text(p.country);
    dto.email = text(p.email);
    dto.familyPhone = text(p.familyPhone);
    dto.firstName = text(p.firstName);
    dto.lastName = text(p.lastName);
    dto.latitude = text(p.latitude);
    dto.longitude = text(p.longitude);
    dto.markAddress = text(p.markAddress);
    dto.mobile = text(p.mobile);
    dto.nickName = text(p.nickName);
    dto.officePhone = text(p.officePhone);
    dto.province = text(p.province);
    dto.sex = p.sex ? &sex : nullptr;
    dto.userId = p.userId ? &userId : nullptr;
    dto.userName = text(p.userName);
    dto.userTypeId = p.userTypeId ? &userTypeId : nullptr;
    dto.zipCode = text(p.zipCode);
    tavrows::ns1__updateUserFull request;
    tavrows::ns1__updateUserFullResponse response;
    // The DTO is a local, and the request only points at it.
    request.userFullDTO = &dto;
    out.error = tavrows::soap_call___ns1__updateUserFull(
        call.context(), call.endpoint(RequestSigner::serviceEndpoint(site, port, "userservice")), nullptr,
        &request, &response);
    if (out.error == 0)
        takeResult(&out, response.return_);
    return out;
}

namespace {

// Each place is charged to the call's budget before it is taken (its texts
// may be shared by every entry, its entry empty); past the budget the call
// fails as out of memory, with no place kept.
template <typename Entry>
void takePlaces(struct soap* soap, SignUpService::Places* out, Entry* const* list, int size, char* Entry::*code,
                char* Entry::*name)
{
    // A null list or a size of zero or less takes nothing; null entries are skipped and not
    // charged.
    for (int i = 0; list && i < size; ++i) {
        const Entry* e = list[i];
        if (!e)
            continue;
        // Each kept entry costs its item size plus one allocation; once the budget runs out, the
        // entries already taken are dropped as well.
        if (!SoapReplyBudget::charge(soap, sizeof(LocationItem) + SoapReplyBudget::AllocationBytes)) {
            out->error = SOAP_EOM;
            out->items.clear();
            return;
        }
        LocationItem item;
        FixedText::setText(item.code, e->*code);
        FixedText::setText(item.name, e->*name);
        out->items.append(item);
    }
}

} // namespace

SignUpService::Places SignUpService::locationList(PlaceKind kind, const QByteArray& key, const QByteArray& language,
                                                  const QString& site, int port, const QByteArray& cc,
                                                  const QByteArray& token, int timeoutSeconds)
{
    Places out;
    // One signature, MD5 of cc followed by token, serves all three kinds.
    const QByteArray sign = md5Of(cc + token);
    if (sign.isEmpty()) {
        out.error = HashFailed;
        return out;
    }
    Texts t;
    SoapCall call(timeoutSeconds, cc, sign);
    // The endpoint is built once for whichever of the three requests is sent.
    const char* url = call.endpoint(RequestSigner::serviceEndpoint(site, port, "locationservice"));
    // key is not sent for nations; for provinces it goes as nid, and for any other kind as pid in
    // the city request.
    if (kind == Nations) {
        tavrows::ns1__getAllNationByLang request;
        tavrows::ns1__getAllNationByLangResponse response;
        request.language = t(language);
        out.error = tavrows::soap_call___ns1__getAllNationByLang(call.context(), url, nullptr, &request, &response);
        if (out.error == 0 && response.return_) {
            takeResult(&out, response.return_);
            // Code and message are taken before the places, so they survive a budget failure that
            // clears the items.
            takePlaces(call.context(), &out, response.return_->nationList, response.return_->__sizenationList,
                       &tavrows::ns1__nationDTO::ncode, &tavrows::ns1__nationDTO::nname);
        }
    } else if (kind == Provinces) {
        tavrows::ns1__getProvinceByNidAndLang request;
        tavrows::ns1__getProvinceByNidAndLangResponse response;
        request.nid = t(key);
        request.language = t(language);
        out.error =
            tavrows::soap_call___ns1__getProvinceByNidAndLang(call.context(), url, nullptr, &request, &response);
        if (out.error == 0 && response.return_) {
            takeResult(&out, response.return_);
            takePlaces(call.context(), &out, response.return_->provinceList, response.return_->__sizeprovinceList,
                       &tavrows::ns1__provinceDTO::pcode, &tavrows::ns1__provinceDTO::pname);
        }
    } else {
        tavrows::ns1__getCityByPidAndLang request;
        tavrows::ns1__getCityByPidAndLangResponse response;
        request.pid = t(key);
        request.language = t(language);
        out.error = tavrows::soap_call___ns1__getCityByPidAndLang(call.context(), url, nullptr, &request, &response);
        if (out.error == 0 && response.return_) {
            takeResult(&out, response.return_);
            takePlaces(call.context(), &out, response.return_->cityList, response.return_->__sizecityList,
                       &tavrows::ns1__cityDTO::ccode, &tavrows::ns1__cityDTO::cname);
        }
    }
    return out;
}

QString SignUpService::locationLanguage(const QString& localeCode)
{
    // An empty code gives "en"; "zh_CN" in any case gives "zh-cn"; every other code passes
    // unchanged, e.g. "zh_TW" stays "zh_TW".
    if (localeCode.isEmpty())
        return QStringLiteral("en");
    if (localeCode.compare(QLatin1String("zh_CN"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("zh-cn");
    return localeCode;
}

QString SignUpService::termsCode(const QString& localeCode)
{
    // Case-sensitive: only the exact "zh_cn" that localeOfLanguageId gives for "1002" is kept,
    // while "zh_CN" and every other code give "en".
    return localeCode == QLatin1String("zh_cn") ? localeCode : QStringLiteral("en");
}
