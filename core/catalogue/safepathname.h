#ifndef SAFEPATHNAME_H
#define SAFEPATHNAME_H

#include <QString>

// Names that come from a server (serial numbers, package ids) become one
// folder name of a path. Such a name must stay that one folder: it may not be
// empty, "." or "..", hold a separator ("/" or "\"), a drive colon, or a
// control character.
bool isSafePathName(const QString& name);

#endif
