#include "childreader.h"

#include "fdtransfer.h"
#include "memoryreply.h"

#include <QDataStream>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Differential {

namespace {

using FdTransfer::readAll;
using FdTransfer::writeAll;

// A message on a pipe: its length, then its bytes.
bool send(int fd, const QByteArray &message)
{
    const qint64 size = message.size();
    return writeAll(fd, reinterpret_cast<const char *>(&size), sizeof size)
           && writeAll(fd, message.constData(), size);
}

bool receive(int fd, QByteArray &message)
{
    qint64 size = 0;
    if (!readAll(fd, reinterpret_cast<char *>(&size), sizeof size) || size < 0 || size > (qint64(1) << 31) - 1)
        return false;
    message.resize(int(size));
    return readAll(fd, message.data(), size);
}

double processorSeconds()
{
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void setProfilingTimer(int milliseconds)
{
    struct itimerval timer;
    std::memset(&timer, 0, sizeof timer);
    timer.it_value.tv_sec = milliseconds / 1000;
    timer.it_value.tv_usec = (milliseconds % 1000) * 1000;
    ::setitimer(ITIMER_PROF, &timer, nullptr);
}

} // namespace

Reading Reader::read(int operation, const QByteArray &reply, qint64 budget, bool bare, int allowance)
{
    Reading reading;
    if (m_pid < 0)
        start();
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    out << qint32(operation) << bare << qint32(allowance) << budget << reply;
    QByteArray answer;
    if (send(m_requests, request) && receive(m_answers, answer)) {
        QDataStream in(answer);
        qint32 error = 0;
        in >> error >> reading.outcome.record >> reading.outcome.literal >> reading.outcome.pastBudget
            >> reading.outcome.unbounded >> reading.outcome.serverFault >> reading.seconds;
        reading.outcome.error = error;
        if (in.status() == QDataStream::Ok)
            return reading;
    }
    // The reader is gone: out of its allowance (the profiling timer's
    // signal), or dead.
    int status = 0;
    stop(&status);
    reading.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    reading.status = reading.signal == SIGPROF && allowance > 0 ? Reading::OutOfTime : Reading::Died;
    reading.seconds = allowance / 1000.0;
    QFile report(m_report.fileName());
    if (report.open(QIODevice::ReadOnly))
        reading.report = report.readAll().right(64 * 1024);
    return reading;
}

void Reader::start()
{
    int requests[2];
    int answers[2];
    if (::pipe(requests) != 0 || ::pipe(answers) != 0)
        qFatal("pipe: %s", strerror(errno));
    // What it writes to its standard error: the report of a reading that
    // dies.
    if (!m_report.isOpen() && !m_report.open())
        qFatal("no file for the reader's reports");
    m_report.resize(0);
    const QByteArray reportName = QFile::encodeName(m_report.fileName());
    const pid_t pid = ::fork();
    if (pid < 0)
        qFatal("fork: %s", strerror(errno));
    if (pid == 0) {
        ::close(requests[1]);
        ::close(answers[0]);
        const int report = ::open(reportName.constData(), O_WRONLY | O_APPEND);
        ::dup2(report, 1);
        ::dup2(report, 2);
        ::signal(SIGPROF, SIG_DFL);
        serve(requests[0], answers[1]);
        ::_exit(0);
    }
    ::close(requests[0]);
    ::close(answers[1]);
    m_pid = pid;
    m_requests = requests[1];
    m_answers = answers[0];
}

void Reader::serve(int requests, int answers)
{
    QByteArray request;
    while (receive(requests, request)) {
        QDataStream in(request);
        qint32 operation = 0;
        bool bare = false;
        qint32 allowance = 0;
        qint64 budget = 0;
        QByteArray reply;
        in >> operation >> bare >> allowance >> budget >> reply;
        MemoryReply::set(reply);
        MemoryReply::setBare(bare);
        const double before = processorSeconds();
        // The profiling timer counts the process's processor time; its
        // signal ends the process.
        if (allowance > 0)
            setProfilingTimer(allowance);
        const Outcome o = operations().at(std::size_t(operation)).run(budget);
        // What it read is handed over whole, however late.
        setProfilingTimer(0);
        QByteArray answer;
        QDataStream out(&answer, QIODevice::WriteOnly);
        out << qint32(o.error) << o.record << o.literal << o.pastBudget << o.unbounded << o.serverFault
            << processorSeconds() - before;
        if (!send(answers, answer))
            break;
    }
    ::_exit(0);
}

void Reader::stop(int *status)
{
    if (m_pid < 0)
        return;
    ::close(m_requests);
    ::close(m_answers);
    int s = 0;
    while (::waitpid(m_pid, &s, 0) < 0 && errno == EINTR) {
    }
    if (status)
        *status = s;
    m_pid = -1;
}

} // namespace Differential
