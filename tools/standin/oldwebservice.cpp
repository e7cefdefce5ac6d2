/*
 * Answers the older web service's GET requests from the "oldWeb" section. handle finds the account
 * by "_nm" and "_pwd", then lists its serial numbers or returns one software list's NCP version
 * list. For "dl" it finds the package by id and returns a plan for DownloadService to build. ncp
 * writes NCP replies in UTF-8 or GB2312, and applyFault rewrites a finished reply for the fault
 * modes that change its body.
 */
#include "oldwebservice.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextCodec>

namespace {

QString xmlText(QString s)
{
    // '&' is replaced first so that the '&' of the entities added after it is not escaped a second
    // time.
    s.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;").replace('"', "&quot;");
    return s;
}

QJsonObject textFile(const QString& name, const QString& text)
{
    return QJsonObject{{"name", name}, {"text", text}};
}

// The INI suffix of a list language code.
QString suffixOfCode(const QString& code)
{
    static const QMap<QString, QString> suffixes{{"1", "CN"}, {"2", "EN"}, {"3", "HK"}, {"4", "DE"}, {"5", "JP"},
                                                  {"6", "IT"}, {"7", "RU"}, {"8", "FR"}, {"9", "ES"}, {"10", "PT"},
                                                  {"11", "PL"}, {"12", "TR"}, {"15", "HU"}};
    // Any code not in the table falls back to "EN".
    return suffixes.value(code, "EN");
}

QJsonObject accountOf(const QJsonObject& oldWeb, const QString& name, const QString& password)
{
    for (const QJsonValue& v : oldWeb.value("accounts").toArray()) {
        const QJsonObject a = v.toObject();
        // Name and password must both match exactly. The first matching account wins, and an empty
        // object means no match.
        if (a.value("userName").toString() == name && a.value("password").toString() == password)
            return a;
    }
    return QJsonObject();
}

OldWebService::Reply refused(OldWebService::Reply r)
{
    r.body = OldWebService::refusal();
    r.outcome = "refused: user name or password";
    return r;
}

QByteArray ncp(const QString& body, bool gb2312)
{
    // The XML declaration names the same encoding the bytes are then written in, so the two always
    // agree.
    const QString doc = QString("<?xml version=\"1.0\" encoding=\"%1\"?>\n<NCP>%2</NCP>\n")
                            .arg(gb2312 ? "GB2312" : "UTF-8", body);
    if (!gb2312)
        return doc.toUtf8();
    return QTextCodec::codecForName("GB2312")->fromUnicode(doc);
}

} // namespace

QString OldWebService::operationOf(const QString& path, const QMap<QString, QString>& params)
{
    if (path == "/service/ncpCheckUser")
        return "ncpCheckUser";
    // Every other path is named by its "_cmd" as given, so an unknown command is logged under its
    // own name; only "vs" is split by "_stype".
    const QString cmd = params.value("_cmd");
    if (cmd == "vs")
        return params.value("_stype") == "2" ? "vsDiag" : "vsPublic";
    return cmd;
}

QStringList OldWebService::paths()
{
    return {"/service/ncpCheckUser", "/service/ncpservlet"};
}

QByteArray OldWebService::refusal()
{
    QByteArray text = "<NCP><result>wrong user name or password</result></NCP>";
    // The text is 55 bytes, so 31 spaces pad it to 86.
    text.append(QByteArray(86 - text.size(), ' '));
    return text;
}

QStringList OldWebService::faultModes()
{
    return {"refuse", "error", "notxml", "root", "gb2312", "noname", "empty", "stall", "drop", "hostile"};
}

