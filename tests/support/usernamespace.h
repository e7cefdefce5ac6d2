#ifndef USERNAMESPACE_H
#define USERNAMESPACE_H

#include <QString>
#include <QtTest>

// Runs cases of a test program again inside a new user namespace, either
// as the namespace's root in a mount namespace of its own (to mount small
// file systems), or as an unprivileged user, so that file permissions bind
// even when the suite runs as root (as CI does); or, run as root, in a
// mount namespace of its own only, keeping root's own powers (loop devices,
// FUSE file systems on block devices), so what it mounts goes with it.
namespace UserNamespace {

// HostUser: no namespace, but another user of the machine (AnotherUser::Id)
// that root's run becomes, for what a user namespace would blur (the owner
// of a process that is not dumpable).
enum class Role { MountingRoot, Unprivileged, HostRoot, HostUser };

// Set in the environment of every run inside a namespace.
extern const char InnerVariable[];

// Empty when this machine lets us make a namespace for the role, else why
// not. Probed once per role and process.
QString refusal(Role role);

// Runs this program again in a new namespace for the role, with the one
// test function ("function" or "function:tag") and InnerVariable set. True
// when that run passed the function and failed and skipped nothing; output
// gets what it printed.
bool runTestFunction(Role role, const QString& function, QString* output);

enum class Outcome { RunHere, Passed, Failed, Refused };

// For TAVRO_RUN_UNPRIVILEGED: the current case as an unprivileged user.
// RunHere when this process is not root (permissions bind here already);
// otherwise the case has run in a namespace, or could not, and detail says
// why.
Outcome runCurrentCaseUnprivileged(QString* detail);

// Runs a tool (mount, mkfs, losetup...) to its end, 30 s at most: true when
// it exits with 0; output gets what it printed, both channels.
bool runTool(const QString& program, const QStringList& arguments, QString* output = nullptr);
} // namespace UserNamespace

// Skips the current case because this machine refuses user namespaces: the
// one skip CI accepts (machineskip.h), and the message says so.
#define TAVRO_SKIP_NAMESPACE_REFUSED(why) \
    QSKIP(qPrintable(QStringLiteral("this machine refuses user namespaces: ") + (why)))

// The first statement of a case that needs file permissions to bind. Run as
// root, the case runs again as an unprivileged user in a user namespace,
// and that run's result is the case's.
#define TAVRO_RUN_UNPRIVILEGED()                                                              \
    do {                                                                                      \
        QString unprivilegedDetail;                                                           \
        const UserNamespace::Outcome unprivilegedOutcome =                                    \
            UserNamespace::runCurrentCaseUnprivileged(&unprivilegedDetail);                   \
        if (unprivilegedOutcome == UserNamespace::Outcome::Refused)                           \
            TAVRO_SKIP_NAMESPACE_REFUSED(unprivilegedDetail);                                 \
        if (unprivilegedOutcome == UserNamespace::Outcome::Failed)                            \
            QFAIL(qPrintable(unprivilegedDetail));                                            \
        if (unprivilegedOutcome == UserNamespace::Outcome::Passed)                            \
            return;                                                                           \
    } while (0)

#endif
