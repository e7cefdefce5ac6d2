/*
 * Runs the product site's software queries. Each public method signs its request text into a
 * 1024-byte buffer and returns SignFailed before any network call if signing fails. It then opens
 * a SoapCall with its own time-out, the cc and the signature, fills the generated request and
 * calls the stub. readResult turns the reply's record into a Result, and only a succeeded Result
 * has its records turned into WebSoft entries by takeRecords, under the call's reply budget. The
 * time-out override is process-wide and atomic, so a test may set it from another thread.
 */
#include "softquery.h"

#include "requestsigner.h"
#include "fixedtext.h"
#include "soapcall.h"
#include "softtype.h"
#include "soapreplybudget.h"
#include "tavrosoap.h"

#include <atomic>
#include <cstring>

namespace {

// 0 or below means no override, and any positive value replaces the time-out of every operation.
std::atomic<int> timeoutOverride{ 0 };

// Copies one reply record into a zero-filled WebSoft. The vehicle type and applicable area are
// copied only when asked for, so public entries leave them empty, and the reply's softExplain
// becomes the description.
WebSoft fromRecord(const tavrows::ns1__TavroJoxSoft& r, int type, bool withVehicleAndArea)
{
    WebSoft w;
    w.softId = r.softId;
    FixedText::setText(w.softName, r.softName);
    FixedText::setText(w.softPackageID, r.softPackageID);
    w.versionDetailId = r.versionDetailId;
    FixedText::setText(w.versionNo, r.versionNo);
    w.type = type;
    w.lanId = r.lanId;
    if (withVehicleAndArea) {
        FixedText::setText(w.diagVehicleType, r.diagVehicleType);
        FixedText::setText(w.softApplicableArea, r.softApplicableArea);
    }
    FixedText::setText(w.softDescription, r.softExplain);
    return w;
}

void readResult(const tavrows::ns1__TavroJoxSoftListResult* ret, int error, SoftQuery::Result* result)
{
    // The error is always stored. Code, message and the list flag are read only when the call
    // returned 0 with a record, so otherwise hasReturn stays false and succeeded() fails.
    result->error = error;
    if (error != 0 || !ret)
        return;
    result->hasReturn = true;
    result->code = ret->code ? QByteArray(ret->code) : QByteArray();
    result->message = ret->message ? QByteArray(ret->message) : QByteArray();
    result->hasList = ret->tavroJoxSoftList != nullptr;
}

// The records of a successful reply, each charged to the call's budget
// before it is taken (a record is some 6 KB, however little of the reply it
// took: an empty element or references to texts of other records); nil
// records are skipped. Past the budget the call fails as out of memory,
// with no record kept.
template <class F>
void takeRecords(struct soap* soap, const tavrows::ns1__TavroJoxSoftListResult* ret, SoftQuery::Result* result,
                 F take)
{
    // A reply without a list or an array adds nothing and leaves a succeeded Result with no items.
    if (!ret || !ret->tavroJoxSoftList || !ret->tavroJoxSoftList->tavroJoxSoft)
        return;
    const auto* list = ret->tavroJoxSoftList;
    for (int i = 0; i < list->__sizetavroJoxSoft; ++i) {
        if (!list->tavroJoxSoft[i])
            continue;
        // Each record is charged before it is taken, even when the callback then drops it. A
        // failed charge, or a callback that returns false, empties items and sets SOAP_EOM, so the
        // caller never gets a partial list.
        if (!SoapReplyBudget::charge(soap, sizeof(WebSoft) + SoapReplyBudget::AllocationBytes)
            || !take(*list->tavroJoxSoft[i])) {
            result->error = SOAP_EOM;
            result->items.clear();
            return;
        }
    }
}

QByteArray number(int n)
{
    return QByteArray::number(n);
}

// The concatenation (cut to the buffer) replaced by its MD5 in hex.
template <std::size_t N>
bool signRequest(char (&buffer)[N], const QByteArray& concatenation)
{
    // The text is first cut to the buffer's size, then md5Hex rewrites the buffer. A false return
    // makes every caller give up with SignFailed.
    FixedText::set(buffer, concatenation);
    return RequestSigner::md5Hex(buffer, 0);
}

} // namespace

