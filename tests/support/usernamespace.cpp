/*
 * Runs test cases and probes under other identities by launching programs through unshare, for new
 * user or mount namespaces, or setpriv, for another host user. refusal tries a role once with a
 * trivial command and caches why it failed. runTestFunction reruns one function of this test
 * binary under a role, with TAVRO_USERNS_INNER set, and judges it by QtTest's XML log.
 * runCurrentCaseUnprivileged combines the two for a case that runs as root. The marker variable
 * lets a rerun know that it is already inside the namespace.
 */
#include "usernamespace.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include "anotheruser.h"

#include <unistd.h>

namespace UserNamespace {

const char InnerVariable[] = "TAVRO_USERNS_INNER";

namespace {

// Any id but 0: the user this process becomes inside the namespace.
const char UnprivilegedId[] = "1000";
// Long enough for the full-disk drills under the sanitizers.
const int InnerRunMs = 180000;

// The program that starts a run of the role.
QString launcher(Role role)
{
    // HostUser switches to another real user of the machine; every other role enters new
    // namespaces.
    return role == Role::HostUser ? QStringLiteral("setpriv") : QStringLiteral("unshare");
}

QStringList unshareArguments(Role role)
{
    // HostUser sets both user and group to AnotherUser::Id and drops the supplementary groups, so
    // none of the caller's groups remain.
    if (role == Role::HostUser)
        return { QStringLiteral("--reuid=%1").arg(AnotherUser::Id), QStringLiteral("--regid=%1").arg(AnotherUser::Id),
                 QStringLiteral("--clear-groups") };
    // MountingRoot becomes root of a new user namespace with its own mount namespace. HostRoot
    // stays real root but gets a private mount namespace, so its mounts do not reach the host.
    if (role == Role::MountingRoot)
        return { QStringLiteral("--map-root-user"), QStringLiteral("--mount") };
    if (role == Role::HostRoot)
        return { QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private") };
    // Any other role maps the caller to UnprivilegedId in a new user namespace.
    return { QStringLiteral("--map-user=%1").arg(QLatin1String(UnprivilegedId)),
             QStringLiteral("--map-group=%1").arg(QLatin1String(UnprivilegedId)) };
}

// What a namespace of the role is for, tried once: a tmpfs mounted, or any
// program started as the unprivileged user.
QStringList probeCommand(Role role)
{
    // A tmpfs over /tmp shows that mounting works; it is mounted inside the new mount namespace,
    // not on the host.
    if (role == Role::MountingRoot || role == Role::HostRoot)
        return { QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("mount -t tmpfs -o size=64k tmpfs /tmp") };
    return { QStringLiteral("true") };
}

// What QtTest's XML log says: true when the function (or its one row, when
// tag is not null) passed, and no case failed or skipped; else why not.
bool logSaysPassed(QIODevice* log, const QString& name, const QString& tag, QString* why)
{
    QXmlStreamReader xml(log);
    QString function;
    bool passed = false;
    QStringList faults;
    // Tracks the current TestFunction. Each Incident or Message is then read down to its DataTag,
    // so its place reads as "function(tag)".
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("TestFunction")) {
            function = xml.attributes().value(QLatin1String("name")).toString();
            continue;
        }
        const bool incident = xml.name() == QLatin1String("Incident");
        if (!incident && xml.name() != QLatin1String("Message"))
            continue;
        const QString type = xml.attributes().value(QLatin1String("type")).toString();
        QString dataTag;
        // readNextStartElement walks the element's children until its end, keeping only DataTag.
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("DataTag"))
                dataTag = xml.readElementText();
            else
                xml.skipCurrentElement();
        }
        const QString where = dataTag.isEmpty() ? function : QStringLiteral("%1(%2)").arg(function, dataTag);
        // A pass counts only for the requested function and, when a tag is given, for that row; a
        // pass anywhere else is neither success nor fault.
        if (incident && type == QLatin1String("pass")) {
            if (function == name && (tag.isNull() || dataTag == tag))
                passed = true;
        } else if ((incident && (type == QLatin1String("fail") || type == QLatin1String("xpass")))
                   || (!incident && type == QLatin1String("skip"))) {
            faults << QStringLiteral("%1 %2").arg(type, where);
        }
    }
    if (xml.hasError()) {
        *why = QStringLiteral("QtTest's log is unreadable: ") + xml.errorString();
        return false;
    }
    if (!faults.isEmpty()) {
        *why = faults.join(QLatin1String(", "));
        return false;
    }
    if (!passed) {
        *why = QStringLiteral("%1 did not pass").arg(tag.isNull() ? name : QStringLiteral("%1(%2)").arg(name, tag));
        return false;
    }
    return true;
}

} // namespace

