/*
 * Arranges for a program to run once at the user's next logon by writing an XDG autostart desktop
 * entry whose Exec line runs /bin/sh, which deletes the entry and then execs the program. The Exec
 * value is built from an argv by quoteArgument() and execValue(), and isRegistered() and
 * unregister() look for and remove the same entry file.
 */
#include "logonrun.h"

#include "winpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Run by /bin/sh with the entry's path as $0 and the program with its
// arguments as "$@": nothing of them is ever parsed as shell text.
const char RunOnceScript[] = "rm -f -- \"$0\"; exec \"$@\"";

// A newline would end the Exec line early; registerRunOnce() refuses every character below space
// and DEL.
bool hasControl(const QString& s)
{
    for (const QChar c : s) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// Double-quotes an argument that is empty or holds a reserved character, backslash-escaping the
// four characters still special inside quotes: a b becomes "a b" and $x becomes "\$x". Every "%"
// is then doubled, quoted or not, so none is read as a field code: 50% gives 50%%.
QString quoteArgument(const QString& arg)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needs = arg.isEmpty();
    for (const QChar c : arg) {
        if (reserved.contains(c)) {
            needs = true;
            break;
        }
    }
    QString out = arg;
    if (needs) {
        out.clear();
        out += QLatin1Char('"');
        for (const QChar c : arg) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            out += c;
        }
        out += QLatin1Char('"');
    }
    out.replace(QLatin1Char('%'), QLatin1String("%%"));
    return out;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

const char* const LogonRun::EntryFileName = "tavrodiag-setup-once.desktop";

QString LogonRun::autostartDir()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value counts as unset.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base) + QStringLiteral("/autostart");
}

QString LogonRun::entryPath()
{
    return autostartDir() + QLatin1Char('/') + QLatin1String(EntryFileName);
}

QString LogonRun::execValue(const QStringList& argv)
{
    QStringList quoted;
    for (const QString& a : argv)
        quoted << quoteArgument(a);
    // String-value escaping comes on top of the quoting.
    QString value = quoted.join(QLatin1Char(' '));
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return value;
}

bool LogonRun::registerRunOnce(const QString& program, const QStringList& arguments, QString* error)
{
    const QString native = WinPath::toNative(program);
    if (!QDir::isAbsolutePath(native)) {
        setError(error, QStringLiteral("the program to run at logon must be an absolute path: %1").arg(program));
        return false;
    }
    const QString entry = entryPath();
    // The entry path is checked too, since it is passed to the script as $0.
    QStringList all = QStringList() << native << arguments << entry;
    for (const QString& s : all) {
        if (hasControl(s)) {
            setError(error, QStringLiteral("control characters are not allowed in the logon command"));
            return false;
        }
    }

    const QString dir = autostartDir();
    if (!QFileInfo(dir).isDir()) {
        if (!QDir().mkpath(dir)) {
            setError(error, QStringLiteral("cannot create %1").arg(dir));
            return false;
        }
        // Only a folder made here is set owner-only; an existing one keeps its mode.
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The entry path becomes $0 of the script and the program with its arguments "$@", so the
    // entry is removed before exec replaces the shell.
    const QStringList argv = QStringList() << QStringLiteral("/bin/sh") << QStringLiteral("-c")
                                           << QLatin1String(RunOnceScript) << entry << native << arguments;
    QByteArray text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=TavroDiag pending installation\n";
    text += "Comment=Finishes an installation once, then removes itself\n";
    text += "Exec=" + execValue(argv).toUtf8() + "\n";
    text += "Terminal=false\n";
    text += "NoDisplay=true\n";
    text += "X-GNOME-Autostart-enabled=true\n";

    // QSaveFile writes a temporary file and renames it on commit, so a half-written entry is never
    // left under the entry's name.
    QSaveFile file(entry);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        setError(error, QStringLiteral("cannot write %1: %2").arg(entry, file.errorString()));
        return false;
    }
    QFile::setPermissions(entry, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

bool LogonRun::isRegistered()
{
    return QFileInfo::exists(entryPath());
}

bool LogonRun::unregister()
{
    const QString entry = entryPath();
    // Succeeds when there is nothing to remove.
    return !QFileInfo::exists(entry) || QFile::remove(entry);
}