SoftQuery::SoftQuery(const QByteArray& cc, const QByteArray& token, const QByteArray& serialNo,
                     const QString& productSite, int productPort, int lanId)
    : m_cc(cc.isNull() ? QByteArray("") : cc) // an empty cc still goes out as an element
    , m_token(token)
    , m_serialNo(serialNo)
    , m_site(productSite)
    , m_port(productPort)
    , m_lanId(lanId)
    , m_cancel(nullptr)
{
}

void SoftQuery::setTimeoutOverride(int seconds)
{
    timeoutOverride.store(seconds);
}

int SoftQuery::timeoutSeconds(Operation op)
{
    // Example: with no override, History gets 10 seconds and the other three operations get 60.
    // After setTimeoutOverride(5), every operation gets 5.
    const int forced = timeoutOverride.load();
    if (forced > 0)
        return forced;
    return op == History ? 10 : 60;
}

const char* SoftQuery::serviceName(Operation op)
{
    switch (op) {
    case LatestPublic: return "tavroJoxPublicSoftService";
    case MobileApp: return "publicSoftService";
    case LatestDiag:
    case History: return "tavroJoxDiagSoftService";
    }
    return "";
}

QByteArray SoftQuery::endpoint(Operation op) const
{
    return RequestSigner::serviceEndpoint(m_site, m_port, serviceName(op));
}

int SoftQuery::defaultLanId() const
{
    // Any lanId other than 1002 gives 1001: lanId 1002 gives 1002, and lanId 5 gives 1001.
    return m_lanId == 1002 ? 1002 : 1001;
}

QByteArray SoftQuery::signedText(Operation op, int softId) const
{
    // Fields are joined with no separator, with numbers as decimal text and the token last. For
    // example, LatestPublic with serial "AB", lanId 1002 and token "t" signs "AB10021002t".
    switch (op) {
    case LatestPublic:
        return m_serialNo + number(m_lanId) + number(defaultLanId()) + m_token;
    case MobileApp:
        // These are the same fixed version text and product type that mobileApp puts into its
        // request.
        return "1.00.000" + number(215) + number(m_lanId) + m_token;
    case LatestDiag:
        return m_cc + m_serialNo + number(m_lanId) + number(defaultLanId()) + m_token;
    case History:
        return m_serialNo + number(softId) + number(m_lanId) + number(defaultLanId()) + m_token;
    }
    return QByteArray();
}

SoftQuery::Result SoftQuery::latestPublic()
{
    Result result;
    char sign[1024];
    if (!signRequest(sign, signedText(LatestPublic))) {
        result.error = SignFailed;
        return result;
    }
    // This copy keeps its buffer alive through the whole call, because the request holds only a
    // char pointer into it.
    QByteArray serialNo = m_serialNo;
    SoapCall call(timeoutSeconds(LatestPublic), m_cc, QByteArray(sign), m_cancel);
    const char* url = call.endpoint(endpoint(LatestPublic));

    tavrows::ns1__queryLatestPublicSofts request;
    request.serialNo = serialNo.data();
    request.lanId = m_lanId;
    request.defaultLanId = defaultLanId();
    tavrows::ns1__queryLatestPublicSoftsResponse response;
    const int error =
        tavrows::soap_call___ns1__queryLatestPublicSofts(call.context(), url, nullptr, &request, &response);
    // response.return_ is passed even when the call failed, and readResult ignores it unless error
    // is 0.
    readResult(response.return_, error, &result);
    if (result.succeeded()) {
        takeRecords(call.context(), response.return_, &result, [&](const tavrows::ns1__TavroJoxSoft& r) {
            // Searched where it lies; a package id shared by many records is
            // charged for each search as a copy would be.
            const char* packageId = r.softPackageID ? r.softPackageID : "";
            if (!SoapReplyBudget::chargeText(call.context(), packageId))
                return false;
            // Ids containing "Tool" or "Update" (matched case-sensitively) are dropped but still
            // charged. A null id is treated as empty and is kept.
            if (std::strstr(packageId, "Tool") || std::strstr(packageId, "Update"))
                return true;
            result.items.append(fromRecord(r, SoftType::Public, false));
            return true;
        });
    }
    return result;
}

