/*
 * Reads a JSON data file of accounts, their devices, diagnostic and public software with versions,
 * mobile applications and places into plain structs, refusing the whole file at the first invalid
 * or duplicate entry. load parses into a fresh Catalogue and copies it over this one only on
 * success, so a failed load keeps the previous data. The raw text is kept so that restore can
 * parse it again, and a package key set from outside survives both load and restore. Lookups hand
 * out pointers into the member containers, which stay valid only until the next load or restore. A
 * single set makes every versionDetailId unique across diagnostic software, public software and
 * mobile applications.
 */
#include "catalogue.h"

#include <QCryptographicHash>

#include <cstdint>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

// Stores the message only when the caller asked for one, and always returns false so callers can
// write return fail(...).
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Integers may be written as JSON numbers or as decimal texts.
bool readInt(const QJsonValue& v, qint64* out)
{
    // JSON numbers arrive as doubles, and the cast drops any fraction toward zero: 12.9 reads as
    // 12.
    if (v.isDouble()) {
        *out = qint64(v.toDouble());
        return true;
    }
    // Text must be a whole decimal number: "42" gives true and 42, while "4x" or "" gives false.
    if (v.isString()) {
        bool ok = false;
        *out = v.toString().toLongLong(&ok);
        return ok;
    }
    return false;
}

// Accepts one string or an array of them: "A" gives ["A"]. A string yields an empty array, so the
// loop adds nothing for it. Non-string array elements become empty strings, and any other value
// gives an empty list, which the device filters treat as no restriction.
QStringList readStrings(const QJsonValue& v)
{
    QStringList out;
    if (v.isString())
        out << v.toString();
    for (const QJsonValue& e : v.toArray())
        out << e.toString();
    return out;
}

// Accepts only lower-case digits, so callers must lower-case the text before asking.
bool isMd5Hex(const QString& s)
{
    if (s.size() != 32)
        return false;
    for (QChar c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Recurses over at most three levels. Children are read from "provinces" at depth 0 and from
// "cities" at depth 1, and nothing deeper is read. where grows with each code, for example
// "locations/xx/A/B", so that an error names the entry's full path. Non-object entries become
// empty objects and fail the code check.
bool parsePlaces(const QJsonArray& list, int depth, QVector<Place>* out, const QString& where, QString* error)
{
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        Place p;
        p.code = o.value("code").toString();
        p.name = o.value("name").toString();
        if (p.code.isEmpty())
            return fail(error, where + ": a place without \"code\"");
        const char* childKey = depth == 0 ? "provinces" : depth == 1 ? "cities" : nullptr;
        if (childKey && !parsePlaces(o.value(childKey).toArray(), depth + 1, &p.children, where + "/" + p.code, error))
            return false;
        out->append(p);
    }
    return true;
}

// versionIds is shared with the caller, so a versionDetailId already used by an earlier list is
// also refused.
bool parseSoftware(const QJsonArray& list, const QString& kind, QVector<Software>* out, QSet<int>* versionIds, QString* error)
{
    for (const QJsonValue& v : list) {
        QJsonObject o = v.toObject();
        Software s;
        qint64 id = 0;
        if (!readInt(o.value("softId"), &id))
            return fail(error, kind + ": a software without a numeric \"softId\"");
        s.softId = int(id);
        s.productTypes = readStrings(o.value("productTypes"));
        s.serialNos = readStrings(o.value("serialNos"));
        const QJsonArray versions = o.value("versions").toArray();
        // The known keys are taken out so that fields holds only the remaining record elements,
        // passed on as they are.
        o.remove("softId");
        o.remove("productTypes");
        o.remove("serialNos");
        o.remove("versions");
        s.fields = o;
        for (const QJsonValue& vv : versions) {
            QJsonObject vo = vv.toObject();
            SoftVersion ver;
            qint64 n = 0;
            if (!readInt(vo.value("versionDetailId"), &n))
                return fail(error, QString("%1 %2: a version without a numeric \"versionDetailId\"").arg(kind).arg(s.softId));
            ver.versionDetailId = int(n);
            // The first repeat of an id stops the whole load, not just this software.
            if (versionIds->contains(ver.versionDetailId))
                return fail(error, QString("versionDetailId %1 is used twice").arg(ver.versionDetailId));
            versionIds->insert(ver.versionDetailId);
            ver.versionNo = vo.value("versionNo").toString();
            if (!readInt(vo.value("lanId"), &n))
                return fail(error, QString("%1 %2: version %3 without a numeric \"lanId\"").arg(kind).arg(s.softId).arg(ver.versionDetailId));
            ver.lanId = int(n);
            ver.package = vo.value("package").toObject();
            vo.remove("versionDetailId");
            vo.remove("versionNo");
            vo.remove("lanId");
            vo.remove("package");
            ver.fields = vo;
            s.versions.append(ver);
        }
        out->append(s);
    }
    return true;
}

// Both filters must pass, and an empty filter passes every device: productTypes ["A"] with no
// serialNos admits any device of type A, whatever its serial number.
bool deviceMatches(const Software& s, const Device& d)
{
    if (!s.productTypes.isEmpty() && !s.productTypes.contains(d.productType))
        return false;
    if (!s.serialNos.isEmpty() && !s.serialNos.contains(d.serialNo))
        return false;
    return true;
}

} // namespace

