#ifndef STANDINPROCESS_H
#define STANDINPROCESS_H

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

// Runs the platform stand-in (tools/standin) for one test: starts it on a free
// port of 127.0.0.1 with a data file or a JSON object, talks to its control
// API, and stops it when it goes.
class StandinProcess
{
public:
    StandinProcess();
    ~StandinProcess();

    // The built stand-in ($TAVRO_STANDIN overrides) and the sample catalogue.
    static QString binaryPath();
    static QString demoDataPath();

    // Starts and waits (up to timeoutMs) for the port it took. extraArgs go
    // to the command line, e.g. {"--package-key", "0011..."}.
    bool start(const QString& dataFile, const QStringList& extraArgs = QStringList(), int timeoutMs = 60000);
    bool start(const QJsonObject& data, const QStringList& extraArgs = QStringList(), int timeoutMs = 60000);
    void stop();
    bool isRunning() const;
    QString errorString() const { return m_error; }

    quint16 port() const { return m_port; }
    QString baseUrl() const;   // "http://127.0.0.1:<port>", the form of a site setting

    // Control API. An op is an operation name ("userLogin",
    // "downloadDiagSoftWs"), a group ("soap", "download") or "*"; count -1
    // keeps the fault until reset().
    bool setFault(const QString& op, const QString& mode, const QString& value = QString(), int count = -1,
                  const QString& message = QString());
    bool reset();                               // faults off, log empty, data as loaded
    bool clearLog();
    // The library's signed operations answer "login expired" for this account
    // until its next userLogin, which issues a new token.
    bool expireLogin(const QString& userName);
    bool loadData(const QJsonObject& data);     // replaces the catalogue (and what reset() restores)
    QJsonArray requestLog(int since = 0) const; // entries as the stand-in logged them
    QJsonArray faults() const;

private:
    bool control(const QString& target, const QByteArray& body = QByteArray(), QByteArray* reply = nullptr) const;

    QScopedPointer<QProcess> m_process;
    QScopedPointer<QTemporaryFile> m_dataFile;
    quint16 m_port = 0;
    mutable QString m_error;
};

#endif
