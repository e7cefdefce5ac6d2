#ifndef DIFFERENTIAL_INDEPENDENT_H
#define DIFFERENTIAL_INDEPENDENT_H

// What Qt's XML reader makes of the body: whether it is XML at all, and the
// SOAP encoding's ids and references as the runtime's SOAP version reads
// them (1.1: id and href="#..."; 1.2: enc:id and enc:ref), their values
// decoded. It knows nothing of the form.

#include "http.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace Differential {

inline const QByteArray Env11 = "http://schemas.xmlsoap.org/soap/envelope/";
inline const QByteArray Enc11 = "http://schemas.xmlsoap.org/soap/encoding/";
inline const QByteArray Env12 = "http://www.w3.org/2003/05/soap-envelope";
inline const QByteArray Enc12 = "http://www.w3.org/2003/05/soap-encoding";

struct Independent
{
    // The HTTP head names a package with attachments (MIME multipart or
    // DIME), which the runtime reads as such.
    bool package = false;
    // The head gave a length short of the bytes that came after it (the
    // body read is cut there, as HTTP delimits it).
    bool pastLength = false;
    bool xml = false;
    QString fault;
    int ids = 0;
    int references = 0;
    bool everyReferenceHasId = false; // and there is at least one reference
    bool characterReference = false; // a character reference anywhere
    int longestName = 0; // the longest qualified name of an element or attribute, in bytes
    int namespaces = 0;      // distinct namespaces declared
    int mostAttributes = 0;  // on one element, declarations among them
    bool idGivenTwice = false;
    // Two ids that differ only past the length the runtime keeps of an id.
    bool idsAlikeAsCut = false;
    // Distinct names of attributes the runtime only carries along (outside
    // SOAP's envelope, encoding and instance namespaces, no declaration, id
    // or reference).
    int otherNames = 0;
    // A namespace declared under more than one prefix; each prefix for one
    // namespace only, and that namespace.
    bool namespaceUnderPrefixes = false;
    bool prefixesUnique = true;
    QHash<QString, QString> prefixes;
    // The references, each followed to its value wherever it stands (in
    // elements a call reads or not), loop, or write out more than half the
    // reply's budget.
    bool expandsPastBudget = false;
    // The bytes of the elements with ids within others with ids.
    qint64 valuesWithinValues = 0;
    // The attributes and elements within the values the references copy,
    // followed wherever they stand, cost the runtime's look-ups and readings
    // past a quarter of the work the reply may buy (SoapReplyForm::NamePrice
    // each attribute, SoapReplyForm::ElementPrice each element).
    bool copiedLookUpsPastWork = false;
    // The elements, each priced at the runtime's clearing of the list of
    // attribute names the form's own tags may make (SoapReplyForm::listPrice
    // of: three, one a namespace, five more one the runtime takes for SOAP's
    // encoding, three for the schema's instance, four for the envelope, and
    // the names of attributes outside those, at most 64), with a unit a
    // byte, past the work the reply may buy.
    bool listPastWork = false;
    // References by name other than XML's five (and character references),
    // which the runtime looks up in its table of names.
    int namedReferences = 0;
    // Where Qt's reader finds no XML: the most blank-separated words between
    // one '<' and the next, a bound on the attributes of one tag however a
    // reader splits them.
    int mostWords = 0;
};

Independent readIndependently(const Http &http, qint64 budget);

// A literal with each prefix of its names replaced by the namespace the
// reply declares for it.
QByteArray namespacesOf(const QByteArray &literal, const Independent &ind);

} // namespace Differential

#endif