const char* Catalogue::defaultNamespace()
{
    return "http://www.tavrodiag.example";
}

bool Catalogue::loadFile(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, QString("cannot read %1: %2").arg(path, f.errorString()));
    return load(f.readAll(), error);
}

bool Catalogue::load(const QByteArray& json, QString* error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    // fromJson gives a null document on a syntax error; the offset is the byte position where
    // parsing stopped.
    if (doc.isNull())
        return fail(error, QString("data is not JSON: %1 at offset %2").arg(pe.errorString()).arg(pe.offset));
    if (!doc.isObject())
        return fail(error, "data must be a JSON object");
    // Parsing into a separate object means a failure partway through leaves this catalogue
    // untouched.
    Catalogue next;
    if (!next.parse(doc.object(), error))
        return false;
    // The source is kept for restore, and the key override is carried over because it does not
    // come from the data.
    next.m_source = json;
    next.m_keyOverride = m_keyOverride;
    *this = next;
    return true;
}

// Parses the kept text again, dropping accounts added or changed since. The error is ignored: the
// text parsed once already, and if nothing was ever loaded the empty text fails and leaves the
// catalogue unchanged.
void Catalogue::restore()
{
    const QByteArray source = m_source;
    const QByteArray key = m_keyOverride;
    QString ignored;
    load(source, &ignored);
    m_keyOverride = key;
}

