/*
 * Serves a fixed set of SOAP operations, each tied to one path, by checking a parsed request and
 * writing its reply. handle checks the operation's namespace and path against kOperations, records
 * wire-format deviations without refusing them, and calls one handler. Most handlers read their
 * arguments, call authenticate with the text the signature covers, and then write through result
 * and the SoapWriter held in Context. Context carries the request, the writer, the SoapOutcome
 * being built and the authenticated account between these steps. Login, registration, e-mail
 * binding, software queries and profile update change Catalogue accounts or devices in place.
 */
#include "soapservices.h"

#include "catalogue.h"
#include "soaprequest.h"
#include "soapwriter.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// path is where the operation is served. resultType is the xsi:type name of its return element.
// signedHeader says whether header cc and sign are expected, carrying ids _1 and _2.
struct OperationInfo {
    const char* name;
    const char* path;
    const char* resultType;
    bool signedHeader;
};

// operations() lists names in this order; pathOf and isSoapPath read the same table.
const OperationInfo kOperations[] = {
    {"userLogin", "/services/loginservice", "LoginResult", false},
    {"registePermit", "/services/loginservice", "RegisterResult", false},
    {"sendBindingEail", "/services/bindingservice", "WSResult", true},
    {"getUserFull", "/services/userservice", "GetUserFullResult", true},
    {"updateUserFull", "/services/userservice", "WSResult", true},
    {"getAllNationByLang", "/services/locationservice", "GetNationListResult", true},
    {"getProvinceByNidAndLang", "/services/locationservice", "GetProvinceListResult", true},
    {"getCityByPidAndLang", "/services/locationservice", "GetCityListResult", true},
    {"getRegisteredProductsForJox", "/services/productService", "ProductDTOResult", true},
    {"queryLatestDiagSofts", "/services/tavroJoxDiagSoftService", "TavroJoxSoftListResult", true},
    {"queryHistoryDiagSofts", "/services/tavroJoxDiagSoftService", "TavroJoxSoftListResult", true},
    {"queryLatestPublicSofts", "/services/tavroJoxPublicSoftService", "TavroJoxSoftListResult", true},
    {"getMobileAppSoftMaxVersion", "/services/publicSoftService", "SoftMaxVersionResult", true},
    // The RXWidgets user-centre client's message service.
    {"getVender", "/services/messageService", "VenderDTOResult", true},
    {"queryNewMessageCount", "/services/messageService", "NewMessageCountResult", true},
};

const char kLibraryPrefix[] = "tavro";

bool isMessageServiceOp(const QString& name)
{
    return name == QLatin1String("getVender") || name == QLatin1String("queryNewMessageCount");
}

// The library's product and message services carry an integer code and a
// data text; its login result has the same children as TavroDiag's.
bool hasIntCode(const QString& operation)
{
    // Every other operation, message service included, gets the extra data element in the library
    // form.
    return operation != QLatin1String("userLogin");
}

// Linear search; returns null for a name not in kOperations.
const OperationInfo* operationInfo(const QString& name)
{
    for (const OperationInfo& o : kOperations)
        if (name == QLatin1String(o.name))
            return &o;
    return nullptr;
}

