#include "cudisk.h"
#include "cudisksearch.h"
#include "mainwindow.h"
#include "programconfig.h"
#include "tavroresources.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTimer>

int main(int argc, char* argv[])
{
    // The debug and progress lines stay silent unless asked for
    // (QT_LOGGING_RULES="default.debug=true;default.info=true" overrides
    // these rules); warnings and errors still reach the terminal.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false"));
    QApplication app(argc, argv);
    initTavroResources();

    // Sources are UTF-8 and tr() reads UTF-8: no codec is changed here.
    installProgramTranslation(configuredLanguageId());

    app.setWindowIcon(tavroIcon());
    CUDisk::installChooser();
    theUDiskSearch.searchUDisks();

    MainWindow* window = new MainWindow;
    window->show();

    // TAVRO_GRAB_WINDOW=<file.png>: save a picture of the first window and
    // quit. Used by the start-up smoke test and for screenshots; nothing else.
    const QString grabFile = qEnvironmentVariable("TAVRO_GRAB_WINDOW");
    if (!grabFile.isEmpty()) {
        QTimer::singleShot(300, window, [window, grabFile] {
            const bool saved = window->grab().save(grabFile, "PNG");
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }

    const int code = app.exec();
    delete window;
    return code;
}
