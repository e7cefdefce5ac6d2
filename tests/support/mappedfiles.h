#ifndef MAPPEDFILES_H
#define MAPPEDFILES_H

#include <QString>
#include <QStringList>

// Files mapped into this process whose path contains `part`, each once,
// sorted. When /proc/self/maps cannot be read, one line saying so, so a
// check that nothing is mapped fails rather than passes.
QStringList mappedFiles(const QString& part);

#endif