QString md5Hex(const QString& text)
{
    // Hashes the UTF-8 bytes and gives 32 lower-case hex digits, the form isMd5Hex accepts.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

bool isMd5Hex(const QString& s)
{
    // Upper-case hex does not match, so an upper-case digest is noted as a wire issue.
    static const QRegularExpression re(QStringLiteral("^[0-9a-f]{32}$"));
    return re.match(s).hasMatch();
}

// Element kinds of the records written from JSON.
enum Kind { Text, Int, Long, DateTime };
// Text fields are written as strings, Int and Long as numbers, and DateTime as UTC text built by
// timeText.
struct Field {
    const char* name;
    Kind kind;
};

// The result of getUserFull after code and message, in element order.
const Field kProfileFields[] = {
    {"address", Text}, {"areaId", Text}, {"birthday", DateTime}, {"city", Text},
    {"companyName", Text}, {"continent", Text}, {"country", Text}, {"districtId", Text},
    {"email", Text}, {"familyPhone", Text}, {"firstName", Text}, {"isBindEmail", Int},
    {"isBindMobile", Int}, {"isSecurity", Int}, {"lastLoginTime", DateTime}, {"lastName", Text},
    {"latitude", Text}, {"longitude", Text}, {"markAddress", Text}, {"mobile", Text},
    {"nickName", Text}, {"officePhone", Text}, {"province", Text}, {"sex", Int},
    {"updatePwdTime", DateTime}, {"userId", Int}, {"userName", Text}, {"userTypeId", Int},
    {"zipCode", Text},
};

// The profile record of updateUserFull, in element order.
const Field kDtoFields[] = {
    {"address", Text}, {"birthdays", Long}, {"city", Text}, {"companyName", Text},
    {"continent", Text}, {"country", Text}, {"email", Text}, {"familyPhone", Text},
    {"firstName", Text}, {"lastName", Text}, {"latitude", Text}, {"longitude", Text},
    {"markAddress", Text}, {"mobile", Text}, {"nickName", Text}, {"officePhone", Text},
    {"province", Text}, {"sex", Int}, {"userId", Int}, {"userName", Text},
    {"userTypeId", Int}, {"zipCode", Text},
};

// The library's vendor record, in element order.
const Field kVenderFields[] = {
    {"address", Text}, {"areaId", Int}, {"city", Text}, {"contact", Text}, {"country", Text},
    {"createDate", DateTime}, {"creater", Text}, {"downloadAreaId", Int}, {"email", Text}, {"fax", Text},
    {"filialeId", Int}, {"forcetime", DateTime}, {"gender", Int}, {"ischina", Int}, {"lanId", Int},
    {"logonCount", Int}, {"logonDate", DateTime}, {"logonIp", Text}, {"mobil", Text}, {"password", Text},
    {"postCode", Text}, {"province", Text}, {"regDate", DateTime}, {"remark", Text}, {"reserved1", Text},
    {"softpass", Text}, {"telphone", Text}, {"type", Int}, {"updateDate", DateTime}, {"userName", Text},
    {"userType", Int}, {"validFlag", Int}, {"venderDesc", Text}, {"venderId", Int}, {"venderName", Text},
    {"viewUserinfor", Int},
};

// One software record, in element order.
const Field kSoftFields[] = {
    {"diagVehicleType", Text}, {"fileSize", Int}, {"freeUseEndTime", Text}, {"lanId", Int},
    {"purchased", Int}, {"serverCurrentTime", Text}, {"softApplicableArea", Text}, {"softExplain", Text},
    {"softId", Int}, {"softName", Text}, {"softPackageID", Text}, {"softUpdateTime", Text},
    {"versionDetailId", Int}, {"versionNo", Text},
};

// A JSON number is truncated toward zero, so 3.9 gives 3. A string is trimmed and parsed as a
// decimal. Other types read as an empty string and fail.
bool jsonInt(const QJsonValue& v, qint64* out)
{
    if (v.isDouble()) {
        *out = qint64(v.toDouble());
        return true;
    }
    bool ok = false;
    *out = v.toString().trimmed().toLongLong(&ok);
    return ok;
}

// A JSON number is taken as seconds since the epoch. A string must be ISO 8601, and one without an
// offset is read as local time by Qt.
bool jsonTime(const QJsonValue& v, qint64* out)
{
    if (v.isDouble()) {
        *out = qint64(v.toDouble());
        return true;
    }
    QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODate);
    if (!t.isValid())
        return false;
    *out = t.toSecsSinceEpoch();
    return true;
}

// Every negative time gives the same fixed text. Other values are written in UTC, without
// fractions, with a trailing Z.
QString timeText(qint64 secs)
{
    if (secs < 0)
        return QStringLiteral("1969-12-31T23:59:59Z");
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// Writes the fields of obj that the table names, in table order.
template <size_t N>
void writeFields(SoapWriter& w, const QJsonObject& obj, const Field (&fields)[N])
{
    // Keys of obj that the table does not name never appear. Absent or null fields are skipped,
    // and so are numbers or times that fail to convert.
    for (const Field& f : fields) {
        const QString name = QString::fromLatin1(f.name);
        if (!obj.contains(name) || obj.value(name).isNull())
            continue;
        const QJsonValue v = obj.value(name);
        qint64 n = 0;
        switch (f.kind) {
        case Text:
            // A numeric value in a text field is written as an integer, so 12.0 becomes "12".
            // Other non-string values become empty text.
            w.text(name, v.isDouble() ? QString::number(qint64(v.toDouble())) : v.toString());
            break;
        case Int:
        case Long:
            if (jsonInt(v, &n))
                w.number(name, n);
            break;
        case DateTime:
            if (jsonTime(v, &n))
                w.text(name, timeText(n));
            break;
        }
    }
}

} // namespace

// Holds the state of one request. req and op are references, so the SoapRequest must outlive the
// Context, as it does within handle.
struct SoapServices::Context {
    Context(const SoapRequest& r, const QString& replyNs)
        : req(r)
        , op(r.operation())
        , name(r.operation().name)
        , library(SoapServices::isLibraryForm(r))
        , writer(replyNs, SoapServices::replyPrefix(r))
        , replyNs(replyNs)
    {
    }
    const SoapRequest& req;
    const XmlNode& op;
    QString name;
    bool library;
    SoapWriter writer;
    QString replyNs;
    SoapOutcome out;
    Account* account = nullptr;
    bool replied = false;   // out.body is final
};

SoapServices::SoapServices(Catalogue* catalogue)
    : m_catalogue(catalogue)
{
}

// Returns an empty string for an unknown operation.
QString SoapServices::pathOf(const QString& operation)
{
    const OperationInfo* info = operationInfo(operation);
    return info ? QString::fromLatin1(info->path) : QString();
}

QStringList SoapServices::operations()
{
    QStringList out;
    for (const OperationInfo& o : kOperations)
        out << QString::fromLatin1(o.name);
    return out;
}

