/*
 * Parses a SOAP 1.1 request body into a tree of XmlNode values, resolves id/href references inside
 * it, and picks out the header's authenticate block and the body's first element. parse drives the
 * steps in order. readNode builds the tree recursively, with a stack of namespace declarations so
 * that xsi:type prefixes resolve against enclosing elements. collectIds and resolveReferences then
 * copy referenced content into empty href elements. The first failure sets a Problem and its text
 * on the returned SoapRequest and ends parsing; otherwise the problem stays None.
 */
#include "soaprequest.h"

#include <QHash>
#include <QXmlStreamReader>

namespace {

const char kEnvelopeNs[] = "http://schemas.xmlsoap.org/soap/envelope/";
const char kXsiNs[] = "http://www.w3.org/2001/XMLSchema-instance";
const char kXmlNs[] = "http://www.w3.org/XML/1998/namespace";
// Bounds recursion in both readNode and resolveReferences. readNode raises a reader error past it,
// while resolveReferences stops descending and still reports success.
const int kMaxDepth = 64;

using Scope = QVector<QXmlStreamNamespaceDeclarations>;

// Searches from the last pushed declarations, the innermost element, outwards, so a redeclared
// prefix shadows an outer one. The xml prefix is bound without any declaration. An empty prefix
// matches a default-namespace declaration, and an undeclared prefix yields a null string.
QString resolvePrefix(const Scope& scope, const QString& prefix)
{
    if (prefix == QLatin1String("xml"))
        return QString::fromLatin1(kXmlNs);
    for (int i = scope.size() - 1; i >= 0; --i)
        for (const QXmlStreamNamespaceDeclaration& d : scope[i])
            if (d.prefix() == prefix)
                return d.namespaceUri().toString();
    return QString();
}

// Reads the element the reader stands on (a StartElement) into node.
bool readNode(QXmlStreamReader& xml, XmlNode* node, Scope& scope, int depth)
{
    // The root is read at depth 0, so up to 65 nested levels are accepted. The raised error makes
    // xml.hasError() true, and parse reports that as NotXml.
    if (depth > kMaxDepth) {
        xml.raiseError(QStringLiteral("elements nested too deeply"));
        return false;
    }
    // Pushed before the attributes are read, so an xsi:type prefix declared on this same element
    // resolves. It is popped again at this element's end tag.
    scope.append(xml.namespaceDeclarations());
    node->ns = xml.namespaceUri().toString();
    node->name = xml.name().toString();
    node->qname = xml.qualifiedName().toString();
    const QXmlStreamAttributes attrs = xml.attributes();
    for (const QXmlStreamAttribute& a : attrs) {
        if (a.namespaceUri() == QLatin1String(kXsiNs) && a.name() == QLatin1String("nil")) {
            // Only "true" or "1" set nil; any other value, "false" included, leaves it false.
            node->nil = a.value() == QLatin1String("true") || a.value() == QLatin1String("1");
        } else if (a.namespaceUri() == QLatin1String(kXsiNs) && a.name() == QLatin1String("type")) {
            const QString t = a.value().toString();
            // For example, "ns1:getUserFull" gives typeName "getUserFull" and the URI bound to
            // ns1. An unprefixed "getUserFull" resolves the default namespace instead. An
            // undeclared prefix leaves typeNs empty.
            const int colon = t.indexOf(':');
            node->hasType = true;
            node->typeName = colon < 0 ? t : t.mid(colon + 1);
            node->typeNs = resolvePrefix(scope, colon < 0 ? QString() : t.left(colon));
        } else if (a.namespaceUri().isEmpty() && a.name() == QLatin1String("id")) {
            node->id = a.value().toString();
        } else if (a.namespaceUri().isEmpty() && a.name() == QLatin1String("href")) {
            node->href = a.value().toString();
        }
    }
    // Children are appended in document order. Character events are concatenated into one text,
    // including white space between child elements.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            XmlNode child;
            if (!readNode(xml, &child, scope, depth + 1))
                return false;
            node->children.append(child);
        } else if (xml.isCharacters()) {
            node->text += xml.text();
        } else if (xml.isEndElement()) {
            scope.removeLast();
            return true;
        }
    }
    // Input ended before this element's end tag. The reader's own error then tells parse why.
    return false;
}

using Ids = QHash<QString, XmlNode>;

// Walks depth-first, parents before children. The first element carrying an id keeps it; later
// elements with the same id are ignored.
void collectIds(const XmlNode& node, Ids* ids)
{
    if (!node.id.isEmpty() && !ids->contains(node.id))
        ids->insert(node.id, node);
    for (const XmlNode& c : node.children)
        collectIds(c, ids);
}

