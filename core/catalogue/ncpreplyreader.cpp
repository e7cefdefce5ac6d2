/*
 * Turns the old web service's NCP XML replies into WebSoft records, a per-software history of
 * further versions, and a list of serial numbers. The file readers load a whole file and hand its
 * bytes to the in-memory readers. Those readers share readRoot, which parses through BoundedXml
 * and checks the root tag. The soft-list reader walks each "auto" element, takes the code and top
 * version from its "autoVersion", and keeps only the "auto-software" children whose lanId equals
 * the requested code. Failures print their reason to standard output.
 */
#include "ncpreplyreader.h"

#include "boundedxml.h"
#include "fixedtext.h"
#include "softtype.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>

#include <cstdio>

namespace {

bool readFile(const QString& file, QByteArray* data)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        // The open error is printed and flushed at once, and data is left untouched.
        std::printf("error is %s\n", qPrintable(f.errorString()));
        std::fflush(stdout);
        return false;
    }
    *data = f.readAll();
    return true;
}

// Surrounding whitespace is ignored. Text that is not a whole 32-bit decimal, the empty text
// included, gives 0: " 42 " gives 42 and "4x" gives 0.
qint32 decimal(const QString& text)
{
    bool ok = false;
    const qint32 n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

bool NcpReplyReader::readRoot(const QByteArray& reply, QDomElement* root)
{
    QDomDocument doc;
    QString message;
    // The parser follows the reply's own encoding declaration (GB2312 too).
    if (!BoundedXml::setContent(&doc, reply, &message)) {
        std::printf("error is %s\n", qPrintable(message));
        std::fflush(stdout);
        return false;
    }
    *root = doc.documentElement();
    // A reply that parses but has another root still fills *root and gives false.
    return root->tagName() == QLatin1String("NCP");
}

bool NcpReplyReader::parseNcpSoftList(const QString& file, QList<WebSoft>* out, HistoryMap* history, int type,
                                      const QString& lanCode) const
{
    // Cleared before the file is read, so a failed read leaves out empty rather than holding an
    // earlier list.
    out->clear();
    QByteArray data;
    return readFile(file, &data) && readSoftList(data, out, history, type, lanCode);
}

bool NcpReplyReader::parseNcpSerialList(const QString& file, QStringList* out) const
{
    out->clear();
    QByteArray data;
    return readFile(file, &data) && readSerialList(data, out);
}

bool NcpReplyReader::readSoftList(const QByteArray& reply, QList<WebSoft>* out, HistoryMap* history, int type,
                                  const QString& lanCode)
{
    out->clear();
    QDomElement root;
    if (!readRoot(reply, &root))
        return false;

    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("error")) {
            // An error element without an id, or with any id but "0", ends the read with false;
            // records already appended stay in out. An error with id "0" is skipped.
            if (!e.hasAttribute(QStringLiteral("id")) || e.attribute(QStringLiteral("id")) != QLatin1String("0"))
                return false;
            continue;
        }
        if (e.tagName() != QLatin1String("auto"))
            continue;

        const QString name = e.attribute(QStringLiteral("name"));
        const QString typeId = e.attribute(QStringLiteral("autoTypeId"));
        // Each software has its own code and top version: one without an
        // autoVersion of its own must not inherit the previous one's.
        QString topVersion;
        QString code;
        QList<HistoryVersion> older;
        bool hasEntry = false;
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            if (c.tagName() == QLatin1String("autoVersion")) {
                topVersion = c.attribute(QStringLiteral("topVersion"));
                code = c.attribute(QStringLiteral("code"));
                // The record keeps the code as a C string: what follows a zero
                // character is lost there, so the ".exe" test must not see it.
                const int zero = code.indexOf(QChar(0));
                if (zero >= 0)
                    code.truncate(zero);
                continue;
            }
            if (c.tagName() != QLatin1String("auto-version"))
                continue;
            const QString version = c.attribute(QStringLiteral("version"));
            for (QDomElement s = c.firstChildElement(); !s.isNull(); s = s.nextSiblingElement()) {
                if (s.tagName() != QLatin1String("auto-software"))
                    continue;
                const QString lanId = s.attribute(QStringLiteral("lanId"));
                // Exact text comparison: a lanId of "02" does not match the code "2".
                if (lanId != lanCode)
                    continue;
                const qint32 detailId = decimal(s.text());
                // Only the first matching auto-software of an entry becomes its record, and only
                // when the code does not end in ".exe" (case-sensitive). Every other match goes to
                // the history with its own version and detail id, and that includes every match of
                // an ".exe" code. For example, matches for V1.2 then V1.1 give a record for V1.2
                // and the history [V1.1].
                if (!hasEntry && !code.endsWith(QLatin1String(".exe"))) {
                    WebSoft soft;
                    soft.softId = decimal(typeId);
                    FixedText::set(soft.softName, name);
                    FixedText::set(soft.softPackageID, code);
                    soft.versionDetailId = detailId;
                    FixedText::set(soft.version, version);
                    FixedText::set(soft.versionNo, topVersion);
                    soft.type = type;
                    soft.lanId = decimal(lanId);
                    // Only public entries keep the type id as diagVehicleType text.
                    if (type == SoftType::Public)
                        FixedText::set(soft.diagVehicleType, typeId);
                    FixedText::set(soft.softDescription, s.attribute(QStringLiteral("softDesc")));
                    out->append(soft);
                    hasEntry = true;
                } else {
                    older.append(HistoryVersion{ version, detailId });
                }
            }
        }
        // Each "auto" element stores its list here, even an empty one or one without a record, and
        // it replaces an earlier list under the same name.
        if (history)
            history->insert(name, older);
    }
    return true;
}

bool NcpReplyReader::readSerialList(const QByteArray& reply, QStringList* out)
{
    out->clear();
    QDomElement root;
    if (!readRoot(reply, &root))
        return false;
    // Only direct children of the root named productSerialNo are read, and their text is kept
    // untrimmed.
    for (QDomElement e = root.firstChildElement(QStringLiteral("productSerialNo")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("productSerialNo")))
        out->append(e.text());
    return true;
}
