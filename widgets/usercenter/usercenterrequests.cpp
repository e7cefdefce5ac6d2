/*
 * Builds service addresses from the stored sites and runs three account requests over gSOAP. Each
 * request runs on a RequestContext that owns the soap context, its header and the endpoint text.
 * RequestUserLogin fills a login record. RequestRegisteredProducts signs with the stored cc and
 * token, matches or binds a serial number, then calls RequestVenderInformation, which writes the
 * vendor to the store. Failures become translated texts through setTransportError and
 * QRXGlobalConfig.
 */
#include "usercenterrequests.h"

#include "logininformation.h"
#include "qrxglobalconfig.h"
#include "qrxnativewindowhelper.h"
#include "qrxsettings.h"
#include "qrxuserinformation.h"
#include "soapreplybounds.h"
#include "soapreplybudget.h"
#include "usercentersoap.h"

#include <QCoreApplication>

namespace {

QString serviceUrl(QString site, const char* service)
{
    if (!site.contains(QLatin1String("http://"), Qt::CaseInsensitive))
        site.prepend(QLatin1String("http://"));
    if (!site.endsWith(QLatin1Char('/')))
        site += QLatin1Char('/');
    return site + QLatin1String(service);
}

QByteArray md5(const QString& text, bool* ok = nullptr)
{
    QByteArray out;
    // On a failed digest the result is a null QByteArray and *ok is false. A sign built from it
    // leaves its header field out.
    const bool done = QRXNativeWindowHelper::Instance()->MD5Ecrypt(text, out);
    if (ok)
        *ok = done;
    return done ? out : QByteArray();
}

// A reply past the size cap, or one that would make far more than its size.
QString tooMuchError()
{
    return QCoreApplication::translate("public", "服务器回复的数据过多");
}

// A failure without a fault text (a time-out, a reply cut short or past a
// bound) gets the message of an empty error: a failed call always says so.
void setTransportError(struct soap* soap, QString& error)
{
    // SOAP_EOM is the code the call sets for a reply past its bounds or budget, so it gets the
    // too-much text rather than a fault string.
    if (soap->error == SOAP_EOM) {
        error = tooMuchError();
        return;
    }
    const char* text = soap->fault ? soap_fault_string(soap) : nullptr;
    error = QRXGlobalConfig::WebServiceAccessErrorTransform(text ? QString::fromUtf8(text) : QString());
}

QString text(const char* utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

} // namespace

RequestContext::RequestContext(int receive, int send, int connect, const QByteArray& cc, const QByteArray& sign)
{
    soap_init(&m_soap);
    soap_set_mode(&m_soap, SOAP_C_UTFSTRING);
    soap_set_imode(&m_soap, SOAP_C_UTFSTRING);
    soap_set_omode(&m_soap, SOAP_C_UTFSTRING);
    // The constructor takes receive, send, connect, but setTimeouts takes connect, send, receive.
    SoapReplyBounds::setTimeouts(&m_soap, connect, send, receive);
    // The header lives in the context's own memory, and cc and sign are copied into it with
    // soap_strdup. A null array leaves its field null, while an empty non-null one sends an empty
    // string.
    m_soap.header = soap_new_SOAP_ENV__Header(&m_soap);
    if (m_soap.header) {
        m_soap.header->cc = cc.isNull() ? nullptr : soap_strdup(&m_soap, cc.constData());
        m_soap.header->sign = sign.isNull() ? nullptr : soap_strdup(&m_soap, sign.constData());
    }
}

RequestContext::~RequestContext()
{
    ReleaseSoapContext(&m_soap);
}

const char* RequestContext::endpoint(const QString& url)
{
    // The Latin-1 bytes are kept in the context, so the pointer stays valid until the next
    // endpoint call or the context's end.
    m_endpoint = url.toLatin1();
    return m_endpoint.constData();
}

QString LoginServiceUrlForSite(const QString& site)
{
    return serviceUrl(site, "services/loginservice");
}

QString ProductServiceUrlForSite(const QString& site)
{
    return serviceUrl(site, "services/productService");
}

QString MessageServiceUrlForSite(const QString& site)
{
    return serviceUrl(site, "services/messageService");
}

QString LoginServiceUrl()
{
    QRXSettings settings;
    return LoginServiceUrlForSite(settings.GetOrbelUserCenterSite());
}

QString ProductServiceUrl()
{
    QRXSettings settings;
    return ProductServiceUrlForSite(settings.GetOrbelProductSite());
}

QString MessageServiceUrl()
{
    QRXSettings settings;
    return MessageServiceUrlForSite(settings.GetOrbelSite());
}

bool IsSessionExpired(struct soap* soap)
{
    return soap->header && soap->header->code && *soap->header->code == -1;
}

void ReleaseSoapContext(struct soap* soap)
{
    // gSOAP's order: destroy the deserialized C++ objects, free the context's memory, then finish
    // the context.
    soap_destroy(soap);
    soap_end(soap);
    soap_done(soap);
}

bool RequestUserLogin(const QString& loginKey, const QString& password, LoginInformation& info, QString& error)
{
    bool digested = false;
    // A failed digest stops the request before any context is made.
    const QByteArray passwordMd5 = md5(password, &digested);
    if (!digested) {
        error = QCoreApplication::translate("public", "密码加密失败");
        return false;
    }
    // 30 s receive, 30 s send, 10 s connect; no cc or sign header.
    RequestContext context(30, 30, 10);
    const QByteArray key = loginKey.toUtf8();
    login::tavro__userLogin request;
    // The request points into key and passwordMd5, which outlive the call.
    request.loginKey = const_cast<char*>(key.constData());
    request.password = const_cast<char*>(passwordMd5.constData());
    request.mobileAppVersion = const_cast<char*>("V1.0");
    login::tavro__userLoginResponse response;
    struct soap* soap = context.get();
    login::soap_call___tavro__userLogin(soap, context.endpoint(LoginServiceUrl()), nullptr, &request, &response);
    if (soap->error) {
        setTransportError(soap, error);
        return false;
    }
    const login::tavro__LoginResult* result = response.return_;
    if (!result) {
        error = QRXGlobalConfig::WebServiceAccessErrorTransform(QString());
        return false;
    }
    // A result without code is no answer, and a success without the values
    // every later request is signed with is no success.
    if (!result->code) {
        error = QRXGlobalConfig::WebServiceAccessErrorTransform(QString());
        return false;
    }
    // Any code but "0" is passed on as "custom <code>"; code 3 gives "custom 3".
    if (qstrcmp(result->code, "0") != 0) {
        error = QRXGlobalConfig::WebServiceAccessErrorTransform(QStringLiteral("custom ") + text(result->code));
        return false;
    }
    if (!result->cc || !*result->cc || !result->token || !*result->token) {
        error = QRXGlobalConfig::WebServiceAccessErrorTransform(QString());
        return false;
    }
    info.cc = text(result->cc);
    info.userName = text(result->userName);
    info.token = text(result->token);
    // A reply without server time stores 0.
    info.serverSystemTime = result->serverSystemTime ? *result->serverSystemTime : 0;
    return true;
}

bool RequestRegisteredProducts(QString& error)
{
    QRXUserInformation* user = QRXUserInformation::Instance();
    const QString cc = user->GetCC();
    const QString token = user->GetToken();
    const QByteArray ccText = cc.toUtf8();
    // Signed with md5(cc + "tavro jox" + token), both read back from the store; 10 s receive, 30 s
    // send, 30 s connect.
    RequestContext context(10, 30, 30, ccText, md5(cc + QLatin1String("tavro jox") + token));
    product::tavro__getRegisteredProductsForJox request;
    request.cc = const_cast<char*>(ccText.constData());
    request.productType = const_cast<char*>("tavro jox");
    product::tavro__getRegisteredProductsForJoxResponse response;
    struct soap* soap = context.get();
    product::soap_call___tavro__getRegisteredProductsForJox(soap, context.endpoint(ProductServiceUrl()), nullptr,
                                                            &request, &response);
    if (soap->error) {
        setTransportError(soap, error);
        return false;
    }
    // Checked after transport errors and before the result, so an expired login fails even when a
    // body was read.
    if (IsSessionExpired(soap)) {
        error = QCoreApplication::translate("public", "登录过期");
        return false;
    }
    const product::tavro__ProductDTOResult* result = response.return_;
    if (!result) {
        error = QRXGlobalConfig::WebServiceAccessErrorTransform(QString());
        return false;
    }
    if (result->code != 0) {
        error = QRXGlobalConfig::WebServiceAccessErrorTransform(QStringLiteral("custom %1").arg(result->code));
        return false;
    }
    QRXSettings settings;
    // A store that cannot be opened gives an empty stored serial number.
    const QString stored = settings.OpenSettingFile()
                               ? settings.GetCustomValue(QStringLiteral("OrbelUserSN")).toString()
                               : QString();
    // Nil entries carry no serial number and are passed over; the first entry
    // with a serial number is the one to bind.
    const product::tavro__ProductDTO* first = nullptr;
    for (int i = 0; i < result->__sizeproductDTOs; ++i) {
        const product::tavro__ProductDTO* entry = result->productDTOs[i];
        if (!entry)
            continue;
        // Entries may share one serial number (href): each copy is charged
        // to the call's budget.
        if (entry->serialNo
            && !SoapReplyBudget::charge(soap, 2 * qstrlen(entry->serialNo) + SoapReplyBudget::AllocationBytes)) {
            error = tooMuchError();
            return false;
        }
        if (!first && entry->serialNo && *entry->serialNo)
            first = entry;
        // A case-insensitive match with the stored serial number succeeds at once, writing
        // nothing.
        if (text(entry->serialNo).compare(stored, Qt::CaseInsensitive) == 0)
            return true;
    }
    if (!first) {
        error = QCoreApplication::translate("public", "账号跟序列号不匹配");
        return false;
    }
    // A store that cannot be opened here fails without an error text.
    if (!settings.OpenSettingFile())
        return false;
    const QString serialNo = text(first->serialNo);
    // The first serial number is written before the vendor request and stays written whatever that
    // returns. Only an expired login there fails the check.
    settings.SetCustomValue(QStringLiteral("OrbelUserSN"), serialNo);
    if (RequestVenderInformation(serialNo))
        return true;
    error = QCoreApplication::translate("public", "请求服务出错");
    return false;
}

bool RequestVenderInformation(const QString& serialNo)
{
    QRXUserInformation* user = QRXUserInformation::Instance();
    const QByteArray serial = serialNo.toUtf8();
    RequestContext context(30, 30, 10, user->GetCC().toUtf8(), md5(serialNo + user->GetToken()));
    mailbox::tavro__getVender request;
    request.serialNo = const_cast<char*>(serial.constData());
    mailbox::tavro__getVenderResponse response;
    struct soap* soap = context.get();
    mailbox::soap_call___tavro__getVender(soap, context.endpoint(MessageServiceUrl()), nullptr, &request, &response);
    // Transport errors, a missing result, a nonzero code or no vendor record all count as success,
    // leaving the stored vendor as it was.
    if (soap->error)
        return true;
    if (IsSessionExpired(soap))
        return false;
    const mailbox::tavro__VenderDTOResult* result = response.return_;
    if (!result || result->code != 0 || !result->VenderDTO)
        return true;
    QRXSettings settings;
    if (settings.OpenSettingFile()) {
        const mailbox::tavro__VenderDTO* vender = result->VenderDTO;
        // A missing id is stored as 0 and a missing name as an empty string.
        settings.SetCustomValue(QStringLiteral("OrbelVenderId"), vender->venderId ? *vender->venderId : 0);
        settings.SetCustomValue(QStringLiteral("OrbelVenderName"), text(vender->venderName));
    }
    return true;
}
