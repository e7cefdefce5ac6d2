#ifndef DISPLAYLESSOPTIONS_H
#define DISPLAYLESSOPTIONS_H

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <initializer_list>

// Qt and the library keep their files in a private runtime folder; a session
// without one (a console or ssh login) gets one of its own for the run, as
// scripts/run gives the demo, instead of Qt's warning about it.
inline void providePrivateRuntimeDir()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    static QTemporaryDir runtime(QDir::tempPath() + QStringLiteral("/rxrun-XXXXXX"));
    if (runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
}

// The example programs' options that only print and quit (--help, and
// those a program names) run without opening the display, so they also
// work where there is none: such a run gets a core application, every other
// one the widget application.
inline QCoreApplication* exampleApplication(int& argc, char* argv[], std::initializer_list<const char*> printing = {})
{
    for (int i = 1; i < argc; ++i) {
        for (const char* option : { "-h", "-?", "--help", "--help-all" }) {
            if (std::strcmp(argv[i], option) == 0)
                return new QCoreApplication(argc, argv);
        }
        for (const char* option : printing) {
            if (std::strcmp(argv[i], option) == 0)
                return new QCoreApplication(argc, argv);
        }
    }
    providePrivateRuntimeDir();
    return new QApplication(argc, argv);
}

#endif
