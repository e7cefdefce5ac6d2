// Tries the library's user-centre client: opens the login dialog, then runs
// the new-message detector and prints each of its reports.
//
//   usercenterdemo [interval-ms]      (default 3000; close with Ctrl+C)
//
// It starts as a module of the suite does: the sites and the library's
// language come from settings.dat under $ORBEL_ROOT; scripts/run points the
// sites at its stand-in.

#include "demoreport.h"

#include "displaylessoptions.h"
#include "qrxnewsemaildetectthread.h"
#include "qrxuserinformation.h"
#include "qrxuserlogin.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScopedPointer>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QScopedPointer<QCoreApplication> core(exampleApplication(argc, argv));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Signs in with the library's login dialog, then prints each report of its new-message detector."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("interval-ms"),
                                 QStringLiteral("Time between two polls of the detector (default 3000)."),
                                 QStringLiteral("[interval-ms]"));
    parser.process(*core);
    auto* widgets = qobject_cast<QApplication*>(core.data());
    if (!widgets)
        return 2;
    QApplication& app = *widgets;
    StartAsModule(app);
    const QStringList args = parser.positionalArguments();
    const unsigned long interval = !args.isEmpty() ? args.at(0).toULong() : 3000;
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
