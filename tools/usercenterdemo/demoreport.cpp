/*
 * Prints the detector's reports and starts a module in the library's language. DetectorReport
 * keeps the last login token it saw and the last state. A change of token adds one re-login line
 * before the report, and the first state 2 report of a run adds one explanation, built from what
 * the credential store holds for the current user.
 */
#include "demoreport.h"

#include "credentialstore.h"
#include "qrxglobalconfig.h"
#include "qrxuserinformation.h"

#include <QApplication>
#include <QTextStream>

void StartAsModule(QApplication& application)
{
    QRXGlobalConfig::LoadLanguage(application);
}

DetectorReport::DetectorReport(QTextStream& out, QObject* parent)
    : QObject(parent)
    , out(out)
    , token(QRXUserInformation::Instance()->GetToken())
{
}

void DetectorReport::Report(int state, int newMessages)
{
    // The detector logs in again in its own thread and stores the new token
    // before it reports.
    const QString now = QRXUserInformation::Instance()->GetToken();
    // An empty token leaves the remembered one in place, so a report without a token neither
    // claims a re-login nor drops the old token.
    if (!now.isEmpty() && now != token)
        out << "re-login: the login had expired; the detector logged in again with the remembered password "
               "(new token)"
            << Qt::endl;
    if (!now.isEmpty())
        token = now;

    out << "report: state " << state << ", new messages " << newMessages << Qt::endl;
    // Only a change into state 2 explains, so a run of state 2 reports prints the reason once;
    // lastState starts at a value other than 2, so a first report in state 2 explains too.
    if (state == 2 && lastState != 2)
        out << "state 2: the login expired and the automatic login failed: " << WhyNoAutomaticLogin()
            << ". Sign in again to go on." << Qt::endl;
    lastState = state;
}

QString DetectorReport::WhyNoAutomaticLogin() const
{
    const QString user = QRXUserInformation::Instance()->GetUserName();
    QString secret;
    const CredentialBackend::Status status = CredentialStore::read(user, &secret);
    // Only the status chooses the sentence; the secret read is overwritten with NULs before the
    // switch.
    secret.fill(QLatin1Char('\0'));
    switch (status) {
    case CredentialBackend::Ok:
        return QStringLiteral("the platform refused the automatic login of %1 with the remembered password").arg(user);
    case CredentialBackend::NotFound:
        return QStringLiteral("no password is remembered for %1 (\"remember\" was not ticked at the login)").arg(user);
    case CredentialBackend::Unavailable:
        return QStringLiteral("no desktop keyring is reachable, so no password is remembered");
    case CredentialBackend::Failed:
        break;
    }
    // Failed, and any status the switch does not name, ends here with the keyring-error sentence.
    return QStringLiteral("the desktop keyring answered with an error");
}