// The path must equal an operation's path exactly, case included.
bool SoapServices::isSoapPath(const QString& path)
{
    for (const OperationInfo& o : kOperations)
        if (path == QLatin1String(o.path))
            return true;
    return false;
}

// The message service operations are always in the library form. userLogin and
// getRegisteredProductsForJox are only when their element carries no xsi:type; no other operation
// ever is.
bool SoapServices::isLibraryForm(const SoapRequest& request)
{
    const XmlNode& op = request.operation();
    if (isMessageServiceOp(op.name))
        return true;
    return (op.name == QLatin1String("userLogin") || op.name == QLatin1String("getRegisteredProductsForJox"))
        && !op.hasType;
}

QString SoapServices::replyPrefix(const SoapRequest& request)
{
    return QString::fromLatin1(isLibraryForm(request) ? kLibraryPrefix : "ns1");
}

// Builds a complete reply outside handle; an unknown operation falls back to WSResult. A null
// message omits the message element, while an empty, non-null one writes it empty.
QByteArray SoapServices::codeReply(const QString& operation, const QString& replyNamespace,
                                   const QString& code, const QString& message, bool library)
{
    const OperationInfo* info = operationInfo(operation);
    const QString p = QString::fromLatin1(library ? kLibraryPrefix : "ns1");
    SoapWriter w(replyNamespace, p);
    w.open(p + ':' + operation + "Response", p + ':' + operation + "Response");
    w.open("return", p + ':' + QString::fromLatin1(info ? info->resultType : "WSResult"));
    w.text("code", code);
    if (library && hasIntCode(operation))
        w.text("data", QString());
    if (!message.isNull())
        w.text("message", message);
    return w.envelope();
}

// The reply holds only the empty response element, with no return record.
QByteArray SoapServices::noResultReply(const QString& operation, const QString& replyNamespace, bool library)
{
    const QString p = QString::fromLatin1(library ? kLibraryPrefix : "ns1");
    SoapWriter w(replyNamespace, p);
    w.open(p + ':' + operation + "Response", p + ':' + operation + "Response");
    return w.envelope();
}

SoapOutcome SoapServices::handle(const QString& path, const SoapRequest& request, const QString& replyNamespace)
{
    Context c(request, replyNamespace);
    const QString ns = request.serviceNamespace();
    const OperationInfo* info = operationInfo(c.name);

    // Both checks answer with a Client fault and status 500 before any handler runs. Posting
    // getUserFull to /services/loginservice, for example, fails the path check.
    if (!request.operationInServiceNamespace()) {
        c.out.status = 500;
        c.out.outcome = "client-fault";
        c.out.body = SoapWriter::fault(replyNamespace, "SOAP-ENV:Client",
                                       QString("Operation {%1}%2 is not in the service namespace").arg(c.op.ns, c.name));
        return c.out;
    }
    if (!info || path != QLatin1String(info->path)) {
        c.out.status = 500;
        c.out.outcome = "client-fault";
        c.out.body = SoapWriter::fault(replyNamespace, "SOAP-ENV:Client",
                                       QString("Method '%1' not implemented at %2").arg(c.name, path));
        return c.out;
    }

    // Where the request leaves its client's own wire form: noted, not refused.
    // The library writes no xsi:type and always sends its header block.
    if (c.library) {
        if (c.op.hasType)
            c.out.wireIssues << QString("request element carries xsi:type %1").arg(c.op.typeName);
        if (!request.hasHeader() || !request.hasAuth())
            c.out.wireIssues << "no auth:authenticate header block";
        for (const XmlNode* n : {request.ccNode(), request.signNode()})
            if (n && n->hasType)
                c.out.wireIssues << QString("header %1 carries xsi:type").arg(n->name);
    } else if (!c.op.hasType || c.op.typeNs != ns || c.op.typeName != c.name) {
        c.out.wireIssues << QString("request element without xsi:type ns1:%1").arg(c.name);
    }
    // Arguments are expected to be unqualified children of the operation element.
    for (const XmlNode& child : c.op.children)
        if (!child.ns.isEmpty())
            c.out.wireIssues << QString("child %1 is qualified").arg(child.qname);
    if (!request.hasHeader() && !c.library)
        c.out.wireIssues << "no SOAP-ENV:Header";
    // The cc and sign checks only apply to elements that are present; a missing one is left to
    // authenticate.
    if (info->signedHeader) {
        if (request.ccNode() && (request.ccNode()->id != "_1" || !request.ccNode()->ns.isEmpty()))
            c.out.wireIssues << "header cc is not the unqualified element with id _1";
        if (request.signNode() && (request.signNode()->id != "_2" || !request.signNode()->ns.isEmpty()))
            c.out.wireIssues << "header sign is not the unqualified element with id _2";
    } else if (c.library) {
        if (request.hasCc() || request.hasSign())
            c.out.wireIssues << "cc or sign in the header of an unsigned operation";
    } else if (request.hasAuth()) {
        c.out.wireIssues << "authentication block on an unsigned operation";
    }

    // Every name is in kOperations, because info was checked above. The names that reach the final
    // branch are therefore the three software queries.
    if (c.name == "userLogin")
        userLogin(c);
    else if (c.name == "registePermit")
        registePermit(c);
    else if (c.name == "sendBindingEail")
        sendBindingEail(c);
    else if (c.name == "getUserFull")
        getUserFull(c);
    else if (c.name == "updateUserFull")
        updateUserFull(c);
    else if (c.name == "getAllNationByLang" || c.name == "getProvinceByNidAndLang" || c.name == "getCityByPidAndLang")
        locationList(c);
    else if (c.name == "getRegisteredProductsForJox")
        getRegisteredProductsForJox(c);
    else if (c.name == "getMobileAppSoftMaxVersion")
        getMobileAppSoftMaxVersion(c);
    else if (c.name == "getVender")
        getVender(c);
    else if (c.name == "queryNewMessageCount")
        queryNewMessageCount(c);
    else
        softwareQuery(c);

    // When reject, expired paths or readInt faults have set replied, the body they set is kept.
    // Otherwise the writer's envelope is taken.
    if (!c.replied)
        c.out.body = c.writer.envelope();
    if (c.out.outcome.isEmpty())
        c.out.outcome = "ok";
    // authenticate sets out.account as soon as the cc is known, so a rejected sign still names the
    // account.
    if (c.account && c.out.account.isEmpty())
        c.out.account = c.account->userName;
    return c.out;
}