bool Catalogue::parse(const QJsonObject& root, QString* error)
{
    // A missing or non-string namespace falls back to the default; only an explicit empty string
    // is refused.
    m_namespace = root.value("namespace").toString(QString::fromLatin1(defaultNamespace()));
    if (m_namespace.isEmpty())
        return fail(error, "\"namespace\" is empty");
    const QString keyHex = root.value("packageKey").toString();
    m_packageKey = QByteArray::fromHex(keyHex.toLatin1());
    // Round trip: the decoded bytes, encoded again, must match the lower-cased text, so any
    // character that fromHex skips makes the two differ. A missing key stays empty and is
    // accepted.
    if (!keyHex.isEmpty() && m_packageKey.toHex() != keyHex.toLower().toLatin1())
        return fail(error, "\"packageKey\" is not hexadecimal");
    m_oldWeb = root.value("oldWeb").toObject();

    // User names and cc values must be unique among accounts, and serial numbers unique across all
    // devices of all accounts.
    QSet<QString> names, ccs, serials;
    for (const QJsonValue& v : root.value("accounts").toArray()) {
        const QJsonObject o = v.toObject();
        Account a;
        a.userName = o.value("userName").toString();
        a.cc = o.value("cc").toString();
        a.token = o.value("token").toString();
        a.email = o.value("email").toString();
        if (a.userName.isEmpty() || a.cc.isEmpty() || a.token.isEmpty())
            return fail(error, "an account needs \"userName\", \"cc\" and \"token\"");
        if (names.contains(a.userName) || ccs.contains(a.cc))
            return fail(error, QString("account %1: user name or cc used twice").arg(a.userName));
        names.insert(a.userName);
        ccs.insert(a.cc);
        // A given passwordMd5 takes priority; otherwise the MD5 of the UTF-8 "password" text is
        // stored, so both forms end up as 32 lower-case hex digits.
        if (o.contains("passwordMd5")) {
            a.passwordMd5 = o.value("passwordMd5").toString().toLower();
            if (!isMd5Hex(a.passwordMd5))
                return fail(error, QString("account %1: \"passwordMd5\" is not 32 hex digits").arg(a.userName));
        } else {
            a.passwordMd5 = QString::fromLatin1(QCryptographicHash::hash(o.value("password").toString().toUtf8(),
                                                                          QCryptographicHash::Md5).toHex());
        }
        qint64 t = 0;
        if (o.contains("serverSystemTime")) {
            if (!readInt(o.value("serverSystemTime"), &t))
                return fail(error, QString("account %1: \"serverSystemTime\" is not a number").arg(a.userName));
            a.hasServerTime = true;
            a.serverSystemTime = t;
        }
        a.reserved = o.value("reserved").toBool();
        if (o.contains("newMessageCount")) {
            // Checks the range before the int cast, so 3000000000 is refused instead of wrapping.
            if (!readInt(o.value("newMessageCount"), &t) || t < INT32_MIN || t > INT32_MAX)
                return fail(error, QString("account %1: \"newMessageCount\" is not a 32-bit number").arg(a.userName));
            a.newMessageCount = int(t);
        }
        a.profile = o.value("profile").toObject();
        for (const QJsonValue& dv : o.value("devices").toArray()) {
            const QJsonObject d = dv.toObject();
            Device dev;
            dev.serialNo = d.value("serialNo").toString();
            dev.productType = d.value("productType").toString();
            dev.productConfigName = d.value("productConfigName").toString();
            dev.venderName = d.value("venderName").toString();
            dev.newSerialNo = d.value("newSerialNo").toString();
            // An absent vender becomes an empty object, meaning none; a present value of any other
            // type is refused.
            if (d.contains("vender") && !d.value("vender").isObject())
                return fail(error, QString("device %1: \"vender\" is not an object").arg(dev.serialNo));
            dev.vender = d.value("vender").toObject();
            // An unreadable pdtState leaves hasPdtState false instead of failing the load.
            if (d.contains("pdtState")) {
                dev.hasPdtState = readInt(d.value("pdtState"), &t);
                dev.pdtState = int(t);
            }
            // The serial number is checked only after the other fields are read, but a device
            // without one still stops the whole load.
            if (dev.serialNo.isEmpty())
                return fail(error, QString("account %1: a device without \"serialNo\"").arg(a.userName));
            if (serials.contains(dev.serialNo))
                return fail(error, QString("serial number %1 is used twice").arg(dev.serialNo));
            serials.insert(dev.serialNo);
            a.devices.append(dev);
        }
        m_accounts.append(a);
    }

    // Diagnostic software is read before public software and mobile applications, so a duplicate
    // id is reported on whichever of them comes later.
    const QJsonObject software = root.value("software").toObject();
    QSet<int> versionIds;
    if (!parseSoftware(software.value("diagnostic").toArray(), "diagnostic", &m_diagnostic, &versionIds, error))
        return false;
    if (!parseSoftware(software.value("public").toArray(), "public", &m_public, &versionIds, error))
        return false;
    for (const QJsonValue& v : software.value("mobileApps").toArray()) {
        const QJsonObject o = v.toObject();
        MobileApp m;
        qint64 n = 0;
        if (!readInt(o.value("versionDetailId"), &n))
            return fail(error, "a mobile application without a numeric \"versionDetailId\"");
        m.versionDetailId = int(n);
        if (versionIds.contains(m.versionDetailId))
            return fail(error, QString("versionDetailId %1 is used twice").arg(m.versionDetailId));
        versionIds.insert(m.versionDetailId);
        // Missing or non-numeric fields take defaults here instead of failing the load, unlike
        // versionDetailId.
        m.pdtType = readInt(o.value("pdtType"), &n) ? int(n) : 215;
        m.lanId = readInt(o.value("lanId"), &n) ? int(n) : 0;
        m.forceUpgrade = readInt(o.value("forceUpgrade"), &n) ? int(n) : 0;
        m.versionNo = o.value("versionNo").toString();
        m.softDescription = o.value("softDescription").toString();
        m.package = o.value("package").toObject();
        m_mobileApps.append(m);
    }

    const QJsonObject locations = root.value("locations").toObject();
    // Each key of "locations" becomes the language key that nations() looks up.
    for (auto it = locations.begin(); it != locations.end(); ++it) {
        QVector<Place> places;
        if (!parsePlaces(it.value().toArray(), 0, &places, "locations/" + it.key(), error))
            return false;
        m_places.insert(it.key(), places);
    }
    return true;
}

