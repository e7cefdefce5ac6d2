#ifndef OLDWEB_FIXTURE_H
#define OLDWEB_FIXTURE_H

// The old web service's stand-in data for the tests: the demo catalogue with
// an account whose name and password need escaping in a URL.
#include "cmyqhttp.h"
#include "standinprocess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringList>
#include <QTimer>
#include <QUrlQuery>

#include <functional>

namespace OldWebFixture {

const QString OddUser = QString::fromUtf8("a b&c=d/é?");
const QString OddPassword = QStringLiteral("p%w+d#1");

inline QJsonObject data()
{
    QFile f(StandinProcess::demoDataPath());
    if (!f.open(QIODevice::ReadOnly))
        return QJsonObject();
    QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    QJsonObject oldWeb = root.value("oldWeb").toObject();
    QJsonArray accounts = oldWeb.value("accounts").toArray();
    accounts.append(QJsonObject{ { "userName", OddUser },
                                 { "password", OddPassword },
                                 { "serialNos", QJsonArray{ "980990000404" } } });
    accounts.append(QJsonObject{ { "userName", "nodevice" }, { "password", "old1234" }, { "serialNos", QJsonArray() } });
    accounts.append(QJsonObject{ { "userName", "stranger" },
                                 { "password", "old1234" },
                                 { "serialNos", QJsonArray{ "123450000505" } } });
    accounts.append(QJsonObject{ { "userName", "twokinds" },
                                 { "password", "old1234" },
                                 { "serialNos", QJsonArray{ "980540000101", "984050000202" } } });
    oldWeb.insert("accounts", accounts);
    root.insert("oldWeb", oldWeb);
    return root;
}

// The parameters of the old-web requests the stand-in logged since seq.
inline QList<QJsonObject> oldWebRequests(const StandinProcess& standin, int since = 0)
{
    QList<QJsonObject> out;
    for (const QJsonValue& v : standin.requestLog(since))
        if (v.toObject().value("kind").toString() == "oldweb")
            out.append(v.toObject());
    return out;
}

// The requests a client made, as their "_cmd" and "_stype" parameters
// ("vs 2"), in the order they ended. Counted where the program asks, not
// where the server reads: a stalled server may not have read a request
// before the client's time-out closed it, and Qt's HTTP layer sends a
// request again when the server drops it unanswered.
class AskedRequests
{
public:
    explicit AskedRequests(CMyQHttp* client = CMyQHttp::instance())
    {
        if (auto* network = client->findChild<QNetworkAccessManager*>())
            m_connection = QObject::connect(network, &QNetworkAccessManager::finished, [this](QNetworkReply* reply) {
                const QUrlQuery query(reply->request().url());
                m_asked << (query.queryItemValue("_cmd") + ' ' + query.queryItemValue("_stype")).trimmed();
            });
    }
    ~AskedRequests() { QObject::disconnect(m_connection); }
    bool isValid() const { return bool(m_connection); }
    const QStringList& list() const { return m_asked; }

private:
    QMetaObject::Connection m_connection;
    QStringList m_asked;
};

// Does what once, as soon as a query of the client waits for its reply:
// looked at every 10 ms, so it comes before the query's time-out whatever
// the machine's speed.
class OnceWaiting : public QTimer
{
public:
    explicit OnceWaiting(std::function<void()> what, CMyQHttp* client = CMyQHttp::instance())
    {
        setInterval(10);
        connect(this, &QTimer::timeout, [this, what, client] {
            if (!client->isWaiting())
                return;
            stop();
            what();
        });
        start();
    }
};

} // namespace OldWebFixture

#endif