// Checks the header: a known CC and the signature over signedText and the
// account's token. Rejection is an empty body, the platform's answer to a
// token it does not accept; the profile update answers with a fault instead.
bool SoapServices::authenticate(Context& c, const QString& signedText)
{
    // A foreign block only causes rejection when no block in the service namespace is present.
    if (c.req.hasForeignAuth() && !c.req.hasAuth()) {
        reject(c, "authentication block in a foreign namespace");
        return false;
    }
    if (!c.req.hasAuth() || !c.req.hasCc()) {
        reject(c, "no cc in the header");
        return false;
    }
    Account* a = m_catalogue->accountByCc(c.req.cc());
    if (!a) {
        reject(c, "unknown cc " + c.req.cc());
        return false;
    }
    c.out.account = a->userName;
    // In the library form, expiry is checked before the sign, so an expired account gets the
    // expired reply even with a wrong sign. In the other form, expiry is never checked here.
    if (c.library && a->expired) {
        expired(c, "expired");
        return false;
    }
    // For example, getUserFull passes the header cc, so the expected sign is the MD5 of that cc
    // followed by the token.
    const QString expected = md5Hex(signedText + a->token);
    if (!c.req.hasSign() || c.req.sign() != expected) {
        reject(c, "bad sign");
        return false;
    }
    // c.account is only set on success; handlers dereference it only after a true return.
    c.account = a;
    return true;
}

void SoapServices::reject(Context& c, const QString& why)
{
    if (c.library) {
        // The library's services answer a login they do not accept with the
        // reply header of an expired one.
        expired(c, "auth-rejected: " + why);
        return;
    }
    c.replied = true;
    c.out.outcome = "auth-rejected: " + why;
    // Only updateUserFull gets a fault with status 500. Every other operation gets an envelope
    // with an empty body and the outcome's default status.
    if (c.name == "updateUserFull") {
        c.out.status = 500;
        c.out.body = SoapWriter::fault(c.replyNs, "ns1:InvalidToken", "Authentication failed");
        return;
    }
    SoapWriter empty(c.replyNs);
    c.out.body = empty.envelope();
}

// The library's expired login: a reply header whose one child begins with
// code -1 and message; the response after it carries the same code.
void SoapServices::expired(Context& c, const QString& outcome)
{
    // The header block uses the writer's prefix, so it matches the response element's prefix.
    const QString p = c.writer.prefix();
    c.writer.setHeader("<" + p.toUtf8() + ":authenticateResult><code>-1</code><message>login expired</message></"
                       + p.toUtf8() + ":authenticateResult>");
    result(c, "-1", "login expired");
    // Replaces the "code -1" outcome that result sets, so callers see "expired" or the rejection
    // reason.
    c.out.outcome = outcome;
}

// Starts the response and its result record with code and message.
void SoapServices::result(Context& c, const QString& code, const QString& message)
{
    // Dereferences info without a check. handle only runs handlers for names in kOperations, so
    // info is found.
    const OperationInfo* info = operationInfo(c.name);
    const QString p = c.writer.prefix();
    c.writer.open(p + ':' + c.name + "Response", p + ':' + c.name + "Response");
    c.writer.open("return", p + ':' + QString::fromLatin1(info->resultType));
    c.writer.text("code", code);
    // In the library form, data comes between code and message, except for userLogin.
    if (c.library && hasIntCode(c.name))
        c.writer.text("data", QString());
    c.writer.text("message", message);
    c.out.code = code;
    // A non-zero code becomes the outcome, such as "code 401". Code "0" leaves the outcome empty,
    // and handle turns that into "ok".
    if (code != "0")
        c.out.outcome = "code " + code;
}

