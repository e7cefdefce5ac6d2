/*
 * Runs the widget gallery, or with --list prints each sample's class name and quits without a
 * display. Otherwise it dresses the widget application and shows a GalleryWindow: it either runs
 * it, or with --grab saves the sheet's picture and exits 0 on success and 1 on failure.
 */
#include "gallerywindow.h"
#include "samples.h"

#include "displaylessoptions.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QImage>
#include <QScopedPointer>
#include <QTextStream>
#include <QTimer>

int main(int argc, char* argv[])
{
    QScopedPointer<QCoreApplication> app(exampleApplication(argc, argv, { "--list" }));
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
    // The cast fails only when a printing option was seen but not set, as in "--grab --list",
    // where "--list" becomes the file name; such a run exits 2.
    auto* widgets = qobject_cast<QApplication*>(app.data());
    if (!widgets)
        return 2;

    prepareGalleryApplication(*widgets);
    GalleryWindow window;
    window.show();
    if (!parser.isSet(grab))
        return app->exec();

    // Let the samples lay themselves out before the picture is taken.
    int result = 1;
    // The lambda holds the window and parser by reference; both outlive exec().
    QTimer::singleShot(200, [&] {
        result = window.Picture().save(parser.value(grab)) ? 0 : 1;
        app->quit();
    });
    app->exec();
    return result;
}
