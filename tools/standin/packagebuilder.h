#ifndef STANDIN_PACKAGEBUILDER_H
#define STANDIN_PACKAGEBUILDER_H

#include <QJsonObject>
#include <QString>

// Builds a package file from its description in the data file: a real zip
// archive (minizip), or raw bytes. Streams entry data, so big generated
// entries never sit in memory.
class PackageBuilder
{
public:
    // spec: the "package" object, with "files" already filled in.
    static bool build(const QJsonObject& spec, const QString& path, QString* error);
};

#endif