QString refusal(Role role)
{
    // The cache lasts for the whole process, and an empty string is cached when the role works.
    static QHash<int, QString> known;
    const auto found = known.constFind(int(role));
    if (found != known.constEnd())
        return *found;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList arguments = unshareArguments(role) + probeCommand(role);
    p.start(launcher(role), arguments);
    QString why;
    // A timeout, crash or nonzero exit each counts as a refusal. The reason is the launcher's
    // merged output, or QProcess's error text when the launcher printed nothing, for example when
    // it cannot be started.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(p.readAll()).trimmed();
        why = QStringLiteral("%1 %2: %3")
                  .arg(launcher(role), arguments.join(QLatin1Char(' ')), said.isEmpty() ? p.errorString() : said);
    }
    known.insert(int(role), why);
    return why;
}

bool runTestFunction(Role role, const QString& function, QString* output)
{
    // The verdict comes from QtTest's XML log; its plain text is for the
    // reader. The inner user maps to this one, so it can write the log.
    QTemporaryFile log(QDir::tempPath() + QStringLiteral("/tavro-userns-XXXXXX.xml"));
    if (!log.open()) {
        *output = QStringLiteral("no file for the test log: ") + log.errorString();
        return false;
    }
    // Another user of the machine writes it as its owner.
    if (role == Role::HostUser && ::fchown(log.handle(), AnotherUser::Id, AnotherUser::Id) != 0) {
        *output = QStringLiteral("the test log cannot be given to user %1").arg(AnotherUser::Id);
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The marker tells the rerun that it is the inner run, so runCurrentCaseUnprivileged does not
    // launch it again.
    env.insert(QString::fromLatin1(InnerVariable), QStringLiteral("1"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Passes the function, possibly "name:tag", and two outputs: the XML log to the file for the
    // verdict, and plain text to standard output for the reader.
    p.start(launcher(role), unshareArguments(role) << QCoreApplication::applicationFilePath() << function
                                                              << QStringLiteral("-o")
                                                              << log.fileName() + QStringLiteral(",xml")
                                                              << QStringLiteral("-o") << QStringLiteral("-,txt"));
    const bool finished = p.waitForFinished(InnerRunMs);
    // A run that outlasts InnerRunMs is killed, so its output so far can still be read.
    if (!finished)
        p.kill();
    *output = QString::fromLocal8Bit(p.readAll());
    if (!finished) {
        output->append(QStringLiteral("\n(the run in the namespace did not end within %1 s)").arg(InnerRunMs / 1000));
        return false;
    }
    // A nonzero exit means QtTest already counted a failure, and output holds its report.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    // It must have run the function (its rows, or the one asked for), not
    // skipped it or run nothing.
    const int colon = function.indexOf(QLatin1Char(':'));
    // The text splits at the first colon; for example "save:full disk" gives name "save" and tag
    // "full disk". Without a colon the tag stays null, so any passing row counts.
    const QString name = colon < 0 ? function : function.left(colon);
    const QString tag = colon < 0 ? QString() : function.mid(colon + 1);
    QFile written(log.fileName());
    QString why;
    if (!written.open(QIODevice::ReadOnly))
        why = QStringLiteral("QtTest's log is unreadable: ") + written.errorString();
    else if (logSaysPassed(&written, name, tag, &why))
        return true;
    output->append(QStringLiteral("\n(%1)").arg(why));
    return false;
}

Outcome runCurrentCaseUnprivileged(QString* detail)
{
    // Only root reruns the case elsewhere; for any other user it runs here as it is.
    if (::geteuid() != 0)
        return Outcome::RunHere;
    if (qEnvironmentVariableIsSet(InnerVariable)) {
        *detail = QStringLiteral("still root inside the user namespace");
        return Outcome::Failed;
    }
    const QString why = refusal(Role::Unprivileged);
    if (!why.isEmpty()) {
        *detail = why;
        return Outcome::Refused;
    }
    // The rerun targets the same function and, if there is one, the same data row.
    QString function = QString::fromLocal8Bit(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        function += QLatin1Char(':') + QString::fromLocal8Bit(QTest::currentDataTag());
    QString output;
    if (runTestFunction(Role::Unprivileged, function, &output)) {
        qInfo("passed as user %s in a user namespace", UnprivilegedId);
        return Outcome::Passed;
    }
    *detail = QStringLiteral("the case failed as user %1 in a user namespace:\n%2")
                  .arg(QLatin1String(UnprivilegedId), output);
    return Outcome::Failed;
}

bool runTool(const QString& program, const QStringList& arguments, QString* output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    // A timeout, crash or nonzero exit makes the call return false, but whatever output arrived is
    // still returned.
    const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll()).trimmed();
    return ok;
}

} // namespace UserNamespace
