#ifndef PACKAGETRANSFER_H
#define PACKAGETRANSFER_H

#include "temporarylock.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class PackageSink;
class QFile;
class QNetworkAccessManager;
class QNetworkReply;

// One package request of the download worker, carried out in the GUI
// thread: sends the GET, checks the reply's code, status and file name,
// streams the body into a temporary file in "Update" (PackageSink: each
// byte written once, deciphered on the way) and hands that file over once
// the whole body is there. Nothing of it is held in memory beyond
// one read buffer. The worker thread waits for `settled` and then takes
// the package (takePackage, any thread).
class PackageTransfer : public QObject
{
    Q_OBJECT
public:
    static const int ReadBufferSize = 1 << 20;

    struct Request
    {
        quint64 generation = 0; // the worker's number for the request
        int task = -1;
        QUrl url;
        QByteArray hostHeader;
        QByteArray cc;
        QByteArray sign;
        bool decipherable = false; // a zip package that may come enciphered
    };

    struct Package
    {
        QString tempPath;        // the body, under a temporary name in "Update"
        QString fileName;        // the name the service gave, made safe
        bool deciphered = false; // deciphered as it arrived, trailer removed
        // Held until the package has its name, so no sweep takes it.
        std::shared_ptr<TemporaryLock> inUse;
    };

    explicit PackageTransfer(QObject* parent = nullptr);
    ~PackageTransfer() override;

    // GUI thread. clear() drops whatever an earlier request left behind;
    // start() does so too, then sends the request.
    void clear();
    void start(const Request& request);
    // Ends the request of that generation if it still runs; report: its
    // task counts as a failed download.
    void abort(quint64 generation, bool report);

    // Any thread: the package of a completed request, once.
    bool takePackage(quint64 generation, Package* package);

    // The body length the reply's head declares: false when the length it
    // declares cannot be read (not a decimal number this client can hold,
    // or copies that differ), which fails a download; *length is -1 when
    // it declares none.
    static bool declaredLength(const QNetworkReply* reply, qint64* length);

    // Progress as the workers report it, in int: a total above INT_MAX is
    // scaled down with the count; an unknown one (negative) is 0.
    static void progressInts(qint64 received, qint64 total, int* done, int* all);

signals:
    void failed(int task, const QString& why);            // the download of task failed
    void refused();                                       // the service answered code -1
    void dataArrived();
    void progress(int task, qint64 received, qint64 total);
    void completed(quint64 generation);                   // the package is there
    void settled(quint64 generation);                     // the request ended, one way or another

private:
    void onMetaData(QNetworkReply* reply);
    void onReadyRead(QNetworkReply* reply);
    void onProgress(QNetworkReply* reply, qint64 received, qint64 total);
    void onFinished(QNetworkReply* reply);
    void fail(const QString& why, bool report);
    QString writeFailure() const;
    void dropTemp();
    void dropPackage();

    QNetworkAccessManager* m_manager;
    QPointer<QNetworkReply> m_reply;
    Request m_request;
    bool m_headerHandled = false;
    bool m_settled = true;
    std::unique_ptr<QFile> m_temp;
    TemporaryLock m_tempInUse;
    std::unique_ptr<PackageSink> m_sink;
    QString m_fileName;
    std::unique_ptr<char[]> m_buffer;

    QMutex m_lock; // the hand-over
    quint64 m_packageGeneration = 0;
    Package m_package;
};

#endif
