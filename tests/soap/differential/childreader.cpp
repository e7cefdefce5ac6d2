#include "childreader.h"

#include "fdtransfer.h"
#include "memoryreply.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Differential {

namespace {

using FdTransfer::readAll;
using FdTransfer::writeAll;

// A message on a pipe: its length, then its bytes (given in two parts, so
// that a reply is not copied for each reading of it).
bool send(int fd, const QByteArray &message, const QByteArray &more = QByteArray())
{
    const qint64 size = qint64(message.size()) + more.size();
    return writeAll(fd, reinterpret_cast<const char *>(&size), sizeof size)
           && writeAll(fd, message.constData(), message.size()) && writeAll(fd, more.constData(), more.size());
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

// A child's loop: reads each request and answers what the call made of it.
[[noreturn]] void serve(int requests, int answers)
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

} // namespace

// Reads one reading after another in its own process, restarted after a
// reading that ends it.
class Reader::Child
{
public:
    ~Child() { stop(); }

    // Hands the child a reading (starting it where there is none): the
    // request's head, then the reply and its budget as written once for all
    // readings of it. others: the other children's ends of their pipes,
    // which a new child closes (a child holding another's request pipe
    // would keep that one from ever seeing its end).
    void begin(const Request &r, const QByteArray &reply, const std::vector<int> &others)
    {
        if (m_pid < 0)
            start(others);
        m_allowance = r.allowance;
        QByteArray head;
        QDataStream out(&head, QIODevice::WriteOnly);
        out << qint32(r.operation) << r.bare << qint32(r.allowance);
        m_sent = send(m_requests, head, reply);
    }

    // Where its answer comes.
    int answers() const { return m_answers; }
    void ends(std::vector<int> &fds) const
    {
        if (m_pid >= 0)
            fds.insert(fds.end(), {m_requests, m_answers});
    }

    // The reading's result, however it ended.
    Reading end()
    {
        Reading reading;
        QByteArray answer;
        if (m_sent && receive(m_answers, answer)) {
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
        reading.status = reading.signal == SIGPROF && m_allowance > 0 ? Reading::OutOfTime : Reading::Died;
        reading.seconds = m_allowance / 1000.0;
        QFile report(m_report.fileName());
        if (report.open(QIODevice::ReadOnly))
            reading.report = report.readAll().right(64 * 1024);
        return reading;
    }

private:
    void start(const std::vector<int> &others)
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
            for (const int fd : others)
                ::close(fd);
            ::close(requests[1]);
            ::close(answers[0]);
            const int report = ::open(reportName.constData(), O_WRONLY | O_APPEND);
            ::dup2(report, 1);
            ::dup2(report, 2);
            ::signal(SIGPROF, SIG_DFL);
            serve(requests[0], answers[1]);
        }
        ::close(requests[0]);
        ::close(answers[1]);
        m_pid = pid;
        m_requests = requests[1];
        m_answers = answers[0];
    }

    void stop(int *status = nullptr)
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

    pid_t m_pid = -1;
    int m_requests = -1;
    int m_answers = -1;
    bool m_sent = false;
    int m_allowance = 0;
    QTemporaryFile m_report;
};

Reader::Reader(int jobs)
{
    for (int i = 0; i < std::max(jobs, 1); ++i)
        m_children.push_back(std::make_unique<Child>());
}

Reader::~Reader() = default;

int Reader::jobs()
{
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("TAVRO_DIFF_JOBS", &ok);
    if (ok && asked > 0)
        return asked;
    cpu_set_t set;
    CPU_ZERO(&set);
    const int processors = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp(processors, 1, 2);
}

Reading Reader::read(int operation, const QByteArray &reply, qint64 budget, bool bare, int allowance)
{
    return read({Request{operation, bare, allowance}}, reply, budget).front();
}

std::vector<Reading> Reader::read(const std::vector<Request> &requests, const QByteArray &reply, qint64 budget)
{
    // The reply and its budget, written once for every reading of it.
    QByteArray tail;
    QDataStream out(&tail, QIODevice::WriteOnly);
    out << budget << reply;
    std::vector<Reading> readings(requests.size());
    std::vector<int> reading(m_children.size(), -1); // each child's request, or -1
    std::size_t next = 0;
    int busy = 0;
    while (next < requests.size() || busy > 0) {
        for (std::size_t c = 0; c < m_children.size() && next < requests.size(); ++c) {
            if (reading[c] >= 0)
                continue;
            std::vector<int> others;
            for (std::size_t o = 0; o < m_children.size(); ++o) {
                if (o != c)
                    m_children[o]->ends(others);
            }
            m_children[c]->begin(requests[next], tail, others);
            reading[c] = int(next++);
            ++busy;
        }
        // The first to answer, or to end.
        std::vector<pollfd> fds;
        std::vector<std::size_t> of;
        for (std::size_t c = 0; c < m_children.size(); ++c) {
            if (reading[c] >= 0) {
                fds.push_back(pollfd{m_children[c]->answers(), POLLIN, 0});
                of.push_back(c);
            }
        }
        if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0) {
            if (errno == EINTR)
                continue;
            qFatal("poll: %s", strerror(errno));
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0)
                continue;
            const std::size_t c = of[i];
            readings[std::size_t(reading[c])] = m_children[c]->end();
            reading[c] = -1;
            --busy;
        }
    }
    return readings;
}

} // namespace Differential