// An int child: required ones read as 0 when absent; a text that is not a
// 32-bit decimal number is the client's fault.
bool SoapServices::readInt(Context& c, const XmlNode& parent, const QString& name, bool required, qint64* value,
                           bool* present, bool wide)
{
    // An absent element, or a nil one that is not required, yields value 0, present false and
    // success. A nil required element is a fault.
    const XmlNode* n = parent.child(name);
    *value = 0;
    *present = false;
    if (!n || (n->nil && !required))
        return true;
    bool ok = false;
    const qint64 v = n->text.trimmed().toLongLong(&ok);
    // For example, "12a" is a fault, and "3000000000" is a fault unless wide. On a fault replied
    // is set, so handle keeps the fault body, and the caller must return at once.
    if (!ok || n->nil || (!wide && (v < INT32_MIN || v > INT32_MAX))) {
        c.replied = true;
        c.out.status = 500;
        c.out.outcome = "client-fault";
        c.out.body = SoapWriter::fault(c.replyNs, "SOAP-ENV:Client",
                                       QString("Element %1 is not a number: '%2'").arg(name, n->text),
                                       c.writer.prefix());
        return false;
    }
    *value = v;
    *present = true;
    return true;
}

// A nil element counts as absent.
static const XmlNode* textNode(const XmlNode& op, const char* name)
{
    const XmlNode* n = op.child(QString::fromLatin1(name));
    return n && !n->nil ? n : nullptr;
}

static QString text(const XmlNode& op, const char* name)
{
    const XmlNode* n = textNode(op, name);
    return n ? n->text : QString();
}

// Login is not signed; it returns the cc and token that the signed operations need.
void SoapServices::userLogin(Context& c)
{
    const QString key = text(c.op, "loginKey");
    const QString password = text(c.op, "password");
    if (key.isEmpty() || password.isEmpty()) {
        result(c, "401", "user name or password empty");
        return;
    }
    if (!isMd5Hex(password))
        c.out.wireIssues << "password is not an MD5 digest in lower-case hex";
    // The key is tried as a user name first, then as an e-mail address.
    Account* a = m_catalogue->accountByName(key);
    if (!a)
        a = m_catalogue->accountByEmail(key);
    if (!a) {
        result(c, "384", "no such user");
        return;
    }
    c.out.account = a->userName;
    if (a->reserved) {
        result(c, "398", "account number reserved by the system");
        return;
    }
    // The stored MD5 is compared with the sent text as it is, case included. Registration stores
    // the MD5 of the plain password it receives.
    if (password != a->passwordMd5) {
        result(c, "383", "wrong password");
        return;
    }
    if (a->expired) {
        // A new login ends the expired one with a new token: requests signed
        // with the old token are not accepted any more.
        a->expired = false;
        // The login counter and the current time make each new token differ from the old one.
        a->token = md5Hex(a->userName + a->cc + QString::number(++a->logins)
                          + QString::number(QDateTime::currentMSecsSinceEpoch()));
    }
    c.account = a;
    result(c, "0", "success");
    c.writer.text("cc", a->cc);
    // serverSystemTime is in milliseconds; an account's fixed value takes precedence over the
    // clock.
    c.writer.number("serverSystemTime", a->hasServerTime ? a->serverSystemTime : QDateTime::currentMSecsSinceEpoch());
    c.writer.text("token", a->token);
    c.writer.text("userName", a->userName);
}

