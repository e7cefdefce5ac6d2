#ifndef SAFEPATHNAME_H
#define SAFEPATHNAME_H

#include <QString>

// Names that come from a server (serial numbers, package ids) become one
// folder name of a path. Such a name must stay that one folder: it may not be
// empty, "." or "..", hold a separator ("/" or "\"), a drive colon, or a
// control character.
bool isSafePathName(const QString& name);

// A text as messages and the log show it: control characters (a NUL, a line
// break, an escape sequence) become "\xHH", so a name from outside cannot
// cut a message short or forge a line of the log.
QString shownText(const QString& text);

#endif
