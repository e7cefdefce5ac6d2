// The stand-in server's handler of the old web service's requests.
#include "standinserver.h"

#include "oldwebservice.h"
#include "packagestream.h"

#include <QDateTime>
#include <QFile>

namespace {

const int kOldWebStallMs = 120000;

QString qs(const std::string& s)
{
    return QString::fromUtf8(s.data(), int(s.size()));
}

} // namespace

void StandinServer::handleOldWeb(const httplib::Request& req, httplib::Response& res)
{
    QJsonObject entry = baseEntry(req);
    entry.insert("kind", "oldweb");
    // cpp-httplib hands the query parameters over percent-decoded.
    QMap<QString, QString> params;
    QJsonObject paramLog;
    for (const auto& p : req.params) {
        params.insert(qs(p.first), qs(p.second));
        paramLog.insert(qs(p.first), qs(p.second));
    }
    entry.insert("params", paramLog);

    Fault fault;
    bool faulted = false;
    OldWebService::Reply r;
    const QString op = OldWebService::operationOf(qs(req.path), params);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        faulted = m_faults.take(op, "oldweb", &fault);
        if (faulted && !OldWebService::faultModes().contains(fault.mode))
            faulted = false;
        r = OldWebService::handle(m_catalogue.oldWeb(), qs(req.path), params, m_catalogue.packageKey(),
                                  faulted && fault.mode == "gb2312");
    }
    entry.insert("op", r.op);
    if (!r.account.isEmpty())
        entry.insert("account", r.account);
    if (faulted) {
        entry.insert("fault", QJsonObject{{"mode", fault.mode}, {"value", fault.value}});
        if (!r.isPackage)
            OldWebService::applyFault(fault.mode, fault.value, &r);
    }

    QByteArray body = r.body;
    if (r.isPackage) {
        QString error;
        if (!m_downloads->build(&r.package, &error)) {
            r.status = 500;
            r.outcome = "package-error: " + error;
            r.isPackage = false;
        } else {
            QFile f(r.package.packagePath);
            body = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            if (faulted && fault.mode == "empty")
                body.clear();
            QString name = r.package.fileName;
            if (faulted && fault.mode == "hostile")
                name = fault.value.isEmpty() ? QStringLiteral("../../evil.zip") : fault.value;
            if (!(faulted && fault.mode == "noname"))
                res.set_header("content-disposition", QString("attachment;filename=\"%1\"").arg(name).toStdString());
            entry.insert("fileName", faulted && fault.mode == "noname" ? QJsonValue() : QJsonValue(name));
            entry.insert("size", double(body.size()));
        }
    }
    entry.insert("outcome", r.outcome);

    if (faulted && (fault.mode == "stall" || fault.mode == "drop")) {
        entry.insert("status", 0);
        log(entry);
        if (fault.mode == "stall") {
            bool ok = true;
            const int ms = fault.value.isEmpty() ? kOldWebStallMs : fault.value.toInt(&ok);
            stall(ok ? ms : kOldWebStallMs);
        }
        dropConnection(req);
        return;
    }
    entry.insert("status", r.status);
    if (!r.isPackage)
        entry.insert("reply", QString::fromLatin1(body.toBase64()));
    log(entry);
    res.status = r.status;
    res.set_content(body.toStdString(), r.contentType.toStdString());
}