void SoapServices::registePermit(Context& c)
{
    // A user name is a letter followed by 4 to 19 letters, digits, underscores, hyphens or spaces,
    // or 5 to 20 digits. Passwords are 6 to 20 non-space characters, and a phone number may be
    // empty.
    static const QRegularExpression nameRe(QStringLiteral("^([A-Za-z][A-Za-z0-9_\\- ]{4,19}|[0-9]{5,20})$"));
    static const QRegularExpression passwordRe(QStringLiteral("^\\S{6,20}$"));
    static const QRegularExpression emailRe(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    static const QRegularExpression phoneRe(QStringLiteral("^[0-9+()\\- ]{0,20}$"));

    const QString userName = text(c.op, "userName");
    const QString password = text(c.op, "password");
    const QString email = text(c.op, "email");
    const QString mobile = text(c.op, "mobile");
    const QString officePhone = text(c.op, "officePhone");

    // The first failing check decides the code. A bad name and a bad e-mail together give 393.
    if (!nameRe.match(userName).hasMatch()) {
        result(c, "393", "user name has a wrong format");
    } else if (m_catalogue->accountByName(userName)) {
        result(c, "396", "user name already exists");
    } else if (!passwordRe.match(password).hasMatch()) {
        result(c, "392", "password has a wrong format");
    } else if (email.isEmpty()) {
        result(c, "397", "no e-mail address");
    } else if (!emailRe.match(email).hasMatch()) {
        result(c, "395", "e-mail address has a wrong format");
    } else if (m_catalogue->accountByEmail(email)) {
        result(c, "382", "e-mail address already in use");
    } else if (!phoneRe.match(mobile).hasMatch()) {
        result(c, "394", "mobile phone number has a wrong format");
    } else if (!phoneRe.match(officePhone).hasMatch()) {
        result(c, "390", "office phone number has a wrong format");
    } else {
        Account a;
        a.userName = userName;
        a.passwordMd5 = md5Hex(password);
        a.cc = m_catalogue->nextCc();
        a.token = md5Hex(userName + a.cc + QString::number(QDateTime::currentMSecsSinceEpoch()));
        a.email = email;
        a.profile.insert("userId", m_catalogue->nextUserId());
        a.profile.insert("userName", userName);
        a.profile.insert("email", email);
        a.profile.insert("mobile", mobile);
        a.profile.insert("officePhone", officePhone);
        a.profile.insert("isBindEmail", 0);
        a.profile.insert("userTypeId", 1);
        Account& added = m_catalogue->addAccount(a);
        c.account = &added;
        result(c, "0", "success");
        c.writer.text("cc", added.cc);
    }
}

void SoapServices::sendBindingEail(Context& c)
{
    const QString cc = text(c.op, "cc");
    const QString password = text(c.op, "password");
    const QString email = text(c.op, "email");
    // The sign covers the body's cc, password and e-mail, joined in that order. Authentication
    // runs before validation, so even empty fields need a valid sign.
    if (!authenticate(c, cc + password + email))
        return;
    static const QRegularExpression emailRe(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (cc != c.account->cc) {
        result(c, "402", "cc does not match the header");
    } else if (password != c.account->passwordMd5) {
        result(c, "383", "wrong password");
    } else if (email.isEmpty()) {
        result(c, "397", "no e-mail address");
    } else if (!emailRe.match(email).hasMatch()) {
        result(c, "395", "e-mail address has a wrong format");
    } else if (Account* other = m_catalogue->accountByEmail(email); other && other != c.account) {
        result(c, "388", "e-mail address already bound");
    } else {
        // The account is marked bound at once; nothing else is done here.
        c.account->email = email;
        c.account->profile.insert("email", email);
        c.account->profile.insert("isBindEmail", 1);
        result(c, "0", "binding mail sent");
    }
}

void SoapServices::getUserFull(Context& c)
{
    const QString cc = text(c.op, "cc");
    // The sign covers the header cc, not the cc in the body.
    if (!authenticate(c, c.req.cc()))
        return;
    if (cc.isEmpty()) {
        result(c, "401", "cc empty");
        return;
    }
    if (cc != c.account->cc) {
        result(c, "402", "cc does not match the header");
        return;
    }
    // Works on a copy, filling in userName and e-mail from the account when the profile lacks
    // them. Only fields named in kProfileFields are written.
    QJsonObject profile = c.account->profile;
    if (!profile.contains("userName"))
        profile.insert("userName", c.account->userName);
    if (!profile.contains("email") && !c.account->email.isEmpty())
        profile.insert("email", c.account->email);
    result(c, "0", "success");
    writeFields(c.writer, profile, kProfileFields);
}

void SoapServices::updateUserFull(Context& c)
{
    // A nil record counts as absent; the request is still authenticated, over an empty signed
    // text.
    const XmlNode* dto = c.op.child("userFullDTO");
    if (dto && dto->nil)
        dto = nullptr;
    // The sign covers every present field in element order, then the token.
    QString signedText;
    QJsonObject values;
    if (dto) {
        for (const Field& f : kDtoFields) {
            const QString name = QString::fromLatin1(f.name);
            if (f.kind == Text) {
                if (const XmlNode* n = textNode(*dto, f.name)) {
                    signedText += n->text;
                    values.insert(name, n->text);
                }
                continue;
            }
            qint64 v = 0;
            bool present = false;
            // A malformed number is a Client fault before authentication, so it faults even
            // without a valid sign. birthdays is Long, so it escapes the 32-bit range check.
            if (!readInt(c, *dto, name, false, &v, &present, f.kind == Long))
                return;
            if (present) {
                signedText += QString::number(v);
                values.insert(name, double(v));
            }
        }
    }
    if (!authenticate(c, signedText))
        return;
    if (!dto) {
        result(c, "401", "no profile record");
        return;
    }
    // Only the fields that were sent overwrite the stored ones; others keep their values.
    for (auto it = values.begin(); it != values.end(); ++it) {
        // birthdays is stored as birthday, and getUserFull writes it through jsonTime as seconds
        // since the epoch.
        if (it.key() == "birthdays")
            c.account->profile.insert("birthday", it.value());
        else
            c.account->profile.insert(it.key(), it.value());
    }
    result(c, "0", "profile saved");
}

void SoapServices::locationList(Context& c)
{
    if (!authenticate(c, c.req.cc()))
        return;
    const QString language = text(c.op, "language");
    const bool nations = c.name == "getAllNationByLang";
    const bool provinces = c.name == "getProvinceByNidAndLang";
    // Provinces are keyed by nid and cities by pid.
    const QString key = nations ? QString() : text(c.op, provinces ? "nid" : "pid");
    if (language.isEmpty() || (!nations && key.isEmpty())) {
        result(c, "401", "request parameter empty");
        return;
    }
    // An unknown language falls back to the English list. With neither, the reply is code 0 with
    // an empty list.
    const QVector<Place>* places = m_catalogue->nations(language);
    if (!places)
        places = m_catalogue->nations("en");
    QVector<Place> found;
    if (places) {
        if (nations) {
            found = *places;
        } else {
            // Provinces come from the nation whose code equals nid. Cities come from any province
            // of any nation whose code equals pid. When several match, the last match wins.
            for (const Place& n : *places) {
                if (provinces && n.code == key)
                    found = n.children;
                if (!provinces)
                    for (const Place& p : n.children)
                        if (p.code == key)
                            found = p.children;
            }
        }
    }
    result(c, "0", "success");
    // Each entry is its own list element, repeated directly inside the return record with no
    // wrapper.
    const QString list = nations ? "nationList" : provinces ? "provinceList" : "cityList";
    const QString type = nations ? "ns1:nationDTO" : provinces ? "ns1:provinceDTO" : "ns1:cityDTO";
    const QString codeTag = nations ? "ncode" : provinces ? "pcode" : "ccode";
    const QString nameTag = nations ? "nname" : provinces ? "pname" : "cname";
    for (const Place& p : found) {
        c.writer.open(list, type);
        c.writer.text(codeTag, p.code);
        c.writer.text(nameTag, p.name);
        c.writer.close();
    }
}

void SoapServices::getRegisteredProductsForJox(Context& c)
{
    const QString cc = text(c.op, "cc");
    const QString productType = text(c.op, "productType");
    // The sign covers the body's cc followed by productType.
    if (!authenticate(c, cc + productType))
        return;
    if (cc.isEmpty() || productType.isEmpty()) {
        result(c, "401", "request parameter empty");
        return;
    }
    if (cc != c.account->cc) {
        result(c, "402", "cc does not match the header");
        return;
    }
    result(c, "0", "success");
    // The library sends the product type in lower case.
    const Qt::CaseSensitivity cs = c.library ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (const Device& d : c.account->devices) {
        if (d.productType.compare(productType, cs) != 0)
            continue;
        // Each matching device gets one product record; optional fields are left out when unset or
        // empty.
        c.writer.open("productDTOs", c.writer.prefix() + ":ProductDTO");
        if (d.hasPdtState)
            c.writer.number("pdtState", d.pdtState);
        if (!d.productConfigName.isEmpty())
            c.writer.text("productConfigName", d.productConfigName);
        c.writer.text("serialNo", d.serialNo);
        if (!d.venderName.isEmpty())
            c.writer.text("venderName", d.venderName);
        c.writer.close();
    }
}

void SoapServices::softwareQuery(Context& c)
{
    const bool diag = c.name == "queryLatestDiagSofts";
    const bool history = c.name == "queryHistoryDiagSofts";
    const QString cc = text(c.op, "cc");
    const QString serialNo = text(c.op, "serialNo");
    qint64 softId = 0, lanId = 0, defaultLanId = 0;
    bool present = false;
    // softId is only read for the history query. Absent required numbers read as 0, and the
    // present flag is not checked.
    if ((history && !readInt(c, c.op, "softId", true, &softId, &present))
        || !readInt(c, c.op, "lanId", true, &lanId, &present)
        || !readInt(c, c.op, "defaultLanId", true, &defaultLanId, &present))
        return;

    // For example, the latest-diagnostic query with cc "A", serialNo "S", lanId 3 and defaultLanId
    // 1 signs "AS31". History inserts softId after the serial number, and the public query omits
    // cc.
    QString signedText;
    if (diag)
        signedText = cc;
    signedText += serialNo;
    if (history)
        signedText += QString::number(softId);
    signedText += QString::number(lanId) + QString::number(defaultLanId);
    if (!authenticate(c, signedText))
        return;

    if (serialNo.isEmpty() || (diag && cc.isEmpty())) {
        result(c, "401", "request parameter empty");
        return;
    }
    if (diag && cc != c.account->cc) {
        result(c, "402", "cc does not match the header");
        return;
    }
    Device* device = nullptr;
    // When two devices share a serial number, the last one wins.
    for (Device& d : c.account->devices)
        if (d.serialNo == serialNo)
            device = &d;
    if (!device) {
        result(c, "402", "serial number is not registered to the account");
        return;
    }
    if (diag && !device->newSerialNo.isEmpty()) {
        // The platform changed the device's connector data: the message
        // carries the serial number the client must use from now on.
        const QString renamed = device->newSerialNo;
        // Clearing newSerialNo makes the rename happen once; a later query with the new serial
        // number proceeds normally.
        device->serialNo = renamed;
        device->newSerialNo.clear();
        result(c, "664", renamed);
        return;
    }

    // Versions of the asked language, else of the default language; newest first.
    auto versionsOf = [&](const Software& s) {
        QVector<const SoftVersion*> out;
        // For example, lanId 3 with no versions in language 3 falls back to defaultLanId's
        // versions. The order is that of s.versions.
        for (qint64 lang : {lanId, defaultLanId}) {
            for (const SoftVersion& v : s.versions)
                if (v.lanId == lang)
                    out.append(&v);
            if (!out.isEmpty())
                break;
        }
        return out;
    };
    auto writeRecord = [&](const Software& s, const SoftVersion& v) {
        // The version's fields override the software's fields, and the four identifiers override
        // both.
        QJsonObject record = s.fields;
        for (auto it = v.fields.begin(); it != v.fields.end(); ++it)
            record.insert(it.key(), it.value());
        record.insert("softId", s.softId);
        record.insert("lanId", v.lanId);
        record.insert("versionDetailId", v.versionDetailId);
        record.insert("versionNo", v.versionNo);
        c.writer.open("tavroJoxSoft", "ns1:TavroJoxSoft");
        writeFields(c.writer, record, kSoftFields);
        c.writer.close();
    };

    if (history) {
        const Software* soft = m_catalogue->diagnosticById(int(softId));
        // The software must exist and also be in the device's diagnostic list, or the reply is
        // 404.
        if (!soft || !m_catalogue->diagnosticFor(*device).contains(soft)) {
            result(c, "404", "no such software");
            return;
        }
        const QVector<const SoftVersion*> versions = versionsOf(*soft);
        // Index 0 is the current version, so history lists from index 1, and fewer than two
        // versions leaves nothing earlier.
        if (versions.size() < 2) {
            result(c, "607", "no earlier versions");
            return;
        }
        result(c, "0", "success");
        c.writer.open("tavroJoxSoftList");
        for (int i = 1; i < versions.size(); ++i)
            writeRecord(*soft, *versions[i]);
        c.writer.close();
        return;
    }

    const QVector<const Software*> softs = diag ? m_catalogue->diagnosticFor(*device) : m_catalogue->publicFor(*device);
    result(c, "0", "success");
    c.writer.open("tavroJoxSoftList");
    // Software with no version in either language is left out of the list.
    for (const Software* s : softs) {
        const QVector<const SoftVersion*> versions = versionsOf(*s);
        if (!versions.isEmpty())
            writeRecord(*s, *versions.first());
    }
    c.writer.close();
}

void SoapServices::getMobileAppSoftMaxVersion(Context& c)
{
    const QString versionNo = text(c.op, "versionNo");
    qint64 pdtType = 0, lanId = 0;
    bool hasPdtType = false, hasLanId = false;
    if (!readInt(c, c.op, "pdtType", false, &pdtType, &hasPdtType)
        || !readInt(c, c.op, "lanId", false, &lanId, &hasLanId))
        return;
    // Only numbers that are present are signed. For example, versionNo "2.1" with lanId 3 and no
    // pdtType signs "2.13".
    QString signedText = versionNo;
    if (hasPdtType)
        signedText += QString::number(pdtType);
    if (hasLanId)
        signedText += QString::number(lanId);
    if (!authenticate(c, signedText))
        return;
    // An absent pdtType passes 0, together with a flag telling the catalogue it was absent.
    const MobileApp* app = m_catalogue->mobileApp(int(pdtType), int(lanId), !hasPdtType);
    result(c, "0", "success");
    // Without a matching app, the reply is a success with no SoftMaxVersion record.
    if (!app)
        return;
    c.writer.open("SoftMaxVersion", "ns1:SoftMaxVersion");
    c.writer.number("forceUpgrade", app->forceUpgrade);
    if (!app->softDescription.isEmpty())
        c.writer.text("softDescription", app->softDescription);
    c.writer.number("versionDetailId", app->versionDetailId);
    c.writer.text("versionNo", app->versionNo);
    c.writer.close();
}

void SoapServices::getVender(Context& c)
{
    const QString serialNo = text(c.op, "serialNo");
    // The sign covers the body's serial number alone.
    if (!authenticate(c, serialNo))
        return;
    if (serialNo.isEmpty()) {
        result(c, "401", "serial number empty");
        return;
    }
    const Device* device = nullptr;
    for (const Device& d : c.account->devices)
        if (d.serialNo == serialNo)
            device = &d;
    if (!device) {
        result(c, "402", "serial number is not registered to the account");
        return;
    }
    result(c, "0", "success");
    // A device without vender data gets a success with no VenderDTO record.
    if (device->vender.isEmpty())
        return;
    c.writer.open("VenderDTO", c.writer.prefix() + ":VenderDTO");
    writeFields(c.writer, device->vender, kVenderFields);
    c.writer.close();
}

void SoapServices::queryNewMessageCount(Context& c)
{
    qint64 cc = 0;
    bool present = false;
    // cc is read as a required 32-bit number here, and that happens before authentication.
    if (!readInt(c, c.op, "cc", true, &cc, &present))
        return;
    if (!authenticate(c, c.req.cc()))
        return;
    if (!present || cc == 0) {
        result(c, "401", "cc empty");
        return;
    }
    // The number is compared in decimal text, so a cc element "007" reads as 7 and is compared as
    // "7".
    if (QString::number(cc) != c.account->cc) {
        result(c, "402", "cc does not match the header");
        return;
    }
    result(c, "0", "success");
    c.writer.number("newMessageCount", c.account->newMessageCount);
}
