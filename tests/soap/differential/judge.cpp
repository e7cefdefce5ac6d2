/*
 * Decides whether two readings of one reply, the normal form's and the runtime alone's, may
 * differ, and which excuse lets them. judge() checks the readings' status first and then compares
 * their outcomes. Only where the outcomes differ does it ask for the independent verdict, and for
 * character references a third reading, both supplied through callbacks. The order of its tests
 * decides which excuse a difference gets. ExcuseNames gives each excuse its printed text,
 * compares() sorts excuses into compared and excused, and the helpers in the anonymous namespace
 * strip marks or ids and references so that texts can be compared without them.
 */
#include "judge.h"

#include <QRegularExpression>
#include <QString>

#include "soapreplyform.h"

#include <stdsoap2.h>

namespace Differential {

// Indexed by Excuse, in the enum's order: a new excuse needs its text at the same place. The array
// holds Excuses entries, so a text left out leaves a null pointer at the end.
const char *const ExcuseNames[Excuses] = {
    "the same",
    "the runtime alone still reading at its allowance",
    "the runtime alone out of the budget (SOAP_EOM)",
    "read by the runtime alone, past the budget written out",
    "a value the runtime alone missed (SOAP_MISSING_ID)",
    "a value of another type where the runtime alone follows a reference (SOAP_HREF)",
    "not XML to Qt's reader, refused by the runtime alone",
    "a package with attachments, by its head",
    "character references the runtime alone misreads; with them in UTF-8 it reads the form's result",
    "a name past the runtime alone's tag buffer, by Qt's reader",
    "past the form's caps of namespaces or attributes, by Qt's reader",
    "references that, followed everywhere, loop or pass half the budget, by Qt's reader",
    "a literal or detail with the form's marks where the reply had ids or references",
    "a literal's attributes past the form's 64 names, by Qt's reader",
    "a literal's prefixes and declarations of namespaces, the same names by Qt's reader",
    "named references no DTD defines, priced at the runtime's look-up, refused as too much",
    "attributes and elements of copied values past the work the reply may buy, by Qt's reader, refused as too much",
    "elements priced at the list of attribute names the form makes, past the work the reply may buy, by Qt's reader",
    "a body past its head's length, read to that length, not XML there to Qt's reader",
    "the runtime alone's copy of an id onto itself, stopped by AddressSanitizer",
};

// Whether an excuse still compares the whole of both readings (up to what it
// names), rather than leaving them apart.
bool compares(Excuse e)
{
    // These four pass only on equality: of the outcomes, of the reading with short references
    // against the form's, of the literals' namespaces, or of the texts with marks removed. That is
    // why the test counts them as compared rather than merely excused.
    return e == Same || e == CharacterReferences || e == Prefixes || e == Marks;
}

// Seven codes give true. SOAP_OK and every other code, SOAP_EOM and SOAP_HTTP_ERROR among them,
// give false, so a refusal as too much or a refusal of the HTTP head never counts as not XML.
bool notXmlError(int error)
{
    switch (error) {
    case SOAP_EOF:
    case SOAP_TAG_MISMATCH:
    case SOAP_TYPE:
    case SOAP_SYNTAX_ERROR:
    case SOAP_NO_TAG:
    case SOAP_NAMESPACE:
    case SOAP_UTF_ERROR:
        return true;
    default:
        return false;
    }
}

namespace {

// A record or literal without the form's marks, and without ids and
// references: the same where the marks stand in their places.
QByteArray withoutMarks(QByteArray text)
{
    // Static, so the pattern is built once. It removes each rx-reply-ref or rx-reply-id attribute
    // with its leading space, whatever its value: <x rx-reply-ref="missing"/> becomes <x/>.
    static const QRegularExpression marks(QStringLiteral(" rx-reply-(?:ref|id)=\"[^\"]*\""));
    // The text goes through QString for the regular expression, and invalid UTF-8 comes back as
    // replacement characters.
    return QString::fromUtf8(text).remove(marks).toUtf8();
}

QByteArray withoutIdsAndReferences(QByteArray text)
{
    // Removes id, href and ref attributes under any prefix or none, each with its leading space:
    // <x href="#top"/> and <x enc:ref="a"/> both become <x/>. A name such as xid is left alone,
    // since a prefix needs its colon.
    static const QRegularExpression attributes(QStringLiteral(" (?:[^ =\"<>]+:)?(?:id|href|ref)=\"[^\"]*\""));
    return QString::fromUtf8(text).remove(attributes).toUtf8();
}

// Marks needs at least one mark in the normal form's record or literal, so a text that merely lost
// an id never qualifies.
bool marked(const QByteArray &text)
{
    return text.contains(" rx-reply-ref=\"") || text.contains(" rx-reply-id=\"");
}

} // namespace

// Each test returns at once, so earlier tests take precedence over later ones: a bare reading out
// of time passes before any outcome is looked at, and the runtime's SOAP_EOM is settled before
// most independent verdicts are asked for.
Verdict judge(const Reading &normal, const Reading &bare, const std::function<const Independent &()> &independent,
              const std::function<Reading()> &bareOfShortReferences)
{
    // Every return goes through this lambda. Where an excuse's own condition fails, the verdict
    // keeps that excuse with pass false, so the failure message can name it.
    const auto allow = [](bool ok, Excuse excuse) { return Verdict{ok, excuse}; };
    // A normal reading that ran out of time or died fails, whatever the runtime alone did.
    if (normal.status != Reading::Ended)
        return allow(false, Same);
    // Nothing to compare with, so any result of the form passes here.
    if (bare.status == Reading::OutOfTime)
        return allow(true, RuntimeOutOfTime);
    // Only this one sanitizer report, within soap_id_enter, excuses a dead bare reading. Any other
    // death, or the same overlap in another function, fails at the next test.
    if (bare.status == Reading::Died && bare.report.contains("AddressSanitizer: strncpy-param-overlap")
        && bare.report.contains("in soap_id_enter"))
        return allow(true, RuntimeOverlap);
    if (bare.status != Reading::Ended)
        return allow(false, Same);
    const Outcome &n = normal.outcome;
    const Outcome &b = bare.outcome;
    // What the form hands the runtime is within the budget: its tree can
    // never be twice as large.
    if (n.error == SOAP_OK && n.unbounded)
        return allow(false, Same);
    // Equality is checked after the unbounded test, so two equal outcomes past twice the budget
    // still fail.
    if (n == b)
        return allow(true, Same);
    // Every branch below returns, so no later test sees the runtime alone at SOAP_EOM.
    if (b.error == SOAP_EOM) {
        if (n.error == SOAP_EOM)
            return allow(true, RuntimeTooMuch);
        // Asked for only here, where the form did not refuse too: it may instead succeed within
        // half the budget on XML that holds at least one id or reference.
        const Independent &ind = independent();
        return allow(n.error == SOAP_OK && !n.pastBudget && ind.xml && ind.ids + ind.references > 0,
                     RuntimeTooMuch);
    }
    // Only the form's SOAP_EOM passes; any other result fails with PastBudget named.
    if (b.error == SOAP_OK && b.pastBudget)
        return allow(n.error == SOAP_EOM, PastBudget);
    // From here on the independent verdict is always needed; the callback may cache it, as
    // sameResults() does.
    const Independent &ind = independent();
    // Unlike CopiedLookUps and LongList, this returns even when the form gave something other than
    // SOAP_EOM, so such a reply fails with Expands named instead of reaching later excuses.
    if (b.error == SOAP_OK && ind.xml && ind.expandsPastBudget)
        return allow(n.error == SOAP_EOM, Expands);
    if (b.error == SOAP_OK && ind.xml && ind.copiedLookUpsPastWork && n.error == SOAP_EOM)
        return allow(true, CopiedLookUps);
    if (b.error == SOAP_OK && ind.xml && ind.listPastWork && n.error == SOAP_EOM)
        return allow(true, LongList);
    // A package with attachments admits only SOAP_MIME_ERROR, whatever the runtime alone gave.
    if (ind.package)
        return allow(n.error == SOAP_MIME_ERROR, Attachments);
    // In text that is not XML, the most words in one tag stand in for attributes against the same
    // cap. 33 namespaces or 1025 attributes ask the form for SOAP_EOM, while exactly 32 and 1024
    // do not.
    if ((ind.xml && (ind.namespaces > NamespaceCap || ind.mostAttributes > AttributeCap))
        || (!ind.xml && ind.mostWords > AttributeCap))
        return allow(n.error == SOAP_EOM, PastCaps);
    // Ids alike up to what the runtime keeps of them are one id to the form
    // as to the runtime (SOAP_DUPLICATE_ID where it reads them).
    if (b.error == SOAP_MISSING_ID && ind.xml && ind.everyReferenceHasId)
        return allow(n.error == SOAP_OK || (n.error == SOAP_DUPLICATE_ID && ind.idsAlikeAsCut)
                         || (n.error == SOAP_EOM && ind.valuesWithinValues > qint64(SoapReplyForm::NestedTextBytes)),
                     Missed);
    // SOAP_HREF is excused only where every reference names an id of the reply, and then only the
    // form's success passes.
    if (b.error == SOAP_HREF && ind.xml && ind.everyReferenceHasId)
        return allow(n.error == SOAP_OK, OtherType);
    // Checked before NotXml, whose test would fail the form's SOAP_EOM. The runtime alone may read
    // or refuse the reply, but not with a server's fault.
    if (!ind.xml && ind.namedReferences > 0 && (b.error == SOAP_OK || !b.serverFault) && n.error == SOAP_EOM)
        return allow(true, NamedReferences);
    // Both need a code from notXmlError() and neither a server's fault. The runtime alone's
    // SOAP_HTTP_ERROR is no such code, so it falls through and fails at the end.
    if (!ind.xml && notXmlError(b.error) && !b.serverFault)
        return allow(notXmlError(n.error) && !n.serverFault, NotXml);
    // Reached when the runtime alone did not refuse as not XML, for example when it read on past
    // the length. The form must then refuse as not XML.
    if (!ind.xml && ind.pastLength)
        return allow(notXmlError(n.error) && !n.serverFault, PastLength);
    // The extra reading is made only for replies with a character reference. If it did not end or
    // differs from the form's outcome, judging goes on to the later tests.
    if (ind.characterReference) {
        const Reading shortReferences = bareOfShortReferences();
        if (shortReferences.status == Reading::Ended && shortReferences.outcome == n)
            return allow(true, CharacterReferences);
    }
    // A name of at least SOAP_TAGLEN characters qualifies. A server's fault from the runtime alone
    // is not taken for a buffer failure, and only the form's success passes.
    if (b.error != SOAP_OK && !b.serverFault && ind.xml && ind.longestName > SOAP_TAGLEN - 1)
        return allow(n.error == SOAP_OK, LongNames);
    // Needs the same code and past-budget flag, and at least one mark. Then both records and both
    // literals must match once the form's marks and the runtime's ids and references are removed.
    if (n.error == b.error && ind.xml && (marked(n.record) || marked(n.literal))
        && withoutMarks(n.record) == withoutIdsAndReferences(b.record)
        && withoutMarks(n.literal) == withoutIdsAndReferences(b.literal) && n.pastBudget == b.pastBudget)
        return allow(true, Marks);
    // Only the literal differs, with the same code and record, and only for XML.
    if (n.error == b.error && n.record == b.record && n.literal != b.literal && ind.xml) {
        // Past 64 names the form keeps only some, so any difference of the literal passes without
        // a further look.
        if (ind.otherNames > OtherNameCap)
            return allow(true, OtherNames);
        // Compares the literals through namespacesOf() with the reply's prefixes. If a prefix is
        // not unique, no excuse applies and the difference fails below.
        if (ind.prefixesUnique)
            return allow(namespacesOf(n.literal, ind) == namespacesOf(b.literal, ind), Prefixes);
    }
    // Any difference no test above names fails under Same.
    return allow(false, Same);
}

} // namespace Differential
