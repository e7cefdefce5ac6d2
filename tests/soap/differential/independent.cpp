#include "independent.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <QXmlStreamReader>

#include "soapreplyform.h"

#include <algorithm>
#include <functional>

#include <stdsoap2.h>

namespace Differential {

namespace {

const QString SoapEnc12 = QStringLiteral("http://www.w3.org/2003/05/soap-encoding");

// The most blank-separated words between one '<' and the next.
int mostWordsBetweenTags(const QByteArray &body)
{
    int most = 0;
    int words = 0;
    bool inWord = false;
    for (const char c : body) {
        if (c == '<') {
            most = std::max(most, words);
            words = 0;
            inWord = false;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return std::max(most, words);
}

// Whether the references, followed everywhere, loop or make more than limit
// bytes: each element with an id is its own bytes and what its references
// make; the body is its bytes and what the references outside ids make.
bool expandsPast(qint64 bodyBytes, const QHash<QString, qint64> &sizes,
                 const QHash<QString, QStringList> &inside, const QStringList &outside, qint64 limit)
{
    QHash<QString, qint64> made;
    QSet<QString> open;
    std::function<qint64(const QString &)> size = [&](const QString &id) -> qint64 {
        if (!sizes.contains(id))
            return 0;
        if (made.contains(id))
            return made.value(id);
        if (open.contains(id))
            return -1;
        open << id;
        qint64 total = sizes.value(id);
        for (const QString &r : inside.value(id)) {
            const qint64 s = size(r);
            if (s < 0)
                return -1;
            total = std::min(total + s, limit + 1);
        }
        open.remove(id);
        made.insert(id, total);
        return total;
    };
    qint64 total = bodyBytes;
    for (const QString &r : outside) {
        const qint64 s = size(r);
        if (s < 0)
            return true;
        total = std::min(total + s, limit + 1);
    }
    return total > limit;
}

// Which of SOAP's namespaces the runtime takes a namespace for, by its table
// (its own names and the patterns it matches others with).
enum class SoapNamespace { None, Envelope, Encoding, Instance };

SoapNamespace soapNamespace(const QString &uri)
{
    static const QRegularExpression envelope(QStringLiteral("^http://www\\.w3\\.org/.*/soap-envelope$"));
    static const QRegularExpression encoding(QStringLiteral("^http://www\\.w3\\.org/.*/soap-encoding$"));
    static const QRegularExpression instance(QStringLiteral("^http://www\\.w3\\.org/.*/XMLSchema-instance$"));
    if (uri == QLatin1String("http://schemas.xmlsoap.org/soap/envelope/") || envelope.match(uri).hasMatch())
        return SoapNamespace::Envelope;
    if (uri == QLatin1String("http://schemas.xmlsoap.org/soap/encoding/") || encoding.match(uri).hasMatch())
        return SoapNamespace::Encoding;
    if (instance.match(uri).hasMatch())
        return SoapNamespace::Instance;
    return SoapNamespace::None;
}

} // namespace

Independent readIndependently(const Http &http, qint64 budget)
{
    Independent ind;
    ind.package = http.contentType.startsWith("multipart/") || http.contentType.startsWith("application/dime");
    ind.pastLength = http.pastLength;
    const QByteArray &body = http.body;
    QXmlStreamReader reader(body);
    QSet<QString> ids;
    QStringList references;
    QSet<QString> namespaces;
    QSet<QString> otherNames;
    QSet<QString> listedOthers; // outside SOAP's namespaces by the runtime's table
    qint64 elements = 0;
    QHash<QString, QSet<QString>> prefixesOf;
    // Each open element's id, where it has one, and where it began; the
    // bytes of each element with an id, the references within each.
    struct Open
    {
        QString id;
        qint64 at;
    };
    QVector<Open> stack;
    QHash<QString, qint64> sizes;
    // The price of the attributes (but ids and references) and elements
    // within each value with an id, as the price seen before its start and
    // before its end.
    QHash<QString, qint64> attributesWithin, attributesBefore;
    qint64 attributesSeen = 0;
    QHash<QString, QStringList> inside;
    QStringList outside;
    const auto within = [&stack]() -> QString {
        for (int i = stack.size() - 1; i >= 0; --i) {
            if (!stack[i].id.isNull())
                return stack[i].id;
        }
        return QString();
    };
    qint64 before = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement() && !stack.isEmpty()) {
            const Open o = stack.takeLast();
            if (!o.id.isNull() && !sizes.contains(o.id)) {
                sizes.insert(o.id, reader.characterOffset() - o.at);
                attributesWithin.insert(o.id, attributesSeen - attributesBefore.value(o.id));
            }
            if (!o.id.isNull() && !within().isNull())
                ind.valuesWithinValues += reader.characterOffset() - o.at;
        }
        const qint64 at = before;
        before = reader.characterOffset();
        if (!reader.isStartElement())
            continue;
        stack.append(Open{QString(), at});
        ++elements;
        // (The value's own element is priced too: it stands for the element
        // that refers, which the copy writes.)
        attributesSeen += qint64(SoapReplyForm::ElementPrice);
        for (const QXmlStreamAttribute &a : reader.attributes()) {
            const QStringRef name = a.name();
            attributesSeen += qint64(SoapReplyForm::NamePrice)
                              * (name != QLatin1String("id") && name != QLatin1String("href") && name != QLatin1String("ref"));
        }
        ind.longestName = std::max(ind.longestName, reader.qualifiedName().toUtf8().size());
        for (const QXmlStreamNamespaceDeclaration &d : reader.namespaceDeclarations()) {
            const QString uri = d.namespaceUri().toString();
            const QString prefix = d.prefix().toString();
            namespaces << uri;
            if (ind.prefixes.contains(prefix) && ind.prefixes.value(prefix) != uri)
                ind.prefixesUnique = false;
            ind.prefixes.insert(prefix, uri);
            prefixesOf[uri] << prefix;
        }
        ind.mostAttributes
            = std::max(ind.mostAttributes, reader.attributes().size() + reader.namespaceDeclarations().size());
        for (const QXmlStreamAttribute &a : reader.attributes()) {
            const QString name = a.name().toString();
            const QString ns = a.namespaceUri().toString();
            ind.longestName = std::max(ind.longestName, a.qualifiedName().toUtf8().size());
            const bool soap = ns.startsWith(QLatin1String("http://schemas.xmlsoap.org/soap/"))
                              || ns.startsWith(QLatin1String("http://www.w3.org/2003/05/soap-"))
                              || ns.endsWith(QLatin1String("/XMLSchema-instance"));
            if (!soap && !(ns.isEmpty() && (name == QLatin1String("id") || name == QLatin1String("href"))))
                otherNames << ns + QLatin1Char('}') + name;
            if (soapNamespace(ns) == SoapNamespace::None
                && !(ns.isEmpty() && (name == QLatin1String("id") || name == QLatin1String("href"))))
                listedOthers << ns + QLatin1Char('}') + name;
            if (name == QLatin1String("id") && (ns.isEmpty() || ns == SoapEnc12)) {
                const QString id = a.value().toString();
                ind.idGivenTwice = ind.idGivenTwice || ids.contains(id);
                ids << id;
                stack.last().id = id;
                if (!attributesBefore.contains(id))
                    attributesBefore.insert(id, attributesSeen - qint64(SoapReplyForm::ElementPrice));
            } else if (name == QLatin1String("href") && ns.isEmpty() && a.value().startsWith(QLatin1Char('#'))) {
                references << a.value().mid(1).toString();
            } else if (name == QLatin1String("ref") && ns == SoapEnc12) {
                const QStringRef v = a.value();
                references << (v.startsWith(QLatin1Char('#')) ? v.mid(1) : v).toString();
            }
        }
        // The element's own id does not hold its reference.
        if (references.size() > 0 && !reader.attributes().isEmpty()) {
            const QString &last = references.last();
            bool refers = false;
            for (const QXmlStreamAttribute &a : reader.attributes()) {
                const QString name = a.name().toString();
                const QString ns = a.namespaceUri().toString();
                refers = refers || (name == QLatin1String("href") && ns.isEmpty() && a.value().startsWith(QLatin1Char('#')))
                         || (name == QLatin1String("ref") && ns == SoapEnc12);
            }
            if (refers) {
                Open self = stack.takeLast();
                const QString id = within();
                stack.append(self);
                (id.isNull() ? outside : inside[id]) << last;
            }
        }
    }
    ind.xml = !reader.hasError();
    ind.namespaces = namespaces.size();
    ind.otherNames = otherNames.size();
    for (const QSet<QString> &p : qAsConst(prefixesOf))
        ind.namespaceUnderPrefixes = ind.namespaceUnderPrefixes || p.size() > 1;
    // The runtime keeps an id's first SOAP_TAGLEN - 1 bytes.
    QSet<QByteArray> cut;
    for (const QString &id : qAsConst(ids)) {
        const QByteArray bytes = id.toUtf8();
        if (bytes.size() >= SOAP_TAGLEN - 1) {
            const QByteArray kept = bytes.left(SOAP_TAGLEN - 1);
            ind.idsAlikeAsCut = ind.idsAlikeAsCut || cut.contains(kept);
            cut << kept;
        }
    }
    ind.fault = reader.errorString();
    ind.ids = ids.size();
    ind.references = references.size();
    ind.everyReferenceHasId = !references.isEmpty();
    for (const QString &r : references)
        ind.everyReferenceHasId = ind.everyReferenceHasId && ids.contains(r);
    ind.characterReference = body.contains("&#");
    for (int at = body.indexOf('&'); at >= 0; at = body.indexOf('&', at + 1)) {
        const QByteArray next = body.mid(at + 1, 5);
        if (!next.startsWith('#') && !next.startsWith("lt;") && !next.startsWith("gt;") && !next.startsWith("amp;")
            && next != "quot;" && next != "apos;")
            ++ind.namedReferences;
    }
    if (ind.xml)
        ind.expandsPastBudget = expandsPast(body.size(), sizes, inside, outside, budget / 2);
    // The attributes and elements the references write, each followed
    // wherever it stands, at the runtime's price of a look-up and of reading
    // an element: past a quarter of the work the reply may buy.
    if (ind.xml) {
        const qint64 work = qint64(SoapReplyForm::WorkFactor) * body.size() + qint64(SoapReplyForm::WorkBase);
        ind.copiedLookUpsPastWork = expandsPast(0, attributesWithin, inside, outside, work / 4);
    }
    else
        ind.mostWords = mostWordsBetweenTags(body);
    if (ind.xml) {
        qint64 names = 3 + std::min<qint64>(listedOthers.size(), qint64(SoapReplyForm::MaxOtherNames));
        for (const QString &uri : qAsConst(namespaces)) {
            const SoapNamespace kind = soapNamespace(uri);
            names += 1 + (kind == SoapNamespace::Encoding ? 5 : 0) + (kind == SoapNamespace::Instance ? 3 : 0)
                     + (kind == SoapNamespace::Envelope ? 4 : 0);
        }
        const qint64 work = qint64(SoapReplyForm::WorkFactor) * body.size() + qint64(SoapReplyForm::WorkBase);
        ind.listPastWork = elements * qint64(SoapReplyForm::listPrice(std::size_t(names))) + body.size() > work;
    }
    return ind;
}

// A literal without its declarations of prefixes, each prefix of its names
// replaced by the namespace the reply declares for it (one it declares for
// none stays itself, marked). Default declarations stay: what a name
// without a prefix means is compared as written.
QByteArray namespacesOf(const QByteArray &literal, const Independent &ind)
{
    static const QRegularExpression declaration(
        QStringLiteral("\\sxmlns:[^\\s=]+\\s*=\\s*(?:\"[^\"]*\"|'[^']*')"));
    static const QRegularExpression prefixed(QStringLiteral("(</?|\\s)([A-Za-z_][-.\\w]*):"));
    QString out = QString::fromUtf8(literal).remove(declaration);
    QRegularExpressionMatch m;
    int from = 0;
    while ((m = prefixed.match(out, from)).hasMatch()) {
        const QString uri = QLatin1Char('{')
                            + ind.prefixes.value(m.captured(2), QLatin1Char('?') + m.captured(2)) + QLatin1Char('}');
        out.replace(m.capturedStart(2), m.capturedLength(2) + 1, uri);
        from = m.capturedStart(2) + uri.size();
    }
    return out.toUtf8();
}

} // namespace Differential