SoftQuery::Result SoftQuery::mobileApp(const QString& entryName)
{
    Result result;
    char sign[1024];
    if (!signRequest(sign, signedText(MobileApp))) {
        result.error = SignFailed;
        return result;
    }
    // These are locals because the request takes a char pointer and int pointers to them, so they
    // must outlive the stub call.
    QByteArray versionNo = "1.00.000";
    int pdtType = 215;
    int lanId = m_lanId;
    SoapCall call(timeoutSeconds(MobileApp), m_cc, QByteArray(sign), m_cancel);
    const char* url = call.endpoint(endpoint(MobileApp));

    tavrows::ns1__getMobileAppSoftMaxVersion request;
    request.versionNo = versionNo.data();
    request.pdtType = &pdtType;
    request.lanId = &lanId;
    tavrows::ns1__getMobileAppSoftMaxVersionResponse response;
    const int error = tavrows::soap_call___ns1__getMobileAppSoftMaxVersion(call.context(), url, nullptr,
                                                                           &request, &response);
    result.error = error;
    // This reply holds a single version rather than a list, so it is read here directly, and
    // hasList means that the version was present.
    const tavrows::ns1__SoftMaxVersionResult* ret = error == 0 ? response.return_ : nullptr;
    if (!ret)
        return result;
    result.hasReturn = true;
    result.code = ret->code ? QByteArray(ret->code) : QByteArray();
    result.message = ret->message ? QByteArray(ret->message) : QByteArray();
    result.hasList = ret->SoftMaxVersion != nullptr;
    // Without a version id the entry could not be downloaded: it is left out.
    if (result.succeeded() && ret->SoftMaxVersion && ret->SoftMaxVersion->versionDetailId) {
        const tavrows::ns1__SoftMaxVersion& v = *ret->SoftMaxVersion;
        WebSoft w;
        w.softId = 0;
        // The name comes from the caller, not from the reply. softId 0 is the value WebSoft
        // reserves for the mobile application.
        FixedText::set(w.softName, entryName);
        w.versionDetailId = *v.versionDetailId;
        FixedText::setText(w.versionNo, v.versionNo);
        FixedText::setText(w.softDescription, v.softDescription);
        w.type = SoftType::Public;
        w.lanId = 0;
        result.items.append(w);
    }
    return result;
}

SoftQuery::Result SoftQuery::latestDiag()
{
    Result result;
    char sign[1024];
    if (!signRequest(sign, signedText(LatestDiag))) {
        result.error = SignFailed;
        return result;
    }
    // These are copies whose data pointers the request holds during the call.
    QByteArray requestCc = m_cc;
    QByteArray serialNo = m_serialNo;
    SoapCall call(timeoutSeconds(LatestDiag), m_cc, QByteArray(sign), m_cancel);
    const char* url = call.endpoint(endpoint(LatestDiag));

    tavrows::ns1__queryLatestDiagSofts request;
    request.cc = requestCc.data();
    request.serialNo = serialNo.data();
    request.lanId = m_lanId;
    request.defaultLanId = defaultLanId();
    tavrows::ns1__queryLatestDiagSoftsResponse response;
    const int error =
        tavrows::soap_call___ns1__queryLatestDiagSofts(call.context(), url, nullptr, &request, &response);
    readResult(response.return_, error, &result);
    if (result.succeeded())
        takeRecords(call.context(), response.return_, &result, [&](const tavrows::ns1__TavroJoxSoft& r) {
            result.items.append(fromRecord(r, SoftType::Diagnostic, true));
            return true;
        });
    return result;
}

SoftQuery::Result SoftQuery::history(int softId, int type)
{
    Result result;
    char sign[1024];
    if (!signRequest(sign, signedText(History, softId))) {
        result.error = SignFailed;
        return result;
    }
    QByteArray serialNo = m_serialNo;
    // History uses the short 10-second time-out unless an override is set.
    SoapCall call(timeoutSeconds(History), m_cc, QByteArray(sign), m_cancel);
    const char* url = call.endpoint(endpoint(History));

    tavrows::ns1__queryHistoryDiagSofts request;
    request.serialNo = serialNo.data();
    request.softId = softId;
    request.lanId = m_lanId;
    request.defaultLanId = defaultLanId();
    tavrows::ns1__queryHistoryDiagSoftsResponse response;
    const int error =
        tavrows::soap_call___ns1__queryHistoryDiagSofts(call.context(), url, nullptr, &request, &response);
    readResult(response.return_, error, &result);
    if (result.succeeded())
        takeRecords(call.context(), response.return_, &result, [&](const tavrows::ns1__TavroJoxSoft& r) {
            // Every entry is stored with the caller's type rather than a fixed one.
            result.items.append(fromRecord(r, type, true));
            return true;
        });
    return result;
}
