#include "usernamespace.h"

#include <QCoreApplication>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <unistd.h>

namespace UserNamespace {

const char InnerVariable[] = "TAVRO_USERNS_INNER";

namespace {

// Any id but 0: the user this process becomes inside the namespace.
const char UnprivilegedId[] = "1000";
// Long enough for the full-disk drills under the sanitizers.
const int InnerRunMs = 180000;

QStringList unshareArguments(Role role)
{
    if (role == Role::MountingRoot)
        return { QStringLiteral("--map-root-user"), QStringLiteral("--mount") };
    return { QStringLiteral("--map-user=%1").arg(QLatin1String(UnprivilegedId)),
             QStringLiteral("--map-group=%1").arg(QLatin1String(UnprivilegedId)) };
}

// What a namespace of the role is for, tried once: a tmpfs mounted, or any
// program started as the unprivileged user.
QStringList probeCommand(Role role)
{
    if (role == Role::MountingRoot)
        return { QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("mount -t tmpfs -o size=64k tmpfs /tmp") };
    return { QStringLiteral("true") };
}

} // namespace

QString refusal(Role role)
{
    static QHash<int, QString> known;
    const auto found = known.constFind(int(role));
    if (found != known.constEnd())
        return *found;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList arguments = unshareArguments(role) + probeCommand(role);
    p.start(QStringLiteral("unshare"), arguments);
    QString why;
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(p.readAll()).trimmed();
        why = QStringLiteral("unshare %1: %2")
                  .arg(arguments.join(QLatin1Char(' ')), said.isEmpty() ? p.errorString() : said);
    }
    known.insert(int(role), why);
    return why;
}

bool runTestFunction(Role role, const QString& function, QString* output)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(InnerVariable), QStringLiteral("1"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("unshare"),
            unshareArguments(role) << QCoreApplication::applicationFilePath() << function);
    const bool finished = p.waitForFinished(InnerRunMs);
    if (!finished)
        p.kill();
    *output = QString::fromLocal8Bit(p.readAll());
    if (!finished) {
        output->append(QStringLiteral("\n(the run in the namespace did not end within %1 s)").arg(InnerRunMs / 1000));
        return false;
    }
    // It must have run the function (each of its rows, or the one asked
    // for), not skipped it or run nothing.
    const int colon = function.indexOf(QLatin1Char(':'));
    const QString name = colon < 0 ? function : function.left(colon);
    const QString tag = colon < 0 ? QStringLiteral(".*") : QRegularExpression::escape(function.mid(colon + 1));
    const QRegularExpression passed(QStringLiteral("^PASS   : \\w+::%1\\(%2\\)$").arg(QRegularExpression::escape(name), tag),
                                    QRegularExpression::MultilineOption);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && passed.match(*output).hasMatch()
           && output->contains(QLatin1String(" 0 failed, 0 skipped"));
}

Outcome runCurrentCaseUnprivileged(QString* detail)
{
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

} // namespace UserNamespace
