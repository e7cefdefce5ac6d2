#include "gallerywindow.h"
#include "samples.h"

#include "qrxdialog.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QImage>
#include <QScopedPointer>
#include <QTextStream>
#include <QTimer>

#include <cstring>

namespace {

// --help and --list print and quit: they run without opening the
// display, so they also work where there is none.
bool needsDisplay(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        for (const char* quiet : { "-h", "-?", "--help", "--help-all", "--list" }) {
            if (std::strcmp(argv[i], quiet) == 0)
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QScopedPointer<QCoreApplication> app(needsDisplay(argc, argv) ? new QApplication(argc, argv)
                                                                  : new QCoreApplication(argc, argv));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows every exported RXWidgets widget."));
    parser.addHelpOption();
    const QCommandLineOption grab(QStringLiteral("grab"), QStringLiteral("Save a picture of the gallery and quit."),
                                  QStringLiteral("file"));
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("Print the sample names and quit."));
    parser.addOption(grab);
    parser.addOption(list);
    parser.process(*app);

    if (parser.isSet(list)) {
        QTextStream out(stdout);
        for (const GallerySample& sample : gallerySamples())
            out << sample.className << '\n';
        return 0;
    }
    auto* widgets = qobject_cast<QApplication*>(app.data());
    if (!widgets)
        return 2;

    // The library's look lives in the style sheet its dialogs carry; here it
    // dresses every sample.
    widgets->setStyleSheet(QRXDialog(nullptr).styleSheet());
    GalleryWindow window;
    window.show();
    if (!parser.isSet(grab))
        return app->exec();

    // Let the samples lay themselves out before the picture is taken.
    int result = 1;
    QTimer::singleShot(200, [&] {
        result = window.Picture().save(parser.value(grab)) ? 0 : 1;
        app->quit();
    });
    app->exec();
    return result;
}
