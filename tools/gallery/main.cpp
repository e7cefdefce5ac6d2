#include "gallerywindow.h"
#include "samples.h"

#include "qrxdialog.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QImage>
#include <QTextStream>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows every exported RXWidgets widget."));
    parser.addHelpOption();
    const QCommandLineOption grab(QStringLiteral("grab"), QStringLiteral("Save a picture of the gallery and quit."),
                                  QStringLiteral("file"));
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("Print the sample names and quit."));
    parser.addOption(grab);
    parser.addOption(list);
    parser.process(app);

    if (parser.isSet(list)) {
        QTextStream out(stdout);
        for (const GallerySample& sample : gallerySamples())
            out << sample.className << '\n';
        return 0;
    }

    // The library's look lives in the style sheet its dialogs carry; here it
    // dresses every sample.
    app.setStyleSheet(QRXDialog(nullptr).styleSheet());
    GalleryWindow window;
    window.show();
    if (!parser.isSet(grab))
        return app.exec();

    // Let the samples lay themselves out before the picture is taken.
    int result = 1;
    QTimer::singleShot(200, [&] {
        result = window.Picture().save(parser.value(grab)) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return result;
}