QByteArray OldWebService::versionList(const QJsonArray& software, const QString& lang, bool gb2312)
{
    // Error id 0 opens every list. Each software entry gives an <auto> element, plus its
    // <autoVersion> unless "noAutoVersion" is set. Each version gives one <auto-software> per
    // language key of "packages", with the package id as its text.
    QString body = "<error id=\"0\"/>";
    for (const QJsonValue& v : software) {
        const QJsonObject s = v.toObject();
        body += QString("<auto name=\"%1\" autoTypeId=\"%2\">")
                    .arg(xmlText(s.value("name").toString()))
                    .arg(s.value("autoTypeId").toInt());
        if (!s.value("noAutoVersion").toBool())
            body += QString("<autoVersion topVersion=\"%1\" code=\"%2\"/>")
                        .arg(xmlText(s.value("topVersion").toString()), xmlText(s.value("code").toString()));
        for (const QJsonValue& ver : s.value("versions").toArray()) {
            const QJsonObject o = ver.toObject();
            body += QString("<auto-version version=\"%1\">").arg(xmlText(o.value("version").toString()));
            const QJsonObject packages = o.value("packages").toObject();
            for (auto it = packages.begin(); it != packages.end(); ++it)
                body += QString("<auto-software lanId=\"%1\" softDesc=\"%2\">%3</auto-software>")
                            .arg(xmlText(it.key()), xmlText(o.value("softDesc").toString()))
                            .arg(it.value().toInt());
            body += "</auto-version>";
        }
        body += "</auto>";
    }
    // The language parameter does not narrow the list; every language of each version is listed.
    Q_UNUSED(lang)
    return ncp(body, gb2312);
}

