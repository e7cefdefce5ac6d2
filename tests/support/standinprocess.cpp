#include "standinprocess.h"

#include "rawhttp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QUrl>

StandinProcess::StandinProcess() = default;

StandinProcess::~StandinProcess()
{
    stop();
}

QString StandinProcess::binaryPath()
{
    // An unset and an empty TAVRO_STANDIN both fall back to the build tree's binary, because
    // qEnvironmentVariable returns an empty string for either.
    const QString env = qEnvironmentVariable("TAVRO_STANDIN");
    return env.isEmpty() ? QStringLiteral(TAVRO_BINARY_DIR "/bin/standin") : env;
}

QString StandinProcess::demoDataPath()
{
    return QStringLiteral(TAVRO_SOURCE_DIR "/tools/standin/data/demo.json");
}

bool StandinProcess::start(const QJsonObject& data, const QStringList& extraArgs, int timeoutMs)
{
    m_dataFile.reset(new QTemporaryFile(QDir::tempPath() + "/standin-data-XXXXXX.json"));
    if (!m_dataFile->open()) {
        m_error = "cannot write the data file: " + m_dataFile->errorString();
        return false;
    }
    m_dataFile->write(QJsonDocument(data).toJson(QJsonDocument::Compact));
    m_dataFile->flush();
    return start(m_dataFile->fileName(), extraArgs, timeoutMs);
}

bool StandinProcess::start(const QString& dataFile, const QStringList& extraArgs, int timeoutMs)
{
    // Stopping first means a second start never leaves an earlier process running.
    stop();
    m_error.clear();
    m_process.reset(new QProcess);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(binaryPath(), QStringList{"--port", "0", "--data", dataFile} + extraArgs);
    if (!m_process->waitForStarted(timeoutMs)) {
        m_error = "cannot start " + binaryPath() + ": " + m_process->errorString();
        m_process.reset();
        return false;
    }
    // The first line is the port it took.
    QElapsedTimer timer;
    timer.start();
    QByteArray line;
    // Output may arrive in pieces, so it is collected in 100 ms waits until a newline arrives, the
    // time runs out or the process exits.
    while (!line.contains('\n') && timer.elapsed() < timeoutMs) {
        if (m_process->state() != QProcess::Running)
            break;
        m_process->waitForReadyRead(100);
        line += m_process->readAllStandardOutput();
    }
    bool ok = false;
    // The text before the first newline, trimmed, must be a number in 1..65535; for example
    // "43121\r\n" gives 43121.
    const int port = line.left(line.indexOf('\n')).trimmed().toInt(&ok);
    if (!ok || port <= 0 || port > 65535) {
        m_process->waitForFinished(1000);
        m_error = QString("the stand-in did not report a port (exit code %1; see its standard error)")
                      .arg(m_process->exitCode());
        stop();
        return false;
    }
    m_port = quint16(port);
    return true;
}

void StandinProcess::stop()
{
    if (m_process) {
        if (m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            if (!m_process->waitForFinished(3000)) {
                m_process->kill();
                m_process->waitForFinished(3000);
            }
        }
        m_process.reset();
    }
    m_port = 0;
}

bool StandinProcess::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString StandinProcess::baseUrl() const
{
    return QString("http://127.0.0.1:%1").arg(m_port);
}

bool StandinProcess::control(const QString& target, const QByteArray& body, QByteArray* reply) const
{
    if (!isRunning()) {
        m_error = "the stand-in is not running";
        return false;
    }
    // Control calls are quick; the limit only ends a stand-in that hangs.
    const int limitMs = 60000;
    // A target beginning "GET " is sent as a GET of the rest; anything else is POSTed as JSON,
    // even with an empty body, as reset and clearLog do.
    const RawHttp::Reply r = target.startsWith("GET ")
        ? RawHttp::exchange(m_port, RawHttp::get(m_port, target.mid(4)), limitMs)
        : RawHttp::exchange(m_port, RawHttp::post(m_port, target, body, "application/json"), limitMs);
    if (reply)
        *reply = r.body;
    if (r.status != 200) {
        m_error = QString("%1 answered %2: %3").arg(target).arg(r.status).arg(QString::fromUtf8(r.body));
        return false;
    }
    return true;
}

bool StandinProcess::setFault(const QString& op, const QString& mode, const QString& value, int count,
                              const QString& message)
{
    // Percent-encoding keeps an '&', '=' or space in a value from splitting the query.
    auto enc = [](const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    QString target = "/standin/fault?op=" + enc(op) + "&mode=" + enc(mode) + "&value=" + enc(value)
        + "&count=" + QString::number(count);
    // A null message leaves the parameter out, while an empty one sends "message=" with nothing
    // after it.
    if (!message.isNull())
        target += "&message=" + enc(message);
    return control(target);
}

bool StandinProcess::reset()
{
    return control("/standin/reset");
}

bool StandinProcess::expireLogin(const QString& userName)
{
    return control("/standin/expire?user=" + QString::fromLatin1(QUrl::toPercentEncoding(userName)));
}

bool StandinProcess::clearLog()
{
    return control("/standin/log/clear");
}

bool StandinProcess::loadData(const QJsonObject& data)
{
    return control("/standin/data", QJsonDocument(data).toJson(QJsonDocument::Compact));
}

QJsonArray StandinProcess::requestLog(int since) const
{
    QByteArray body;
    // On a failed control call the log is an empty array, which looks the same as no entries;
    // errorString tells the two apart.
    if (!control(QString("GET /standin/log?since=%1").arg(since), QByteArray(), &body))
        return QJsonArray();
    return QJsonDocument::fromJson(body).array();
}

QJsonArray StandinProcess::faults() const
{
    QByteArray body;
    if (!control("GET /standin/faults", QByteArray(), &body))
        return QJsonArray();
    return QJsonDocument::fromJson(body).array();
}
