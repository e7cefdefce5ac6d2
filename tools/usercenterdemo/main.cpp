// Tries the library's user-centre client: opens the login dialog, then runs
// the new-message detector and prints each of its reports.
//
//   usercenterdemo [interval-ms]      (default 3000; close with Ctrl+C)
//
// It starts as a module of the suite does: the sites and the library's
// language come from settings.dat under $ORBEL_ROOT; scripts/run points the
// sites at its stand-in.

#include "demoreport.h"

#include "qrxnewsemaildetectthread.h"
#include "qrxuserinformation.h"
#include "qrxuserlogin.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    StartAsModule(app);
    const QStringList args = app.arguments();
    const unsigned long interval = args.size() > 1 ? args.at(1).toULong() : 3000;
    QTextStream out(stdout);

    QString prompt;
    QRXUserLogin login(nullptr, prompt);
    if (login.exec() != QDialog::Accepted) {
        out << "login cancelled" << Qt::endl;
        return 1;
    }
    QRXUserInformation* user = QRXUserInformation::Instance();
    out << "logged in as " << user->GetUserName() << " (CC " << user->GetCC() << ")" << Qt::endl;

    DetectorReport report(out);
    QRXNewsEmailDetectThread detector(interval);
    QObject::connect(&detector, &QRXNewsEmailDetectThread::ReportNesEmailDetectState, &report,
                     &DetectorReport::Report);
    return app.exec();
}
