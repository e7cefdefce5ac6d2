#ifndef NODISPLAY_H
#define NODISPLAY_H

#include <QProcessEnvironment>

// This process's environment with an X display that is not there: for a
// program that must print its options without one.
inline QProcessEnvironment withoutADisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

#endif
