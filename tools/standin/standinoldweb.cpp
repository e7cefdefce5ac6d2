// The stand-in server's handler of the old web service's requests.
#include "standinserver.h"

#include "oldwebservice.h"
#include "packagestream.h"

#include <QDateTime>
#include <QFile>

#include <memory>

namespace {

// The stall length used when a stall fault gives no value.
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
    // A repeated parameter name keeps only its last value, both in params and in the log.
    for (const auto& p : req.params) {
        params.insert(qs(p.first), qs(p.second));
        paramLog.insert(qs(p.first), qs(p.second));
    }
    entry.insert("params", paramLog);

    Fault fault;
    bool faulted = false;
    OldWebService::Reply r;
    // The operation is worked out before the lock is taken because it selects which fault applies.
    const QString op = OldWebService::operationOf(qs(req.path), params);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A taken fault whose mode the old web service does not support is treated as no fault at
        // all.
        faulted = m_faults.take(op, "oldweb", &fault);
        if (faulted && !OldWebService::faultModes().contains(fault.mode))
            faulted = false;
        // The gb2312 mode is not applied afterwards; it is passed in so that the reply is built in
        // that form from the start.
        r = OldWebService::handle(m_catalogue.oldWeb(), qs(req.path), params, m_catalogue.packageKey(),
                                  faulted && fault.mode == "gb2312");
    }
    entry.insert("op", r.op);
    if (!r.account.isEmpty())
        entry.insert("account", r.account);
    if (faulted) {
        entry.insert("fault", QJsonObject{{"mode", fault.mode}, {"value", fault.value}});
        // Package replies skip applyFault; their fault modes are handled below while streaming.
        if (!r.isPackage)
            OldWebService::applyFault(fault.mode, fault.value, &r);
    }

    QByteArray body = r.body;
    std::shared_ptr<PackageStream> stream;
    qint64 packageSize = 0;
    if (r.isPackage) {
        QString error;
        // The package is built outside the server's lock; a build failure becomes a 500 and the
        // reply is served as a plain body instead.
        if (!m_downloads->build(&r.package, &error)) {
            r.status = 500;
            r.outcome = "package-error: " + error;
            r.isPackage = false;
        } else {
            // The package is read from its file as it goes out.
            if (!(faulted && fault.mode == "empty")) {
                stream = m_downloads->open(r.package);
                packageSize = stream ? stream->size() : 0;
            }
            QString name = r.package.fileName;
            if (faulted && fault.mode == "hostile")
                name = fault.value.isEmpty() ? QStringLiteral("../../evil.zip") : fault.value;
            if (!(faulted && fault.mode == "noname"))
                res.set_header("content-disposition", QString("attachment;filename=\"%1\"").arg(name).toStdString());
            // Under "noname" the log records a null file name, matching the missing header.
            entry.insert("fileName", faulted && fault.mode == "noname" ? QJsonValue() : QJsonValue(name));
            entry.insert("size", double(packageSize));
        }
    }
    entry.insert("outcome", r.outcome);

    // A drop with a byte count sends the head and that much of the package.
    qint64 cut = -1;
    // Example: for a 1000-byte package, value "300" cuts at 300, "abc" or "-5" cut at 500, and
    // "5000" is clamped to 1000.
    if (faulted && fault.mode == "drop" && !fault.value.isEmpty() && stream) {
        bool ok = false;
        cut = fault.value.toLongLong(&ok);
        if (!ok || cut < 0)
            cut = packageSize / 2;
        cut = qMin(cut, packageSize);
    }
    // A stall, or a drop with no usable cut, sends nothing: the entry is logged with status 0 and
    // the socket is shut without a reply.
    if (faulted && (fault.mode == "stall" || (fault.mode == "drop" && cut < 0))) {
        entry.insert("status", 0);
        log(entry);
        if (fault.mode == "stall") {
            bool ok = true;
            const int ms = fault.value.isEmpty() ? kOldWebStallMs : fault.value.toInt(&ok);
            // A value that is not a number falls back to the default length.
            stall(ok ? ms : kOldWebStallMs);
        }
        // The drop also follows a stall, whether it timed out or was ended early by a reset or
        // stop.
        dropConnection(req);
        return;
    }
    entry.insert("status", r.status);
    if (!r.isPackage)
        entry.insert("reply", QString::fromLatin1(body.toBase64()));
    log(entry);
    res.status = r.status;
    if (stream && packageSize > 0) {
        // The declared length is always the full package size, so under a drop cut the client sees
        // a short body and then a closed connection.
        res.set_content_provider(size_t(packageSize), r.contentType.toStdString(),
                                 [stream, packageSize, cut](size_t offset, size_t, httplib::DataSink& sink) -> bool {
                                     if (qint64(offset) >= packageSize) {
                                         sink.done();
                                         return true;
                                     }
                                     const qint64 end = cut >= 0 ? cut : packageSize;
                                     if (qint64(offset) >= end)
                                         return false; // the connection ends here
                                     // At most 256 KiB goes out per call, never past the cut.
                                     const qint64 chunk = qMin<qint64>(256 * 1024, end - qint64(offset));
                                     const char* data = nullptr;
                                     if (!stream->read(qint64(offset), chunk, &data))
                                         return false;
                                     return sink.write(data, size_t(chunk));
                                 });
        return;
    }
    // Everything else, including the "empty" package mode, sends r.body as a fixed body.
    res.set_content(body.toStdString(), r.contentType.toStdString());
}
