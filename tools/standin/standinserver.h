#ifndef STANDIN_STANDINSERVER_H
#define STANDIN_STANDINSERVER_H

#include "catalogue.h"
#include "faultswitch.h"
#include "requestlog.h"
#include "soapservices.h"

#include <QJsonObject>
#include <QString>

#include <httplib.h>

#include <condition_variable>
#include <memory>
#include <mutex>

class DownloadService;

// The stand-in's HTTP server: the platform's SOAP services, the package
// downloads and the control API under /standin/ that tests use.
class StandinServer
{
public:
    explicit StandinServer(const Catalogue& catalogue);
    ~StandinServer();

    bool setLogFile(const QString& path, QString* error);
    // Binds 127.0.0.1 and returns the port taken (port 0: any free one), or -1.
    int bind(int port);
    // Serves until stop(); returns false when serving failed.
    bool listen();
    void stop();

private:
    void route();
    void handleSoap(const httplib::Request& req, httplib::Response& res);
    void handleDownload(const httplib::Request& req, httplib::Response& res);
    void handleOldWeb(const httplib::Request& req, httplib::Response& res);
    void handleUnknown(const httplib::Request& req, httplib::Response& res);

    void controlFault(const httplib::Request& req, httplib::Response& res);
    void controlReset(const httplib::Request& req, httplib::Response& res);
    void controlLog(const httplib::Request& req, httplib::Response& res);
    void controlData(const httplib::Request& req, httplib::Response& res);
    void controlExpire(const httplib::Request& req, httplib::Response& res);

    // Waits ms, or less when the server resets or stops; true when it slept in full.
    bool stall(int ms);
    // Closes the request's connection at once, without a reply.
    static void dropConnection(const httplib::Request& req);

    QJsonObject baseEntry(const httplib::Request& req) const;
    void log(QJsonObject entry);

    httplib::Server m_http;
    std::mutex m_lock;                 // guards everything below
    Catalogue m_catalogue;
    SoapServices m_soap;
    FaultSwitch m_faults;
    RequestLog m_log;
    std::unique_ptr<DownloadService> m_downloads;
    std::condition_variable m_wake;
    unsigned m_generation = 0;         // grows at every reset, ending stalls
    bool m_stopping = false;
};

#endif
