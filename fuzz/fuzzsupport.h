#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

// Shared pieces of the fuzz targets: a Qt application object for the
// readers that need one, scratch folders, and a hard check that aborts
// (so libFuzzer keeps the input) when an invariant does not hold.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

namespace Fuzz {

inline QCoreApplication* app()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* instance = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return instance ? instance : QCoreApplication::instance();
}

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), int(size));
}

inline bool writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// The whole of a file the run must be able to read: an unreadable one
// breaks the run.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Every path below root, relative, sorted: what a run left behind.
inline QStringList treeOf(const QString& root)
{
    QStringList out;
    QDir dir(root);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& e : entries) {
        out << e.fileName();
        if (e.isDir() && !e.isSymLink())
            for (const QString& sub : treeOf(e.filePath()))
                out << e.fileName() + QLatin1Char('/') + sub;
    }
    return out;
}

// Whether an XML text nests deeper than levels elements, as a reader other
// than the program's (Qt's stream reader) sees it before any error.
inline bool nestsDeeper(const QByteArray& xml, int levels)
{
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > levels)
            return true;
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return false;
}

// Whether an XML text declares an internal entity (general or parameter),
// as Qt's stream reader sees its DTD; the program's readers refuse one.
inline bool declaresInternalEntity(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::DTD) {
            for (const QXmlStreamEntityDeclaration& e : reader.entityDeclarations())
                if (e.systemId().isEmpty() && e.publicId().isEmpty())
                    return true;
            return false;
        }
    }
    return false;
}

} // namespace Fuzz

#endif
