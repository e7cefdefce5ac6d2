#ifndef ANOTHERUSER_H
#define ANOTHERUSER_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include <sys/types.h>

// A second user of the machine, for what only looks right from a user that
// is not root (folders root owns on the way to the user's own).
namespace AnotherUser {

// Its user and group id; no name in the account database.
constexpr uid_t Id = 4242;

// Empty when work ran in a child process as that user (its own group, no
// other) and *result holds what work returned; else why not, with *refused
// set when this process may not become that user (only root may, and only
// where the user namespace maps it).
QString run(const std::function<QByteArray()>& work, QByteArray* result, bool* refused);

// A process as that user that stays until finish(): setup runs first (it
// opens files, takes locks), then, once finish() asks, later, whose result
// finish() gives. What setup opened stays open until the process ends.
class Process
{
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();
    // Empty when setup ran as that user and returned true; else why not,
    // with *refused as run() sets it.
    QString start(const std::function<bool()>& setup, const std::function<QByteArray()>& later, bool* refused);
    pid_t pid() const { return m_pid; }
    // Runs later and waits for the end; empty when it ran.
    QString finish(QByteArray* result);

private:
    pid_t m_pid = -1;
    int m_ask = -1;
    int m_answer = -1;
};

// That user's read-only descriptors on files, opened now and kept open in a
// process of theirs until read() reads through each of them whole.
class Descriptors
{
public:
    // Empty when each file opened, else why not, with *refused as run()
    // sets it.
    QString open(const QStringList& files, bool* refused);
    // What the descriptors read now, in order; empty with *why set when it
    // could not be read.
    QByteArray read(QString* why);

private:
    Process m_process;
    QVector<int> m_fds;
};

// Empty when that user can reach path (each folder above it lets others
// search it), else why not.
QString canReach(const QString& path);

} // namespace AnotherUser

#endif
