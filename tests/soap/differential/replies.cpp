/*
 * Finds the replies the test reads and reads each one back on demand. sources() records one Source
 * per part of each file, named by folder, file and part index. replyOf() reads the file again and
 * cuts out that part, so only paths and indexes are held between the two. The other functions sort
 * names into families and read the environment's choices.
 */
#include "replies.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace Differential {

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array, which still yields one empty part.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The parts of a file of replies, between "#NEXT#" lines, past a first byte
// that chooses the call where the fuzz target has one.
QList<QByteArray> partsOf(const QByteArray &data)
{
    QList<QByteArray> parts;
    int from = 0;
    for (;;) {
        // With no "#NEXT#" the whole text is one part; two markers give three parts, empty ones
        // kept.
        const int at = data.indexOf("#NEXT#", from);
        parts << data.mid(from, at < 0 ? -1 : at - from);
        if (at < 0)
            return parts;
        // 6 is the length of "#NEXT#", skipped so the next search starts past it.
        from = at + 6;
    }
}

} // namespace

void sources(const QString &folder, bool kindByte, QList<Source> &out)
{
    QStringList paths;
    QDirIterator files(folder, QDir::Files);
    while (files.hasNext())
        paths << files.next();
    paths.sort();
    for (const QString &path : paths) {
        QByteArray data = fileBytes(path);
        // The kind byte is dropped before splitting, here and in replyOf() alike, so the part
        // indexes agree.
        if (kindByte)
            data = data.mid(1);
        const int parts = partsOf(data).size();
        for (int part = 0; part < parts; ++part)
            out << Source{QDir(folder).dirName() + "/" + QFileInfo(path).fileName() + ":" + QString::number(part),
                          path, kindByte, part};
    }
}

QByteArray replyOf(const Source &s)
{
    QByteArray data = fileBytes(s.path);
    if (s.kindByte)
        data = data.mid(1);
    return partsOf(data).value(s.part);
}

int familyOf(const QString &name)
{
    for (int f = 0; f < FamilyCount; ++f) {
        if (name.contains(QLatin1String("/same-") + QLatin1String(Families[f]) + QLatin1Char('-')))
            return f;
    }
    return -1;
}

bool familyCovered(const QList<Source> &all, int f, int v)
{
    bool tavro = false;
    bool library = false;
    // Only a file's first part counts, of version v: for 11 the name must end in "-11:0".
    const QString suffix = QLatin1Char('-') + QString::number(v) + QLatin1String(":0");
    for (const Source &s : all) {
        if (familyOf(s.name) != f || !s.name.endsWith(suffix))
            continue;
        (s.name.startsWith(QLatin1String("fuzz_soapreplies/")) ? tavro : library) = true;
    }
    return tavro && library;
}

Chosen chosenReplies()
{
    const QByteArray v = qgetenv("TAVRO_DIFF_REPLIES");
    return v == "small" ? Chosen::Small : v == "large" ? Chosen::Large : Chosen::All;
}

int allowance(qint64 bodyBytes)
{
    bool ok = false;
    const int base = qEnvironmentVariableIntValue("TAVRO_DIFF_ALLOWANCE", &ok);
    // Milliseconds: the base in seconds (1 when unset or not positive) times 1000, plus 500 per
    // MiB. A 3 MiB body with no base gets 1000 + 1500 = 2500.
    return (ok && base > 0 ? base : 1) * 1000 + int(bodyBytes * 500 / (1 << 20));
}

} // namespace Differential