// Compares only userName, exactly and with case.
Account* Catalogue::accountByName(const QString& nameOrEmail)
{
    for (Account& a : m_accounts)
        if (a.userName == nameOrEmail)
            return &a;
    return nullptr;
}

Account* Catalogue::accountByCc(const QString& cc)
{
    for (Account& a : m_accounts)
        if (a.cc == cc)
            return &a;
    return nullptr;
}

// An empty query returns null at once, so accounts that have no email are never matched by it;
// otherwise the comparison ignores case.
Account* Catalogue::accountByEmail(const QString& email)
{
    if (email.isEmpty())
        return nullptr;
    for (Account& a : m_accounts)
        if (a.email.compare(email, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

// Nothing is checked here for duplicates; the returned reference stays valid after further appends
// because m_accounts is a QList.
Account& Catalogue::addAccount(const Account& account)
{
    m_accounts.append(account);
    return m_accounts.last();
}

// Takes the largest numeric cc, with 100000 as the floor, and adds one; non-numeric cc values are
// ignored. For "100005" and "abc" the result is "100006", and for no accounts it is "100001".
QString Catalogue::nextCc() const
{
    qint64 top = 100000;
    for (const Account& a : m_accounts) {
        bool ok = false;
        const qint64 n = a.cc.toLongLong(&ok);
        if (ok && n > top)
            top = n;
    }
    return QString::number(top + 1);
}

// A missing or non-numeric userId counts as 0, so the first result is 1001.
int Catalogue::nextUserId() const
{
    int top = 1000;
    for (const Account& a : m_accounts)
        top = qMax(top, a.profile.value("userId").toInt());
    return top + 1;
}

// The pointers refer into m_diagnostic and keep the list's order.
QVector<const Software*> Catalogue::diagnosticFor(const Device& device) const
{
    QVector<const Software*> out;
    for (const Software& s : m_diagnostic)
        if (deviceMatches(s, device))
            out.append(&s);
    return out;
}

QVector<const Software*> Catalogue::publicFor(const Device& device) const
{
    QVector<const Software*> out;
    for (const Software& s : m_public)
        if (deviceMatches(s, device))
            out.append(&s);
    return out;
}

const Software* Catalogue::diagnosticById(int softId) const
{
    for (const Software& s : m_diagnostic)
        if (s.softId == softId)
            return &s;
    return nullptr;
}

// An exact language match wins even if it comes after a lanId 0 entry; otherwise the first lanId 0
// entry is returned. With (pdtType 215, lan 0) and (215, 5), asking for lan 5 gives the second and
// lan 7 gives the first. anyPdtType skips the type filter.
const MobileApp* Catalogue::mobileApp(int pdtType, int lanId, bool anyPdtType) const
{
    const MobileApp* anyLanguage = nullptr;
    for (const MobileApp& m : m_mobileApps) {
        if (!anyPdtType && m.pdtType != pdtType)
            continue;
        if (m.lanId == lanId)
            return &m;
        if (m.lanId == 0 && !anyLanguage)
            anyLanguage = &m;
    }
    return anyLanguage;
}

// Returns the first version with the id, across all software in the list, and writes soft only
// when a match is found.
static const SoftVersion* findVersion(const QVector<Software>& list, int versionDetailId, const Software** soft)
{
    for (const Software& s : list)
        for (const SoftVersion& v : s.versions)
            if (v.versionDetailId == versionDetailId) {
                if (soft)
                    *soft = &s;
                return &v;
            }
    return nullptr;
}

const SoftVersion* Catalogue::diagnosticVersion(int versionDetailId, const Software** soft) const
{
    return findVersion(m_diagnostic, versionDetailId, soft);
}

const SoftVersion* Catalogue::publicVersion(int versionDetailId, const Software** soft) const
{
    return findVersion(m_public, versionDetailId, soft);
}

const MobileApp* Catalogue::mobileAppById(int versionDetailId) const
{
    for (const MobileApp& m : m_mobileApps)
        if (m.versionDetailId == versionDetailId)
            return &m;
    return nullptr;
}

// Returns null for an unknown language, so callers can tell it apart from a language listed with
// no places.
const QVector<Place>* Catalogue::nations(const QString& language) const
{
    auto it = m_places.constFind(language);
    return it == m_places.constEnd() ? nullptr : &it.value();
}