OldWebService::Reply OldWebService::handle(const QJsonObject& oldWeb, const QString& path,
                                           const QMap<QString, QString>& params, const QByteArray& packageKey,
                                           bool forceGb2312)
{
    Reply r;
    const QString name = params.value("_nm");
    const QString password = params.value("_pwd");
    const QJsonObject account = accountOf(oldWeb, name, password);
    // The reply names the user only when name and password match an account, so refused requests
    // carry no account.
    r.account = account.isEmpty() ? QString() : name;
    const bool gb2312 = forceGb2312 || oldWeb.value("encoding").toString() == "GB2312";

    if (path == "/service/ncpCheckUser") {
        r.op = "ncpCheckUser";
        // Only this command is accepted here; anything else is a 400 with an empty body.
        if (params.value("_cmd") != "_getSerialNoByNamePw") {
            r.status = 400;
            r.outcome = "unknown _cmd";
            return r;
        }
        if (account.isEmpty())
            return refused(r);
        QString body;
        for (const QJsonValue& sn : account.value("serialNos").toArray())
            body += "<productSerialNo>" + xmlText(sn.toString()) + "</productSerialNo>";
        r.body = ncp(body, gb2312);
        return r;
    }

    const QString cmd = params.value("_cmd");
    r.op = operationOf(path, params);
    if (cmd != "vs" && cmd != "dl") {
        r.status = 400;
        r.outcome = "unknown _cmd";
        return r;
    }
    if (account.isEmpty())
        return refused(r);
    const QString serial = params.value("_sn");
    // The serial must appear exactly in the account's "serialNos". This refusal and the "_stype"
    // one below are always UTF-8 whatever gb2312 says, and keep status 200.
    if (!account.value("serialNos").toArray().contains(QJsonValue(serial))) {
        r.body = ncp("<error id=\"2\"/>", false);
        r.outcome = "refused: serial number " + serial + " is not the account's";
        return r;
    }
    // _stype 2: diagnostic software, 1: public software; a download of
    // type 0 (a package of any other kind) is looked for in both lists.
    const QString stype = params.value("_stype");
    const bool anyKind = cmd == "dl" && stype == "0";
    if (stype != "1" && stype != "2" && !anyKind) {
        r.body = ncp("<error id=\"3\"/>", false);
        r.outcome = "refused: _stype " + stype;
        return r;
    }
    const QJsonObject lists = oldWeb.value("software").toObject();
    const QString lang = params.value("_lang");
    if (cmd == "vs") {
        // stype is "1" or "2" by now, so anything but "2" picks the public list.
        r.body = versionList(lists.value(stype == "2" ? "diagnostic" : "public").toArray(), lang, gb2312);
        return r;
    }

    // dl: _sid is the package's versionDetailId in the language _lang.
    const QString sid = params.value("_sid");
    // With "_stype" 0 the diagnostic list is searched before the public one, so an id found in
    // both is taken from the diagnostic list.
    QList<QPair<bool, QJsonValue>> candidates;
    for (const QString& kind : {QString("diagnostic"), QString("public")}) {
        const bool isDiag = kind == "diagnostic";
        if (!anyKind && isDiag != (stype == "2"))
            continue;
        for (const QJsonValue& v : lists.value(kind).toArray())
            candidates.append(qMakePair(isDiag, v));
    }
    for (const auto& candidate : candidates) {
        const bool diag = candidate.first;
        const QJsonValue& v = candidate.second;
        const QJsonObject s = v.toObject();
        for (const QJsonValue& ver : s.value("versions").toArray()) {
            const QJsonObject o = ver.toObject();
            const QJsonObject packages = o.value("packages").toObject();
            for (auto it = packages.begin(); it != packages.end(); ++it) {
                // Ids are compared as numbers written back in decimal, so a "_sid" such as "07"
                // never matches id 7.
                if (QString::number(it.value().toInt()) != sid)
                    continue;
                const QString code = s.value("code").toString();
                const QString version = o.value("version").toString();
                const QString ini = "[Info]\r\nVersion=" + version + "\r\n";
                QJsonObject spec = o.value("package").toObject();
                // A package without "files" gets generated ones. A diagnostic package gets an INI
                // named by the matched language key's suffix and a ".dat" file, while a public one
                // gets a single DOWNLOAD.ini. For example, version "1.2" under key "2" gives
                // "V1.2/INI_EN".
                if (!spec.contains("files")) {
                    if (diag)
                        spec.insert("files", QJsonArray{textFile("V" + version + "/INI_" + suffixOfCode(it.key()), ini),
                                                        textFile("V" + version + "/" + code + ".dat",
                                                                 "stand-in old-web diagnostic data " + code + "\r\n")});
                    else
                        spec.insert("files", QJsonArray{textFile(code + "/Configure/Download/DOWNLOAD.ini", ini)});
                }
                r.isPackage = true;
                r.contentType = "application/octet-stream";
                DownloadService::Plan& p = r.package;
                // Code "0" marks the plan as one DownloadService::build accepts, so the caller
                // builds the package later from this spec, file name, cipher choice and key.
                p.code = "0";
                p.spec = spec;
                p.fileName = spec.value("fileName").toString(code + "_" + version + ".zip");
                p.encipher = spec.value("cipher").toString() == "rc4";
                p.key = packageKey;
                // The cache key is the MD5 of the compact spec JSON, so identical specs give the
                // same key and any change to the spec gives a new one.
                p.cacheKey = "oldweb-" + QString::fromLatin1(QCryptographicHash::hash(
                    QJsonDocument(spec).toJson(QJsonDocument::Compact), QCryptographicHash::Md5).toHex());
                return r;
            }
        }
    }
    r.status = 404;
    r.outcome = "no package " + sid;
    r.contentType = "text/plain; charset=utf-8";
    r.body = "no such package";
    return r;
}

void OldWebService::applyFault(const QString& mode, const QString& value, Reply* r)
{
    if (mode == "refuse") {
        r->body = refusal();
    } else if (mode == "error") {
        // Without a value the error id is 1; this reply is always UTF-8.
        r->body = ncp(QString("<error id=\"%1\"/>").arg(xmlText(value.isEmpty() ? "1" : value)), false);
    } else if (mode == "notxml") {
        r->body = "<html><body>Service temporarily unavailable";
        r->contentType = "text/html";
    } else if (mode == "root") {
        r->body = "<?xml version=\"1.0\"?><RESULT><productSerialNo>1</productSerialNo></RESULT>";
    } else if (mode == "empty") {
        r->body.clear();
    } else {
        // Other modes, such as "stall", "drop" or "gb2312", leave the reply and its outcome
        // unchanged.
        return;
    }
    r->outcome = "fault " + mode;
}
