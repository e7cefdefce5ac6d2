#ifndef CMYQHTTP_H
#define CMYQHTTP_H

#include "temporarylock.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class PackageSink;
class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;

// The old web service's HTTP client: builds its GET requests from the
// account values (parameters percent-encoded), waits for the list replies in
// a nested event loop and stores them in files, and runs package downloads
// asynchronously into a temporary file in the "Update" folder (through
// PackageSink, as the web-service downloads: a zip package is deciphered as
// it arrives, and nothing of it is held in memory beyond one read buffer).
// Replies are asked for as sent ("identity") and counted as they arrive:
// one that comes compressed is refused at its head, a list reply as soon
// as it declares or reaches more than its cap.
//
// An object and its network manager belong to the thread that built it.
// Synchronous queries time out (syncTimeoutMs) and do not nest: a query
// asked for while one waits fails at once. URLs are never logged (they carry
// the password).
class CMyQHttp : public QObject
{
    Q_OBJECT
public:
    // Results of the synchronous queries besides 0 (stored) and -1 (failed).
    enum { Refused = 1301 };
    // The service answers a wrong user name or password with this many bytes.
    static const int RefusalLength = 86;

    explicit CMyQHttp(QObject* parent = nullptr);
    ~CMyQHttp() override;

    // The process-wide client, made on first use (GUI thread), never deleted.
    static CMyQHttp* instance();

    void setUserName(const QString& name) { m_userName = name; }
    void setPassword(const QString& password) { m_password = password; }
    void setSerialNo(const QString& serialNo) { m_serialNo = serialNo; }
    void setLanguage(const QString& language) { m_language = language; }
    QString userName() const { return m_userName; }
    QString password() const { return m_password; }
    QString serialNo() const { return m_serialNo; }
    QString language() const { return m_language; }
    // "host" or "host:port" of the service.
    QString host() const { return m_host; }
    void setHost(const QString& host) { m_host = host; }
    // Where the running download is to be stored (install root, "Update",
    // the server's file name made safe); empty without a usable name.
    QString fileName() const { return m_fileName; }
    // The temporary file the running or last download streams into.
    QString downloadTempPath() const;
    int downloadIndex() const { return m_downloadIndex; }
    // Bytes of the last download's body.
    qint64 downloadSize() const { return m_downloadSize; }
    // The last download was an enciphered package, stored deciphered.
    bool downloadDeciphered() const { return m_downloadDeciphered; }
    // Hands the last download's temporary file to the caller (who removes
    // or renames it); empty when there is none. inUse, when given, takes
    // over the file's lock (else it goes with the hand-over).
    QString takeDownload(TemporaryLock* inUse = nullptr);
    // Bytes read from the network at a time while downloading.
    static const int DownloadBufferSize = 1 << 20;

    // A reply file's path: a bare name lies in the owner-only "Update" folder
    // (empty when that folder cannot be made or is a symbolic link).
    static QString replyFilePath(const QString& file);

    // 0: the reply is stored whole in the file; 1301: user name or password
    // refused; -1: no reply, an empty one, a time-out, or no file.
    int getSerialNoByNamePw(const QString& file);
    int queryDiagVersions(const QString& file);
    int queryPublicVersions(const QString& file);

    // The language code of the version lists, from "/language/diagSoftLangid".
    static QString listLanguageCode();

    // The request paths, parameters percent-encoded.
    QString serialNoPath() const;
    QString versionsPath(int stype) const;
    QString downloadPath(int softwareId, int softwareType) const;

    // Sends a GET for the path and waits for the end (at most syncTimeoutMs);
    // the number of reply bytes, 0 on failure.
    int getSync(const QString& path);
    // Sends the GET without waiting; 0.
    int getAsync(const QString& path);
    // Starts the download of one package for the task index; 0. Software
    // types 1 and 2 are zip packages, which may come enciphered.
    int downloadSoft(int index, int softwareId, int softwareType);
    // The body of the last synchronous reply.
    QByteArray readAll() const { return m_body; }

    bool hasPendingRequests() const { return !m_reply.isNull(); }
    void clearPendingRequests() { abort(); }
    void close() { abort(); }
    void closeConnection() { abort(); }
    bool isWaiting() const { return m_waiting; }

    // How long a synchronous query waits; tests shorten it.
    static int syncTimeoutMs();
    static void setSyncTimeoutMs(int ms);
    static const int DefaultSyncTimeoutMs = 30000;

    // The process-wide progress de-duplication forgets the last report.
    static void resetProgressMemory();

signals:
    void signalhttpDone(bool error);
    void signalhttpDone4soft(bool error);
    void DownloadProgress(int index, int done, int total);

private slots:
    void httpDone(bool error);
    void stateChanged(int state);
    void requestFinished(int id, bool error);
    void dataReadProgress(qint64 done, qint64 total);
    void responseHeaderReceived();
    void readyRead();
    void replyFinished();

private:
    // A reply coded otherwise than asked, or a list declared larger than
    // its cap, is refused (false).
    bool acceptable(QNetworkReply* reply);
    // Logs why, drops what came and ends the request as failed.
    void refuse(QNetworkReply* reply, const QString& why);
    int query(const QString& file, const QString& path);
    QNetworkReply* send(const QString& path);
    void abort();

    QNetworkAccessManager* m_manager;
    QPointer<QNetworkReply> m_reply;
    QTemporaryFile* m_download;
    TemporaryLock m_downloadInUse;
    std::unique_ptr<PackageSink> m_sink;
    std::unique_ptr<char[]> m_buffer;
    qint64 m_downloadSize;
    bool m_downloadDeciphered;
    QString m_userName;
    QString m_password;
    QString m_host;
    int m_downloadIndex;
    QString m_serialNo;
    QString m_language;
    QString m_fileName;
    QByteArray m_body;
    int m_requestId;
    bool m_waiting;
    bool m_downloadFailed;
    bool m_refused;
};

#endif
