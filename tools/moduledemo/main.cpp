// A module program of the suite in small: a QRXWindow with its title bar,
// tool bar and bottom bar, whose printer button prints one page. Printing
// always goes to a PDF file here, never to a real printer.

#include "displaylessoptions.h"
#include "pressbay.h"
#include "qrxbottombar.h"
#include "qrxbutton.h"
#include "qrxglobalconfig.h"
#include "qrxprintthread.h"
#include "qrxtitlebar.h"
#include "qrxtoolbar.h"
#include "qrxwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QScopedPointer>
#include <QTextStream>
#include <QTimer>

namespace {

// A window that places its title bar, tool bar and a status label by hand and overrides PrintDraw
// to draw the printed page.
class DemoWindow : public QRXWindow
{
public:
    explicit DemoWindow(const QString& pdf)
    {
        // One height is used both to size the title bar and to move the tool bar, so the tool bar
        // starts exactly where the title bar ends.
        const int titleHeight = QRXGlobalConfig::TitleBarSize().height();
        InitialTitleBar(QRXGlobalConfig::GetModuleTitleIcon(QStringLiteral("diagnostic")),
                        QStringLiteral("Module window demo"));
        // The geometry uses width() as it is during construction and is not recomputed anywhere
        // shown.
        GetTitleBar()->setGeometry(0, 0, width(), titleHeight);
        GetTitleBar()->show();
        GetToolBar()->move(0, titleHeight);
        SetUsuallyFunctionVisible(QStringLiteral("print"), true);

        m_status = new QLabel(this);
        // The label sits 40 pixels below the tool bar and is 80 narrower than the window, leaving
        // a 40-pixel margin on each side: a 1000-wide window gives x 40 and width 920.
        m_status->setGeometry(40, titleHeight + GetToolBar()->height() + 40, width() - 80, 200);
        m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_status->setWordWrap(true);
        m_status->setText(QStringLiteral("The printer button prints this page to\n%1").arg(pdf));
        // Passing this as the context object means Qt drops both connections when the window is
        // destroyed, so the lambdas never touch a deleted label.
        connect(this, &QRXWindow::PrintStart, this, [this] { m_status->setText(QStringLiteral("Printing…")); });
        // pdf is captured by value because the constructor argument goes away; an empty error
        // string is taken as success.
        connect(this, &QRXWindow::PrintFinish, this, [this, pdf](const QString& error) {
            m_status->setText(error.isEmpty() ? QStringLiteral("Printed to\n%1").arg(pdf)
                                              : QStringLiteral("Printing failed: %1").arg(error));
        });
    }

    // In the printing thread.
    int PrintDraw(PrintThread* thread) override
    {
        // A null device means there is nothing to paint on, so the printing thread gets NoPrinter
        // before a painter is created.
        QPagedPaintDevice* page = thread->GetPressbay().Device();
        if (!page)
            return Pressbay::NoPrinter;
        QPainter painter;
        // begin can fail on a device that will not accept a painter; that is reported as a
        // communication failure.
        if (!painter.begin(page))
            return Pressbay::CommunicationFailure;
        // Every position below is a fraction of the viewport, so the layout follows the page size.
        const QRect area = painter.viewport();
        QFont font(thread->GetPressbay().FontName());
        font.setPointSize(20);
        painter.setFont(font);
        painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Module window demo"));
        font.setPointSize(11);
        painter.setFont(font);
        // The date line starts a tenth of the way down: a 1000-high viewport puts its top at 100,
        // below the 20-point title.
        painter.drawText(area.adjusted(0, area.height() / 10, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                         QStringLiteral("Printed %1").arg(QDateTime::currentDateTime().toString(Qt::ISODate)));
        // The frame is inset a tenth on the left and right and a fifth at the top and bottom: an
        // 800 by 1000 viewport gives x 80 to 720 and y 200 to 800.
        painter.drawRect(area.adjusted(area.width() / 10, area.height() / 5, -area.width() / 10, -area.height() / 5));
        // Zero is the success value; a failed end still counts as a communication failure, because
        // the page may be incomplete.
        return painter.end() ? 0 : Pressbay::CommunicationFailure;
    }

private:
    // The label is a child of the window, so Qt deletes it with the window.
    QLabel* m_status = nullptr;
};

} // namespace

int main(int argc, char* argv[])
{
    // --help prints and quits without a display; every other run has the
    // widget application.
    QScopedPointer<QCoreApplication> core(exampleApplication(argc, argv));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A module window whose printer button prints one page to a PDF file."));
    parser.addHelpOption();
    // By default beside the program (the build folder), not in whatever
    // folder it was started from, such as a source checkout.
    QCommandLineOption pdfOption(QStringLiteral("pdf"),
                                 QStringLiteral("PDF file the page is printed to (default: moduledemo.pdf beside the program)."),
                                 QStringLiteral("file"));
    QCommandLineOption printOption(QStringLiteral("print"), QStringLiteral("Print once the window is open."));
    QCommandLineOption grabOption(QStringLiteral("grab"), QStringLiteral("Save a picture of the window."),
                                  QStringLiteral("file"));
    QCommandLineOption quitOption(QStringLiteral("quit"), QStringLiteral("Quit when done (after printing)."));
    parser.addOptions({ pdfOption, printOption, grabOption, quitOption });
    // process exits the program itself for --help and for unknown or malformed options.
    parser.process(*core);
    // A plain QCoreApplication has no widgets, so the window cannot be built and the run ends with
    // code 2.
    auto* widgets = qobject_cast<QApplication*>(core.data());
    if (!widgets)
        return 2;
    QApplication& app = *widgets;

    // A relative --pdf is made absolute against the current folder, so the file name passed on is
    // an absolute path either way.
    const QString pdf = parser.isSet(pdfOption)
        ? QFileInfo(parser.value(pdfOption)).absoluteFilePath()
        : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("moduledemo.pdf"));
    // The output file is set before the window exists, so any print started later writes there.
    Pressbay::SetPdfOutput(pdf);

    DemoWindow window(pdf);
    window.show();

    const bool print = parser.isSet(printOption);
    const bool quit = parser.isSet(quitOption);
    const QString grab = parser.value(grabOption);
    int exitCode = 0;
    // Runs last: a failed save of the picture sets exit code 2, and the event loop ends only when
    // --quit was given.
    auto finish = [&] {
        if (!grab.isEmpty() && !window.grab().save(grab))
            exitCode = 2;
        if (quit)
            app.exit(exitCode);
    };
    if (print) {
        // The app is the context, so this lambda lives as long as the application; a non-empty
        // error is printed in place of the file name and sets exit code 1.
        QObject::connect(&window, &QRXWindow::PrintFinish, &app, [&](const QString& error) {
            QTextStream(stdout) << (error.isEmpty() ? QStringLiteral("printed %1").arg(pdf) : error) << '\n';
            if (!error.isEmpty())
                exitCode = 1;
            // Let the window show the result before the picture.
            QTimer::singleShot(0, &app, finish);
        });
        // Deferred by one event-loop turn, so printing starts only once exec is running and the
        // window has been shown.
        QTimer::singleShot(0, &window, [&] { window.Print(); });
    } else if (!grab.isEmpty() || quit) {
        // Without --print, the picture and the quit still wait until the event loop runs, so the
        // grab shows a laid-out window.
        QTimer::singleShot(0, &app, finish);
    }
    return app.exec();
}
