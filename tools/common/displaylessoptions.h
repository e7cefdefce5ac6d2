#ifndef DISPLAYLESSOPTIONS_H
#define DISPLAYLESSOPTIONS_H

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstring>
#include <initializer_list>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt keeps its files in a private runtime folder and warns when the session
// names none (a console or ssh login). Such a run takes the folder Qt falls
// back to, <tmp>/runtime-<user>, made owner-only here, without the warning;
// one there that is not the user's own and private is left to Qt to refuse.
inline void providePrivateRuntimeDir()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const uid_t uid = ::geteuid();
    const passwd* user = ::getpwuid(uid);
    const QString name = user ? QFile::decodeName(user->pw_name) : QString::number(uid);
    const QByteArray dir = QFile::encodeName(QDir::tempPath() + QStringLiteral("/runtime-") + name);
    ::mkdir(dir.constData(), 0700);
    struct stat st;
    if (::lstat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0)
        qputenv("XDG_RUNTIME_DIR", dir);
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
