#ifndef DISPLAYLESSOPTIONS_H
#define DISPLAYLESSOPTIONS_H

#include <QApplication>
#include <QCoreApplication>

#include <cstring>
#include <initializer_list>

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
    return new QApplication(argc, argv);
}

#endif
