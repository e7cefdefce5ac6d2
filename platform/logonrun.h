#ifndef LOGONRUN_H
#define LOGONRUN_H

#include "rxexport.h"

#include <QString>
#include <QStringList>

// Runs a program once at the user's next session start: an XDG autostart
// entry ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart) whose command
// first removes the entry, then runs the program. It starts beside the
// session and never replaces it.
class RXWIDGETS_TEST_EXPORT LogonRun
{
public:
    static const char* const EntryFileName; // "tavrodiag-setup-once.desktop"

    static QString autostartDir();
    static QString entryPath();

    // Writes (or replaces) the entry. program is mapped from a Windows-form
    // path and must be absolute; names with control characters are refused.
    static bool registerRunOnce(const QString& program, const QStringList& arguments = QStringList(),
                                QString* error = nullptr);
    static bool isRegistered();
    static bool unregister();

    // The "Exec" value that runs argv, quoted and escaped as desktop entries
    // require ("%" doubled, reserved characters quoted, backslashes escaped).
    static QString execValue(const QStringList& argv);
};

#endif