// Members that share storage are written once with an id and elsewhere as an
// empty element whose href names it: each such element takes the content of
// the one it names. False when an href names no element.
bool resolveReferences(XmlNode* node, const Ids& ids, int depth, QString* missing)
{
    // Beyond the limit the subtree is left unresolved rather than failing, which also ends a chain
    // of references that loops.
    if (depth > kMaxDepth)
        return true;
    // An element is only replaced when its href begins with '#' and it has no children and no
    // non-blank text. For example, href="#_3" looks up id "_3". Name, namespace, id and href stay
    // the element's own; only content, nil and type are copied.
    if (node->href.startsWith('#') && node->children.isEmpty() && node->text.trimmed().isEmpty()) {
        const auto it = ids.constFind(node->href.mid(1));
        if (it == ids.constEnd()) {
            *missing = node->href;
            return false;
        }
        node->text = it->text;
        node->nil = it->nil;
        node->hasType = it->hasType;
        node->typeNs = it->typeNs;
        node->typeName = it->typeName;
        // The copied children can hold href elements themselves. The loop below then resolves
        // those inside the copy.
        node->children = it->children;
    }
    for (XmlNode& c : node->children)
        if (!resolveReferences(&c, ids, depth + 1, missing))
            return false;
    return true;
}

} // namespace

// A linear scan that matches the local name only, in any namespace.
const XmlNode* XmlNode::child(const QString& localName) const
{
    for (const XmlNode& c : children)
        if (c.name == localName)
            return &c;
    return nullptr;
}

SoapRequest SoapRequest::parse(const QByteArray& body, const QString& serviceNamespace)
{
    SoapRequest r;
    r.m_serviceNs = serviceNamespace;

    QXmlStreamReader xml(body);
    XmlNode root;
    bool haveRoot = false;
    // Skips everything before the first start element, such as the XML declaration or comments.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            Scope scope;
            haveRoot = readNode(xml, &root, scope, 0);
            break;
        }
    }
    // Without a reader error, this is a body that holds no element at all.
    if (!haveRoot || xml.hasError()) {
        r.m_problem = NotXml;
        r.m_problemText = xml.hasError() ? xml.errorString() : QStringLiteral("no element");
        return r;
    }
    // Anything but white space after the envelope is broken XML too.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            xml.raiseError(QStringLiteral("more than one root element"));
            break;
        }
    }
    if (xml.hasError()) {
        r.m_problem = NotXml;
        r.m_problemText = xml.errorString();
        return r;
    }
    // Both the local name and the namespace must match. A SOAP 1.2 envelope, for example, gives
    // NotSoap11.
    if (root.name != QLatin1String("Envelope") || root.ns != QLatin1String(kEnvelopeNs)) {
        r.m_problem = NotSoap11;
        r.m_problemText = QStringLiteral("root element {%1}%2 is not a SOAP 1.1 envelope").arg(root.ns, root.name);
        return r;
    }
    // Ids of the body come first: the header's own ids (cc "_1", sign "_2")
    // are numbered apart from the body's.
    Ids ids;
    // collectIds skips ids it already holds. After the Body pass, the pass over the whole envelope
    // only adds ids the body does not use.
    for (const XmlNode& c : root.children)
        if (c.ns == QLatin1String(kEnvelopeNs) && c.name == QLatin1String("Body"))
            collectIds(c, &ids);
    collectIds(root, &ids);
    QString missing;
    // Runs over the whole envelope, so href elements in the header resolve as well.
    if (!resolveReferences(&root, ids, 0, &missing)) {
        r.m_problem = BadReference;
        r.m_problemText = QStringLiteral("no element carries the id of href=\"%1\"").arg(missing);
        return r;
    }

    // Only the first Header counts, and only when it comes before the first Body; only the first
    // Body is used. Envelope children in other namespaces are skipped.
    const XmlNode* bodyNode = nullptr;
    for (const XmlNode& c : root.children) {
        if (c.ns != QLatin1String(kEnvelopeNs))
            continue;
        if (c.name == QLatin1String("Header") && !r.m_hasHeader && !bodyNode) {
            r.m_hasHeader = true;
            for (const XmlNode& h : c.children) {
                if (h.name != QLatin1String("authenticate"))
                    continue;
                // Authenticate blocks are matched by local name. Ones outside the service
                // namespace only set m_hasForeignAuth, and after the first block in the service
                // namespace, further ones are ignored.
                if (h.ns != serviceNamespace) {
                    r.m_hasForeignAuth = true;
                    continue;
                }
                if (r.m_hasAuth)
                    continue;
                r.m_hasAuth = true;
                // cc and sign are matched by local name in any namespace. They are copied because
                // the tree is local to parse.
                if (const XmlNode* cc = h.child(QStringLiteral("cc"))) {
                    r.m_hasCc = true;
                    r.m_cc = *cc;
                }
                if (const XmlNode* sign = h.child(QStringLiteral("sign"))) {
                    r.m_hasSign = true;
                    r.m_sign = *sign;
                }
            }
        } else if (c.name == QLatin1String("Body") && !bodyNode) {
            bodyNode = &c;
        }
    }
    if (!bodyNode) {
        r.m_problem = NoBody;
        r.m_problemText = QStringLiteral("no SOAP-ENV:Body");
        return r;
    }
    if (bodyNode->children.isEmpty()) {
        r.m_problem = NoOperation;
        r.m_problemText = QStringLiteral("the body holds no element");
        return r;
    }
    // Only the first body element is taken as the operation; any further siblings are ignored.
    r.m_operation = bodyNode->children.first();
    return r;
}
