// Every reply the tests serve and every seed of the SOAP fuzz targets, read
// by the calls of both deliverables twice: as the calls read it (its normal
// form) and handed to the runtime as it came. Both give the same result: the
// same code, the same records and texts (written out by the runtime as a
// tree), the same fault and header.
//
// Where they differ, the difference is judged from outside the form: by what
// the runtime alone made of the reply (its error, whether it ended within its
// allowance of processor time, what it made written out) and by readers of
// our own that know nothing of the form (an HTTP reader and Qt's XML reader).
// Each difference allowed names the runtime's result that allows it and what
// the form may give there; any other difference fails (judge.h).
//
// The readings run in a child process, so that the runtime alone can be
// given an allowance of processor time (it pays the square of some shapes'
// size) and a reading that dies is a result, not the end of the test
// (childreader.h).
//
// The test replies come from TAVRO_SOAP_REPLY_LOG, where the reply servers
// of tests/soap and tests/usercenter keep what they serve (CTest runs those
// tests first); the seeds from TAVRO_FUZZ_CORPUS. TAVRO_DIFF_REPLIES chooses
// the replies read: "small" (up to 1 MiB of body), "large" (the others) or
// "all" (the default); TAVRO_DIFF_ALLOWANCE the base of the runtime's
// allowance of processor time for each reading (allowance()), in seconds.

#include "calls.h"
#include "childreader.h"
#include "http.h"
#include "independent.h"
#include "judge.h"
#include "memoryreply.h"
#include "repeated.h"
#include "replies.h"

#include <QDir>
#include <QtTest>

#include <map>
#include <optional>

using namespace Differential;

// Lets JudgeCase be a column of the judge's data rows.
Q_DECLARE_METATYPE(Differential::JudgeCase)

class TestSoapDifferential : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void judgeNamesItsExcuses_data();
    void judgeNamesItsExcuses();
    void excusesOnlyWhatTheyName();
    void independentVerdicts_data();
    void independentVerdicts();
    void shortReferences_data();
    void shortReferences();
    void sameResults_data();
    void sameResults();
    void cleanupTestCase();

private:
    // One per judged pair of readings, that is, per chosen call of each row.
    int m_readings = 0;
    // Passing verdicts per excuse, Same included, printed in the summary.
    int m_excused[Excuses] = {};
    // Keyed by excuse text and both codes, so the summary lists each distinct excused pair once
    // with its count, in sorted order.
    std::map<QByteArray, int> m_pairs; // normal and bare codes where apart
    // Each reading falls into exactly one of compared, excused or failed, by its verdict and
    // compares().
    struct Tally
    {
        int readings = 0;
        int compared = 0;
        int excused = 0;
        int failed = 0;
    };
    // Index 1 for names ending "-12:0", 0 otherwise.
    Tally m_families[FamilyCount][2]; // by SOAP version
    // Rows added by sameResults_data() and rows sameResults() ran; the family check at the end
    // runs only when the two are equal, so a run limited to some rows skips it.
    int m_rows = 0;
    int m_rowsRead = 0;
    // One reader for every row's readings and for the extra short-reference readings.
    Reader m_reader;
    // Processor seconds summed over all readings, and the slowest reading by the runtime alone
    // with its row's tag.
    double m_bareSeconds = 0;
    double m_normalSeconds = 0;
    double m_slowestBare = 0;
    QString m_slowestBareName;
};

void TestSoapDifferential::initTestCase()
{
    MemoryReply::install();
}

// The judge allows a difference only for the runtime result its excuse
// names, and only what the excuse lets the form give there.
void TestSoapDifferential::judgeNamesItsExcuses_data()
{
    // Each row: a case for the judge, whether it passes, and the excuse expected where it does.
    QTest::addColumn<JudgeCase>("c");
    QTest::addColumn<bool>("pass");
    QTest::addColumn<int>("excuse");

    // A reading of the given code: a record when it read the reply.
    const auto read = [](int error, const QByteArray &record = "<r>1</r>") {
        Reading r;
        r.outcome.error = error;
        // A failing code gets an empty record.
        r.outcome.record = error ? QByteArray() : record;
        return r;
    };
    const auto at = [](Reading r, Reading::Status status) {
        r.status = status;
        return r;
    };
    const auto fault = [](Reading r) {
        r.outcome.serverFault = true;
        r.outcome.record = "fault SOAP-ENV:Client";
        return r;
    };
    const auto literal = [](Reading r, const QByteArray &l) {
        r.outcome.literal = l;
        return r;
    };
    const auto pastBudget = [](Reading r) {
        r.outcome.pastBudget = true;
        return r;
    };
    // Each variant copies xml or another variant and sets one field, so a row tests that field
    // alone.
    Independent xml;
    xml.xml = true;
    Independent notXml;
    Independent referred = xml;
    referred.everyReferenceHasId = true;
    Independent shared = referred;
    shared.ids = 1;
    shared.references = 2;
    Independent sharedNotXml = shared;
    sharedNotXml.xml = false;
    Independent references = xml;
    references.characterReference = true;
    Independent longName = xml;
    // The shortest name the LongNames test takes, one past SOAP_TAGLEN - 1.
    longName.longestName = SOAP_TAGLEN;
    Independent manyNamespaces = xml;
    // 33 and 1025 are one past the caps; caps below sets exactly 32 and 1024, which stay within
    // them.
    manyNamespaces.namespaces = 33;
    Independent manyAttributes = xml;
    manyAttributes.mostAttributes = 1025;
    Independent caps = xml;
    caps.namespaces = 32;
    caps.mostAttributes = 1024;
    Independent cut = xml;
    cut.idsAlikeAsCut = true;
    Independent twice = cut;
    twice.idGivenTwice = true;
    Independent package;
    package.package = true;
    Independent pastLength;
    pastLength.pastLength = true;
    Independent otherNames = xml;
    otherNames.otherNames = 65;
    Independent prefixes = xml;
    prefixes.namespaceUnderPrefixes = true;
    // Two prefixes of one namespace and a third of another, for the Prefixes rows.
    prefixes.prefixes = {{"p0", "urn:x"}, {"p1", "urn:x"}, {"q", "urn:y"}};

    // A short-reference reading that died; the judge never takes it for the form's result.
    Reading none;
    none.status = Reading::Died;
    const auto row = [&none](const char *name, Reading normal, Reading bare, const Independent &ind, bool pass,
                             Excuse excuse = Same) {
        // Rows without a character reference never ask for the short-reference reading, so none
        // stands in.
        QTest::newRow(name) << JudgeCase{normal, bare, ind, none} << pass << int(excuse);
    };
    const auto rowWithShortReferences = [](const char *name, Reading normal, Reading bare, const Independent &ind,
                                           Reading shortReferences, bool pass, Excuse excuse = Same) {
        QTest::newRow(name) << JudgeCase{normal, bare, ind, shortReferences} << pass << int(excuse);
    };
    row("the same", read(0), read(0), xml, true);
    row("records differ", read(0, "<r>1</r>"), read(0, "<r>2</r>"), xml, false);
    // Missed needs every reference to have its id; the next row, without that, fails on the same
    // codes.
    row("missed, every reference has its id", read(0), read(SOAP_MISSING_ID), referred, true, Missed);
    row("missing id, a reference to nothing", read(0), read(SOAP_MISSING_ID), xml, false);
    // The form's SOAP_EOM passes under Missed only for values within values past NestedTextBytes,
    // which referred does not set.
    row("missed, but the form fails", read(SOAP_EOM), read(SOAP_MISSING_ID), referred, false);
    row("another type where a reference leads", read(0), read(SOAP_HREF), referred, true, OtherType);
    row("SOAP_HREF, a reference to nothing", read(0), read(SOAP_HREF), xml, false);
    row("a missing id is no other type", read(0), read(SOAP_DUPLICATE_ID), referred, false);
    row("ids the runtime cuts to one, read by the form", read(0), read(SOAP_DUPLICATE_ID), cut, false);
    // The form's SOAP_DUPLICATE_ID passes under Missed only where Qt's reader finds ids alike as
    // cut; the next row, without it, fails.
    row("ids the runtime cuts to one, missed by the runtime alone", read(SOAP_DUPLICATE_ID), read(SOAP_MISSING_ID),
        [&] { Independent i = cut; i.everyReferenceHasId = true; return i; }(), true, Missed);
    row("an id given twice, missed by the runtime alone", read(SOAP_DUPLICATE_ID), read(SOAP_MISSING_ID), referred,
        false);
    row("an id given twice", read(0), read(SOAP_DUPLICATE_ID), twice, false);
    Independent expands = xml;
    expands.expandsPastBudget = true;
    // Expands passes only the form's SOAP_EOM; the next row's success fails.
    row("references that loop or pass the budget", read(SOAP_EOM), read(0), expands, true, Expands);
    row("references that loop or pass the budget, the form reads", read(0, "<r>2</r>"), read(0), expands, false);
    // Without an independent reason the form's SOAP_EOM against the runtime's success fails.
    row("references within the budget, the form refuses", read(SOAP_EOM), read(0), xml, false);
    // The mark and the href both strip to <x/>, and the records match, so Marks passes.
    row("the form's marks in a literal", literal(read(0), "<x rx-reply-ref=\"missing\"/>"),
        literal(read(0), "<x href=\"#top\"/>"), xml, true, Marks);
    // In a fault's detail the marks sit in the record, which is stripped the same way.
    row("the form's marks in a fault's detail", read(0, "fault c <x rx-reply-id=\"1\"/>"),
        read(0, "fault c <x id=\"a\"/>"), xml, true, Marks);
    // Stripping leaves the records apart, so the marks excuse nothing.
    row("marks, and the record differs", literal(read(0, "<r>2</r>"), "<x rx-reply-ref=\"missing\"/>"),
        literal(read(0), "<x href=\"#top\"/>"), xml, false);
    // No mark in the form's literal, so a literal that lost only an id fails.
    row("no marks, the literal differs by an id", literal(read(0), "<x/>"), literal(read(0), "<x id=\"a\"/>"), xml,
        false);
    Independent manyWords;
    manyWords.mostWords = 1025;
    // Not XML with 1025 words in one tag is past the attributes' cap; only the form's SOAP_EOM
    // passes.
    row("not XML, more words in a tag than the attributes' cap", read(SOAP_EOM), read(0), manyWords, true, PastCaps);
    row("not XML, more words in a tag, the form fails otherwise", read(SOAP_EOF), read(0), manyWords, false);
    Independent copiedAttributes = xml;
    copiedAttributes.copiedLookUpsPastWork = true;
    // CopiedLookUps and LongList pass only where the form gave SOAP_EOM; with other results they
    // fall through and fail under Same.
    row("attributes of copies past the work, refused by the form alone", read(SOAP_EOM), read(0), copiedAttributes, true,
        CopiedLookUps);
    row("attributes of copies past the work, the form reads them otherwise", read(0, "<r>2</r>"), read(0),
        copiedAttributes, false, Same);
    row("attributes of copies within the work, refused by the form alone", read(SOAP_EOM), read(0), xml, false, Same);
    Independent longList = xml;
    longList.listPastWork = true;
    row("elements at a long list's price past the work, refused by the form alone", read(SOAP_EOM), read(0), longList,
        true, LongList);
    row("elements at a long list's price past the work, the form fails otherwise", read(SOAP_EOF), read(0), longList,
        false);
    Independent namedNotXml;
    namedNotXml.namedReferences = 1;
    row("names no DTD defines, refused as too much by the form alone", read(SOAP_EOM), read(0), namedNotXml, true,
        NamedReferences);
    // NamedReferences allows the runtime alone any refusal but a server's fault; the next row's
    // fault fails.
    row("names no DTD defines, refused by both", read(SOAP_EOM), read(SOAP_OCCURS), namedNotXml, true, NamedReferences);
    row("names no DTD defines, a server's fault refused as too much", read(SOAP_EOM), fault(read(SOAP_FAULT)), namedNotXml,
        false, Same);
    row("names no DTD defines, the form reads them otherwise", read(0, "<r>2</r>"), read(0), namedNotXml, false, Same);
    row("no names, refused as too much by the form alone", read(SOAP_EOM), read(0), notXml, false, Same);
    // In XML the named references never excuse, since the test asks for text that is not XML.
    row("names no DTD defines in XML", read(SOAP_EOM), read(0), [&] { Independent i = xml; i.namedReferences = 1; return i; }(),
        false, Same);
    // Both refusing with codes from notXmlError() pass.
    row("not XML, both refuse", read(SOAP_EOF), read(SOAP_SYNTAX_ERROR), notXml, true, NotXml);
    row("not XML, the runtime alone reads it", read(SOAP_EOF), read(0), notXml, false);
    row("not XML, the runtime alone reads the server's fault", read(SOAP_TAG_MISMATCH),
        fault(read(SOAP_CLI_FAULT)), notXml, false);
    row("not XML, only the form reads it", read(0), read(SOAP_SYNTAX_ERROR), notXml, false);
    row("not XML, both end early or at a tag", read(SOAP_TAG_MISMATCH), read(SOAP_EOF), notXml, true, NotXml);
    row("not XML, a value cut off, a character XML does not allow", read(SOAP_TYPE), read(SOAP_UTF_ERROR), notXml,
        true, NotXml);
    row("not XML, the form reads a server's fault", fault(read(SOAP_CLI_FAULT)), read(SOAP_SYNTAX_ERROR), notXml,
        false);
    row("not XML, the form refuses it as too much", read(SOAP_EOM), read(SOAP_SYNTAX_ERROR), notXml, false);
    row("not XML, the form misses a value", read(SOAP_MISSING_ID), read(SOAP_TAG_MISMATCH), notXml, false);
    // SOAP_HTTP_ERROR is not one of notXmlError()'s codes, so this pair fails.
    row("not XML, the runtime alone refuses its HTTP", read(SOAP_EOF), read(SOAP_HTTP_ERROR), notXml, false);
    row("XML the form calls a fault", read(SOAP_SYNTAX_ERROR), read(0), xml, false);
    // Both refusing in XML has no excuse: NotXml needs text that is not XML.
    row("XML, both refuse otherwise", read(SOAP_SYNTAX_ERROR), read(SOAP_TAG_MISMATCH), xml, false);
    // Equal outcomes at SOAP_EOM pass as Same; with different records the next row passes as
    // RuntimeTooMuch.
    row("the runtime alone out of the budget", read(SOAP_EOM), read(SOAP_EOM), xml, true);
    const auto recorded = [](Reading r, const QByteArray &record) {
        r.outcome.record = record;
        return r;
    };
    row("the runtime alone out of the budget, both refuse", recorded(read(SOAP_EOM), "fault a header 0"),
        recorded(read(SOAP_EOM), "fault b"), xml, true, RuntimeTooMuch);
    // The form's success passes only on XML with ids or references, within half the budget; the
    // rows after it each break one of these.
    row("the runtime alone out of the budget, the form reads its ids and references", read(0), read(SOAP_EOM), shared,
        true, RuntimeTooMuch);
    row("the runtime alone out of the budget, the form reads what has no id or reference", read(0), read(SOAP_EOM),
        xml, false);
    row("the runtime alone out of the budget, the form reads past half the budget", pastBudget(read(0)),
        read(SOAP_EOM), shared, false);
    row("the runtime alone out of the budget, the form reads what is not XML", read(0), read(SOAP_EOM), sharedNotXml,
        false);
    row("the runtime alone out of the budget, the form refuses otherwise", read(SOAP_SYNTAX_ERROR), read(SOAP_EOM),
        shared, false);
    row("the form too much, the runtime alone reads", read(SOAP_EOM), read(0), xml, false);
    row("past the budget written out", read(SOAP_EOM), pastBudget(read(0)), xml, true, PastBudget);
    row("past the budget written out, the form reads", read(0), pastBudget(read(0)), xml, false);
    // Sets both flags, with a record no real reading would give, so the two readings are equal.
    const auto unbounded = [](Reading r) {
        r.outcome.pastBudget = r.outcome.unbounded = true;
        r.outcome.record = "(past twice the budget)";
        return r;
    };
    // Equal outcomes still fail, since the unbounded test comes before equality.
    row("the form read past twice the budget, as the runtime alone", unbounded(read(0)), unbounded(read(0)), xml,
        false);
    row("more namespaces than the form's cap", read(SOAP_EOM), read(0), manyNamespaces, true, PastCaps);
    row("more attributes than the form's cap", read(SOAP_EOM), read(0), manyAttributes, true, PastCaps);
    row("as many namespaces and attributes as the caps", read(SOAP_EOM), read(0), caps, false);
    row("past the caps, the form fails otherwise", read(SOAP_SYNTAX_ERROR), read(0), manyNamespaces, false);
    row("attachments", read(SOAP_MIME_ERROR), read(0), package, true, Attachments);
    // A body past its length that is not XML when cut there: only a refusal as not XML passes.
    row("a body past its length, cut there not XML", read(SOAP_EOF), read(0), pastLength, true, PastLength);
    row("a body past its length, cut there not XML, the form reads it", read(0, "<r>2</r>"), read(0), pastLength,
        false);
    Independent pastLengthXml = pastLength;
    pastLengthXml.xml = true;
    // Cut at its length it is XML, so PastLength does not apply and the form's SOAP_EOF fails.
    row("a body past its length, XML to its length", read(SOAP_EOF), read(0), pastLengthXml, false);
    row("no attachments", read(SOAP_MIME_ERROR), read(0), xml, false);
    // U+1F600 in UTF-8, as the row's name says; the bare reading keeps a stray ';' after it and
    // the short-reference reading does not.
    const QByteArray smile = "<m>\xF0\x9F\x98\x80x</m>";
    rowWithShortReferences("a stray ';' after U+1F600", read(0, smile), read(0, "<m>\xF0\x9F\x98\x80;x</m>"),
                           references, read(0, smile), true, CharacterReferences);
    rowWithShortReferences("a stray ';', no character reference", read(0, smile),
                           read(0, "<m>\xF0\x9F\x98\x80;x</m>"), xml, read(0, smile), false);
    // The short-reference reading gives another result, so the excuse is refused.
    rowWithShortReferences("with the references in UTF-8, another result", read(0, smile),
                           read(0, "<m>\xF0\x9F\x98\x80;x</m>"), references, read(0, "<m>\xF0\x9F\x98\x80y</m>"),
                           false);
    // A fault's record with a stray ';' is excused the same way.
    rowWithShortReferences("a fault's text misread", fault(read(SOAP_CLI_FAULT)),
                           [&] { Reading r = fault(read(SOAP_CLI_FAULT)); r.outcome.record += ";"; return r; }(),
                           references, fault(read(SOAP_CLI_FAULT)), true, CharacterReferences);
    row("a name past the tag buffer", read(0), read(SOAP_TAG_MISMATCH), longName, true, LongNames);
    row("a name past the tag buffer, the form fails otherwise", read(SOAP_SYNTAX_ERROR), read(SOAP_TAG_MISMATCH),
        longName, false);
    row("a name within the tag buffer", read(0), read(SOAP_TAG_MISMATCH), xml, false);
    // The runtime alone's server fault is not taken for a buffer failure.
    row("a name past the tag buffer, the server's fault", read(0), fault(read(SOAP_CLI_FAULT)), longName, false);
    row("a literal's attributes past 64 names", literal(read(0), "<x a=\"\"/>"),
        literal(read(0), "<x a=\"\" b=\"\"/>"), otherNames, true, OtherNames);
    row("a literal's attributes, 64 names", literal(read(0), "<x a=\"\"/>"), literal(read(0), "<x a=\"\" b=\"\"/>"),
        xml, false);
    // OtherNames needs equal records.
    row("a literal past 64 names, the record differs too", literal(read(0, "<r>2</r>"), "<x/>"),
        literal(read(0), "<x b=\"\"/>"), otherNames, false);
    // p0 and p1 name the same namespace; q names another, so the next row fails.
    row("a literal's prefix of the same namespace", literal(read(0), "<p0:x/>"), literal(read(0), "<p1:x/>"), prefixes,
        true, Prefixes);
    row("a literal's prefix of another namespace", literal(read(0), "<q:x/>"), literal(read(0), "<p1:x/>"), prefixes,
        false);
    Independent declared = xml;
    declared.prefixes = {{"r", "urn:q"}};
    // The form leaves a literal's own declaration out: the same names by namespace pass.
    row("a literal's own declaration, left out", literal(read(0), "<x><r:y/></x>"),
        literal(read(0), "<x xmlns:r=\"urn:q\"><r:y/></x>"), declared, true, Prefixes);
    row("a literal's declaration left out, its names another", literal(read(0), "<x><r:z/></x>"),
        literal(read(0), "<x xmlns:r=\"urn:q\"><r:y/></x>"), declared, false);
    // A default namespace's declaration left out changes the names' namespace, so it fails.
    row("a literal's default declaration left out", literal(read(0), "<x><y/></x>"),
        literal(read(0), "<x xmlns=\"urn:q\"><y/></x>"), declared, false);
    // Without the reply's prefixes nothing binds p0 or p1, and the literals fail.
    row("literals of prefixes the reply binds to nothing", literal(read(0), "<p0:x/>"), literal(read(0), "<p1:x/>"),
        xml, false);
    Independent rebound = declared;
    rebound.prefixesUnique = false;
    // With prefixesUnique false no Prefixes excuse applies.
    row("a literal's declaration left out, its prefix bound to two", literal(read(0), "<x><r:y/></x>"),
        literal(read(0), "<x xmlns:r=\"urn:q\"><r:y/></x>"), rebound, false);
    row("the runtime alone out of time", read(0), at(read(0), Reading::OutOfTime), xml, true, RuntimeOutOfTime);
    row("the runtime alone dies", read(0), at(read(0), Reading::Died), xml, false);
    const auto report = [](Reading r, const QByteArray &text) {
        r.report = text;
        return r;
    };
    row("the runtime alone's copy of an id onto itself, stopped", read(0),
        report(at(read(0), Reading::Died), "ERROR: AddressSanitizer: strncpy-param-overlap: ...\n"
                                           "    #1 0x7f1f20309545 in soap_id_enter (libgsoap++.so+0x15545)"),
        xml, true, RuntimeOverlap);
    // The same sanitizer report in another function has no excuse.
    row("another overlap the sanitizer stops", read(0),
        report(at(read(0), Reading::Died), "ERROR: AddressSanitizer: strncpy-param-overlap: ...\n"
                                           "    #1 0x7f1f20309545 in soap_s2QName (libgsoap++.so+0x15545)"),
        xml, false);
    // The form out of time fails even where the runtime alone read.
    row("the form out of time", at(read(0), Reading::OutOfTime), read(0), xml, false);
}

void TestSoapDifferential::judgeNamesItsExcuses()
{
    QFETCH(JudgeCase, c);
    QFETCH(bool, pass);
    QFETCH(int, excuse);
    // Both callbacks return the row's fixed values, so the judge sees exactly the row's verdict
    // and short-reference reading.
    const Verdict v = judge(
        c.normal, c.bare, [&c]() -> const Independent & { return c.ind; }, [&c] { return c.shortReferences; });
    QCOMPARE(v.pass, pass);
    // The excuse is checked only for passing rows; a failing verdict may name the excuse whose
    // test failed.
    if (pass)
        QCOMPARE(int(v.excuse), excuse);
}

// Every pair of readings the judge lets apart, over the calls' codes and the
// independent readers' verdicts that call for an excuse, is one its excuse
// names: the runtime alone's result, and what the form may give there (as
// the excuses' names say, written here, not taken from the judge).
void TestSoapDifferential::excusesOnlyWhatTheyName()
{
    // Every code the judge tests for, plus fault and other codes it never names, so each excuse is
    // tried against codes it must not allow.
    const int codes[] = {SOAP_OK, SOAP_EOF, SOAP_CLI_FAULT, SOAP_SVR_FAULT, SOAP_TAG_MISMATCH, SOAP_TYPE,
                         SOAP_SYNTAX_ERROR, SOAP_NO_TAG, SOAP_MUSTUNDERSTAND, SOAP_NAMESPACE, SOAP_FAULT, SOAP_EOM,
                         SOAP_DUPLICATE_ID, SOAP_MISSING_ID, SOAP_HREF, SOAP_HTTP_ERROR, SOAP_MIME_ERROR,
                         SOAP_VERSIONMISMATCH, SOAP_UTF_ERROR};
    // Written out here rather than taken from notXmlError(), so the two lists check each other.
    const QSet<int> notXmlCodes = {SOAP_EOF,    SOAP_TAG_MISMATCH, SOAP_TYPE,     SOAP_SYNTAX_ERROR,
                                   SOAP_NO_TAG, SOAP_NAMESPACE,    SOAP_UTF_ERROR};
    // Codes whose readings get a server's fault in the variants with a literal.
    const QSet<int> faultCodes = {SOAP_CLI_FAULT, SOAP_SVR_FAULT, SOAP_FAULT, SOAP_MUSTUNDERSTAND,
                                  SOAP_VERSIONMISMATCH};
    // Each code read with one record or another, past half the budget, with
    // a literal: with a reference or the form's mark in its place, or under
    // one prefix or another of a namespace (the server's fault for a fault's
    // code).
    const QByteArray literals[] = {"<x rx-reply-ref=\"missing\"/>", "<x href=\"#a\"/>", "<p0:x/>", "<p1:x/>",
                                   "<x xmlns:p0=\"urn:x\"><p0:y/></x>"};
    std::vector<Reading> readings;
    for (const int code : codes) {
        // Eight variants per code. Variants 0 and 1 differ only in the record's digit, "0" or "1".
        // Variant 2 is past half the budget, and 3 to 7 each carry one literal.
        for (int variant = 0; variant < 8; ++variant) {
            Reading r;
            r.outcome.error = code;
            r.outcome.record = (code == SOAP_OK ? "<r>" : "fault ") + QByteArray::number(variant == 1);
            r.outcome.pastBudget = variant == 2;
            if (variant >= 3) {
                r.outcome.literal = literals[variant - 3];
                // A server's fault is set only with a literal, and only for fault codes.
                r.outcome.serverFault = faultCodes.contains(code);
            }
            readings.push_back(r);
        }
    }
    // Eighteen verdicts: index 0 is text that is not XML with nothing else set, and the rest are
    // XML unless reset below. Each sets what one excuse asks for.
    std::vector<Independent> verdicts(18);
    for (std::size_t i = 1; i < verdicts.size(); ++i)
        verdicts[i].xml = true;
    verdicts[2].ids = 1;
    verdicts[2].references = 2;
    verdicts[2].everyReferenceHasId = true;
    // Verdict 2 with ids alike as cut, for the Missed case where the form gives SOAP_DUPLICATE_ID.
    verdicts[3] = verdicts[2];
    verdicts[3].idsAlikeAsCut = true;
    verdicts[4].characterReference = true;
    verdicts[5].longestName = SOAP_TAGLEN;
    verdicts[6].namespaces = NamespaceCap + 1;
    verdicts[7].mostAttributes = AttributeCap + 1;
    verdicts[8].expandsPastBudget = true;
    verdicts[9].otherNames = OtherNameCap + 1;
    verdicts[10].namespaceUnderPrefixes = true;
    verdicts[10].prefixes = {{"p0", "urn:x"}, {"p1", "urn:x"}};
    verdicts[11].package = true;
    verdicts[12].xml = false;
    verdicts[12].mostWords = AttributeCap + 1;
    verdicts[13] = verdicts[2];
    verdicts[13].xml = false;
    verdicts[14].xml = false;
    verdicts[14].namedReferences = 1;
    verdicts[15].copiedLookUpsPastWork = true;
    verdicts[16].xml = false;
    verdicts[16].pastLength = true;
    verdicts[17].listPastWork = true;

    // Restates each excuse from its name, without judge(): what the runtime alone gave and what
    // the form may give. Any pass outside it is collected.
    const auto named = [&](Excuse e, const Outcome &n, const Outcome &b, const Independent &ind,
                           const Reading &shortReferences) {
        switch (e) {
        case Same:
            return n == b;
        case RuntimeTooMuch:
            return b.error == SOAP_EOM
                   && (n.error == SOAP_EOM
                       || (n.error == SOAP_OK && !n.pastBudget && ind.xml && ind.ids + ind.references > 0));
        case PastBudget:
            return b.error == SOAP_OK && b.pastBudget && n.error == SOAP_EOM;
        case Missed:
            return b.error == SOAP_MISSING_ID && ind.xml && ind.everyReferenceHasId
                   && (n.error == SOAP_OK || (n.error == SOAP_DUPLICATE_ID && ind.idsAlikeAsCut));
        case OtherType:
            return b.error == SOAP_HREF && ind.xml && ind.everyReferenceHasId && n.error == SOAP_OK;
        case NotXml:
            return !ind.xml && notXmlCodes.contains(b.error) && notXmlCodes.contains(n.error) && !b.serverFault
                   && !n.serverFault;
        case Attachments:
            return ind.package && n.error == SOAP_MIME_ERROR;
        case PastLength:
            return !ind.xml && ind.pastLength && notXmlCodes.contains(n.error) && !n.serverFault;
        case CharacterReferences:
            return ind.characterReference && shortReferences.status == Reading::Ended && shortReferences.outcome == n;
        case LongNames:
            return ind.xml && ind.longestName > SOAP_TAGLEN - 1 && b.error != SOAP_OK && !b.serverFault
                   && n.error == SOAP_OK;
        case PastCaps:
            return n.error == SOAP_EOM
                   && (ind.xml ? ind.namespaces > NamespaceCap || ind.mostAttributes > AttributeCap
                               : ind.mostWords > AttributeCap);
        case Expands:
            return ind.xml && ind.expandsPastBudget && b.error == SOAP_OK && n.error == SOAP_EOM;
        case Marks:
            return ind.xml && n.error == b.error && n.pastBudget == b.pastBudget;
        case OtherNames:
            return ind.xml && ind.otherNames > OtherNameCap && n.error == b.error && n.record == b.record;
        case Prefixes:
            return ind.xml && ind.prefixesUnique && n.error == b.error && n.record == b.record;
        case CopiedLookUps:
            return ind.xml && ind.copiedLookUpsPastWork && b.error == SOAP_OK && n.error == SOAP_EOM;
        case LongList:
            return ind.xml && ind.listPastWork && b.error == SOAP_OK && n.error == SOAP_EOM;
        case NamedReferences:
            return !ind.xml && ind.namedReferences > 0 && (b.error == SOAP_OK || !b.serverFault) && n.error == SOAP_EOM;
        default: // by the readings' status, not their results
            return false;
        }
    };
    // A dead reading, for the pairs judged without a usable short-reference reading.
    Reading none;
    none.status = Reading::Died;
    int used[Excuses] = {};
    QByteArray outside;
    for (const Independent &ind : verdicts) {
        for (const Reading &normal : readings) {
            for (const Reading &bare : readings) {
                // Each pair is judged twice: with no short-reference reading and with one equal to
                // the normal form's, the only case where CharacterReferences can pass.
                for (const Reading &shortReferences : {none, normal}) {
                    const Verdict v = judge(
                        normal, bare, [&ind]() -> const Independent & { return ind; },
                        [&shortReferences] { return shortReferences; });
                    if (!v.pass)
                        continue;
                    ++used[v.excuse];
                    // Once the text passes 2000 bytes no more pairs are added, which keeps the
                    // message short.
                    if (!named(v.excuse, normal.outcome, bare.outcome, ind, shortReferences) && outside.size() < 2000)
                        outside += QByteArray(ExcuseNames[v.excuse]) + ": form "
                                   + QByteArray::number(normal.outcome.error) + ", runtime alone "
                                   + QByteArray::number(bare.outcome.error) + "\n";
                }
            }
        }
    }
    QVERIFY2(outside.isEmpty(), outside.constData());
    // Each excuse by results was met.
    for (int e = 0; e < Excuses; ++e) {
        // The two status excuses depend on a reading's status, not its outcome, and no reading
        // here sets a status, so only they are left out of the check.
        if (e != RuntimeOutOfTime && e != RuntimeOverlap)
            QVERIFY2(used[e] > 0, ExcuseNames[e]);
    }
}

// What the readers that know nothing of the form see: ids and references as
// the runtime's SOAP version has them, decoded, not their look-alikes in
// texts; namespaces, attributes and names counted; XML or not.
void TestSoapDifferential::independentVerdicts_data()
{
    // Each row: a reply's body and the verdict as independentVerdicts() spells it.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("verdict");

    // Wraps a body in an envelope of the given version, declaring e and the matching encoding as
    // enc.
    const auto envelope = [](const QByteArray &body, const QByteArray &env = Env11) {
        return "<e:Envelope xmlns:e=\"" + env + "\" xmlns:enc=\"" + (env == Env11 ? Enc11 : Enc12)
               + "\"><e:Body>" + body + "</e:Body></e:Envelope>";
    };
    // A reference with its id: one of each, every reference resolved ("all").
    QTest::newRow("a reference and its id") << envelope("<a href=\"#x\"/><b id=\"x\">1</b>") << QByteArray("xml ids 1 refs 1 all");
    QTest::newRow("a reference to nothing") << envelope("<a href=\"#y\"/><b id=\"x\">1</b>") << QByteArray("xml ids 1 refs 1");
    // A reference and an id written with character references still match, and the verdict notes
    // the references ("chars").
    QTest::newRow("'#' as a character reference") << envelope("<a href=\"&#35;x\"/><b id=\"&#120;\">1</b>")
                                                   << QByteArray("xml ids 1 refs 1 all chars");
    // Look-alikes inside a text are not ids or references.
    QTest::newRow("id and href in texts") << envelope("<a>id=\"x\" href=\"#x\"</a>") << QByteArray("xml ids 0 refs 0");
    // SOAP 1.2's enc:ref and enc:id, with or without '#': one id, two references, all resolved.
    QTest::newRow("1.2 references") << envelope("<a enc:ref=\"x\"/><b enc:id=\"x\">1</b><c enc:ref=\"#x\"/>", Env12)
                                    << QByteArray("xml ids 1 refs 2 all");
    // Those attributes under 1.1's envelope count as nothing.
    QTest::newRow("1.2's encoding attributes in 1.1's namespace")
        << envelope("<a enc:ref=\"x\"/><b enc:id=\"x\">1</b>") << QByteArray("xml ids 0 refs 0");
    QTest::newRow("an id given twice") << envelope("<a id=\"x\"/><b id=\"x\"/>") << QByteArray("xml ids 1 refs 0 twice");
    // 1100 equal bytes and then a different digit are alike past 1 023 bytes, so the ids are
    // reported cut; with 1000 the next row is not.
    QTest::newRow("ids alike past 1 023 bytes")
        << envelope("<a id=\"" + QByteArray(1100, 'i') + "1\"/><b id=\"" + QByteArray(1100, 'i') + "2\"/>")
        << QByteArray("xml ids 2 refs 0 cut");
    QTest::newRow("ids alike within 1 023 bytes")
        << envelope("<a id=\"" + QByteArray(1000, 'i') + "1\"/><b id=\"" + QByteArray(1000, 'i') + "2\"/>")
        << QByteArray("xml ids 2 refs 0");
    // 31 elements each declare p; with the envelope's e and enc that gives 33 namespaces.
    QTest::newRow("33 namespaces") << envelope(repeated(31, "<x xmlns:p=\"urn:%\"/>")) << QByteArray("xml ids 0 refs 0 ns 33");
    // 1024 attributes and one declaration on one element: 1025 at most, 1024 names carried along,
    // three namespaces.
    QTest::newRow("1 025 attributes, a declaration among them")
        << envelope("<x xmlns:p=\"urn:p\" " + repeated(1024, "a%=\"\" ") + "/>") << QByteArray("xml ids 0 refs 0 ns 3 most 1025 names 1024");
    QTest::newRow("a character above U+FFFF") << envelope("<a>&#x1F600;</a>") << QByteArray("xml ids 0 refs 0 chars");
    // The name p: followed by 1100 b's is 1102 characters long.
    QTest::newRow("a long name") << envelope("<p:a xmlns:p=\"urn:p\" p:" + QByteArray(1100, 'b') + "=\"\"/>")
                                 << QByteArray("xml ids 0 refs 0 ns 3 names 1 long 1102");
    QTest::newRow("an undeclared prefix") << envelope("<a q:x=\"1\"/>") << QByteArray("not xml");
    QTest::newRow("an entity XML does not define") << envelope("<a>&nbsp;</a>") << QByteArray("not xml");
    QTest::newRow("an escaped '>'") << envelope("<a>&gt;</a>") << QByteArray("xml ids 0 refs 0");
    // A value holding a reference to itself loops when every reference is followed: expands.
    QTest::newRow("a reference within the value it refers to")
        << envelope("<a href=\"#x\"/><b id=\"x\"><c><d href=\"#x\"/></c></b>") << QByteArray("xml ids 1 refs 2 all expands");
    // Each of 40 values refers twice to the next, so following every reference doubles 40 times:
    // 41 ids, 1 + 40 × 2 = 81 references.
    QByteArray doubling = "<a href=\"#c0\"/>";
    for (int i = 0; i < 40; ++i) {
        const QByteArray next = "<x href=\"#c" + QByteArray::number(i + 1) + "\"/>";
        doubling += "<m id=\"c" + QByteArray::number(i) + "\">" + next + next + "</m>";
    }
    QTest::newRow("references that double forty times")
        << envelope(doubling + "<m id=\"c40\"/>") << QByteArray("xml ids 41 refs 81 all expands");
    // A thousand references to a value of 1000 bytes stay within the budget.
    QTest::newRow("a value referred to from many places, within the budget")
        << envelope(repeated(1000, "<a href=\"#v\"/>") + "<v id=\"v\">" + QByteArray(1000, 'v') + "</v>")
        << QByteArray("xml ids 1 refs 1000 all");
    // One prefix bound anew to 26 namespaces the runtime takes for SOAP's
    // encoding: the form gives each a prefix of its own, and each its names.
    QByteArray rebound;
    for (int i = 0; i < 26; ++i)
        rebound += "<a xmlns:p=\"http://www.w3.org/" + QByteArray::number(i)
                   + "/soap-encoding\" p:arrayType=\"x\" p:offset=\"\" p:z=\"\"/>";
    // After the 26 rebindings: 28 namespaces, at most 4 attributes (one declaration and three),
    // and 78 names, three per rebinding. Priced at the list of names, 40 000 elements stay within
    // the work and 400 000 do not.
    QTest::newRow("one prefix bound to 26 namespaces, 40 000 elements")
        << envelope(rebound + QByteArray(40000 * 4, 'x').replace("xxxx", "<a/>")) << QByteArray("xml ids 0 refs 0 ns 28 most 4 names 78");
    QTest::newRow("one prefix bound to 26 namespaces, 400 000 elements")
        << envelope(rebound + QByteArray(400000 * 4, 'x').replace("xxxx", "<a/>"))
        << QByteArray("xml ids 0 refs 0 ns 28 most 4 names 78 list");
    // Text that is not XML, counted as 1102 words in one tag.
    QTest::newRow("not XML, 1 100 words in one tag")
        << envelope("<x=\" " + repeated(1100, "a% ") + "\"/>") << QByteArray("not xml words 1102");
}

void TestSoapDifferential::independentVerdicts()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, verdict);
    Http http;
    http.body = reply;
    // The budget a body of this size gets, as sameResults() uses.
    const Independent ind = readIndependently(http, budgetOf(http.body.size()));
    // The spelled verdict names only fields past their usual values (counts above 2 or 100, and
    // flags that are set), so each row shows just what it tests.
    QByteArray seen = ind.xml ? "xml ids " + QByteArray::number(ind.ids) + " refs " + QByteArray::number(ind.references)
                              : QByteArray("not xml");
    // Words are reported only for text that is not XML; the other fields only for XML.
    if (!ind.xml && ind.mostWords > 100)
        seen += " words " + QByteArray::number(ind.mostWords);
    if (ind.xml) {
        if (ind.everyReferenceHasId)
            seen += " all";
        if (ind.idGivenTwice)
            seen += " twice";
        if (ind.idsAlikeAsCut)
            seen += " cut";
        if (ind.namespaces > 2)
            seen += " ns " + QByteArray::number(ind.namespaces);
        if (ind.mostAttributes > 2)
            seen += " most " + QByteArray::number(ind.mostAttributes);
        if (ind.otherNames)
            seen += " names " + QByteArray::number(ind.otherNames);
        if (ind.characterReference)
            seen += " chars";
        if (ind.longestName > 100)
            seen += " long " + QByteArray::number(ind.longestName);
        if (ind.expandsPastBudget)
            seen += " expands";
        if (ind.listPastWork)
            seen += " list";
    }
    QCOMPARE(seen, verdict);
}

// The reply the runtime alone reads again where it misreads character
// references: each written as it reads it whole, nothing else changed.
void TestSoapDifferential::shortReferences_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("rewritten");
    // Above U+FFFF, in hex or decimal, each becomes the character in UTF-8.
    QTest::newRow("above U+FFFF") << QByteArray("<a>&#x1F600;&#128512;</a>")
                                  << QByteArray("<a>\xF0\x9F\x98\x80\xF0\x9F\x98\x80</a>");
    // Decimal digits padded past seven bytes become the character as well.
    QTest::newRow("past seven bytes") << QByteArray("<a>&#x10FFFF;&#0000035;</a>") << QByteArray("<a>\xF4\x8F\xBF\xBF#</a>");
    // Characters with XML's own entities become those entities, so the text stays XML.
    QTest::newRow("XML's own") << QByteArray("<a>&#60;&#38;&#62;&#x22;&#39;</a>")
                               << QByteArray("<a>&lt;&amp;&gt;&quot;&apos;</a>");
    // Below a blank a hex reference becomes decimal and a decimal one stays.
    QTest::newRow("below a blank") << QByteArray("<a>&#x0D;&#9;</a>") << QByteArray("<a>&#13;&#9;</a>");
    QTest::newRow("in an attribute") << QByteArray("<a href=\"&#35;x\"/>") << QByteArray("<a href=\"#x\"/>");
    // Only references in text change; CDATA, comments and instructions keep theirs.
    QTest::newRow("CDATA, comments, instructions")
        << QByteArray("<a><![CDATA[&#35;]]><!-- &#35; --><?p &#35;?>&#35;</a>")
        << QByteArray("<a><![CDATA[&#35;]]><!-- &#35; --><?p &#35;?>#</a>");
    // References that name no character, or have no ';', stay as written.
    QTest::newRow("not a character") << QByteArray("<a>&#xD800;&#0;&#x110000;&#x;&#35</a>")
                                     << QByteArray("<a>&#xD800;&#0;&#x110000;&#x;&#35</a>");
}

void TestSoapDifferential::shortReferences()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, rewritten);
    // A chunked reply; the rewrite gives the body with a Content-Length instead of chunks.
    const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n"
                             + QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
    const QByteArray expected = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: "
                                + QByteArray::number(rewritten.size()) + "\r\n\r\n" + rewritten;
    QCOMPARE(withShortReferences(reply, httpOf(reply)), expected);
}

void TestSoapDifferential::sameResults_data()
{
    // Rows hold where to find a reply, not its bytes; sameResults() reads it again.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("kindByte");
    QTest::addColumn<int>("part");
    QList<Source> all;
    const QString corpus = qEnvironmentVariable("TAVRO_FUZZ_CORPUS");
    QVERIFY2(QDir(corpus).exists(), "TAVRO_FUZZ_CORPUS names no folder");
    // The SOAP replies' and the message targets' seeds begin with a byte
    // that chooses the call.
    sources(corpus + "/fuzz_soapreplies", true, all);
    sources(corpus + "/fuzz_usermailbox", true, all);
    for (const char *target : {"fuzz_userlogin", "fuzz_userproducts"})
        sources(corpus + "/" + target, false, all);
    const int seedCount = all.size();
    // More than 50 seeds, so an empty or wrong corpus folder fails.
    QVERIFY(seedCount > 50);
    const QString log = qEnvironmentVariable("TAVRO_SOAP_REPLY_LOG");
    QVERIFY2(!log.isEmpty() && QDir(log).exists(), "TAVRO_SOAP_REPLY_LOG names no folder: run the SOAP tests first");
    // The test replies come after the seeds, so seedCount separates the two counts.
    sources(log, false, all);
    // The tests of both deliverables' calls serve hundreds.
    QVERIFY2(all.size() - seedCount > 200, qPrintable(QString::number(all.size() - seedCount)));
    const Chosen chosen = chosenReplies();
    // Coverage is checked unless only large replies are chosen; each family needs seeds of both
    // versions for both deliverables.
    for (int f = 0; f < FamilyCount && chosen != Chosen::Large; ++f) {
        for (const int v : {11, 12})
            QVERIFY2(familyCovered(all, f, v), qPrintable(QStringLiteral("no seeds of the family %1 in SOAP %2 for "
                                                                         "both deliverables")
                                                              .arg(QLatin1String(Families[f]))
                                                              .arg(v)));
    }
    m_rows = 0;
    for (const Source &s : all) {
        if (chosen != Chosen::All) {
            // Small and Large split at LargeBody bytes of HTTP body; All reads no reply here.
            const bool large = httpOf(replyOf(s)).body.size() > LargeBody;
            if (large != (chosen == Chosen::Large))
                continue;
        }
        QTest::newRow(qPrintable(s.name)) << s.path << s.kindByte << s.part;
        // Counts rows actually added, for the check in cleanupTestCase().
        ++m_rows;
    }
}

void TestSoapDifferential::sameResults()
{
    QFETCH(QString, path);
    QFETCH(bool, kindByte);
    QFETCH(int, part);
    const QByteArray reply = replyOf(Source{QString(), path, kindByte, part});
    const Http http = httpOf(reply);
    // The independent verdict is computed at most once per row, at its first use by the judge or
    // by a failure message.
    std::optional<Independent> independent;
    const auto ind = [&]() -> const Independent & {
        if (!independent)
            independent = readIndependently(http, budgetOf(http.body.size()));
        return *independent;
    };
    const qint64 budget = budgetOf(http.body.size());
    // The calls whose response the reply holds; where it holds none, a
    // login of each deliverable meets what it does hold.
    std::vector<const Operation *> chosen;
    // A call is chosen where the body contains its response's name as bytes; one reply may choose
    // several.
    for (const Operation &op : operations()) {
        if (http.body.contains(QByteArray(op.response)))
            chosen.push_back(&op);
    }
    if (chosen.empty()) {
        // The first operation and LibraryLogin stand for one login of each deliverable.
        chosen.push_back(&operations().front());
        chosen.push_back(&operations()[LibraryLogin]);
    }
    const bool dump = qEnvironmentVariableIsSet("TAVRO_DIFF_DUMP");
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const int family = familyOf(tag);
    // No tally for replies outside every family.
    Tally *tally = family < 0 ? nullptr : &m_families[family][tag.endsWith(QLatin1String("-12:0")) ? 1 : 0];
    ++m_rowsRead;
    QByteArray failures;
    // Every reading of the reply at once, as far as the readers go: the
    // runtime alone's first, the longest where it pays the square.
    std::vector<Request> requests;
    // Bare requests first, then normal ones, each in the order of chosen, so readings[i] and
    // readings[chosen.size() + i] are one call's pair. Only bare readings get an allowance.
    for (const bool bare : {true, false}) {
        for (const Operation *op : chosen)
            requests.push_back(Request{int(op - operations().data()), bare, bare ? allowance(http.body.size()) : 0});
    }
    // One call to the reader makes every reading of the row.
    const std::vector<Reading> readings = m_reader.read(requests, reply, budget);
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const Operation *op = chosen[i];
        const int index = requests[i].operation;
        const Reading &bare = readings[i];
        const Reading &normal = readings[chosen.size() + i];
        ++m_readings;
        m_normalSeconds += normal.seconds;
        m_bareSeconds += bare.seconds;
        if (bare.seconds > m_slowestBare) {
            m_slowestBare = bare.seconds;
            m_slowestBareName = QString::fromLatin1(QTest::currentDataTag());
        }
        // The short-reference reading is made only if the judge asks for it, under the same budget
        // and allowance as the bare reading.
        const Verdict verdict = judge(normal, bare, ind, [&] {
            return m_reader.read(index, withShortReferences(reply, http), budget, true, allowance(http.body.size()));
        });
        // One line per pair, with both statuses and codes, both times, the verdict and its
        // excuse's text.
        if (dump)
            fprintf(stderr, "DUMP %s|%s|%d|%d/%d|%d/%d|%.2f|%.2f|%d|%s\n", QTest::currentDataTag(), op->response,
                    int(http.body.size()), int(normal.status), normal.outcome.error, int(bare.status),
                    bare.outcome.error, normal.seconds, bare.seconds, int(verdict.pass),
                    ExcuseNames[verdict.excuse]);
        if (tally) {
            ++tally->readings;
            // Compared for excuses that compare whole readings, excused for the other passes,
            // failed otherwise.
            ++(!verdict.pass ? tally->failed : compares(verdict.excuse) ? tally->compared : tally->excused);
        }
        if (verdict.pass) {
            ++m_excused[verdict.excuse];
            // Pairs passing as Same are left out of the list of pairs.
            if (verdict.excuse != Same)
                ++m_pairs[QByteArray(ExcuseNames[verdict.excuse]) + ": form " + QByteArray::number(normal.outcome.error)
                          + ", runtime alone " + QByteArray::number(bare.outcome.error)];
            continue;
        }
        const auto describe = [](const Reading &r) {
            if (r.status == Reading::OutOfTime)
                return QByteArray("still reading after ") + QByteArray::number(r.seconds, 'f', 1) + " s";
            if (r.status == Reading::Died)
                return QByteArray("died (signal ") + QByteArray::number(r.signal) + ")\n" + r.report.left(3000);
            // A nonzero TAVRO_DIFF_SHOW lengthens the record and literal shown.
            return QByteArray::number(r.outcome.error) + " " + r.outcome.record.left(qEnvironmentVariableIntValue("TAVRO_DIFF_SHOW") ? 100000 : 600)
                   + (r.outcome.literal.isEmpty() ? QByteArray() : " literal " + r.outcome.literal.left(qEnvironmentVariableIntValue("TAVRO_DIFF_SHOW") ? 100000 : 200));
        };
        // Failures of every call are gathered, so one row reports all its failing calls at once.
        const QByteArray why = QByteArray(op->response) + (op->library ? " (library)" : " (TavroDiag)")
                               + ": normal form " + describe(normal) + "\n   runtime alone " + describe(bare)
                               + "\n   Qt's reader: " + (ind().xml ? "XML" : "not XML: " + ind().fault.toUtf8())
                               + (verdict.excuse != Same ? QByteArray("\n   the runtime's result names: ")
                                                               + ExcuseNames[verdict.excuse]
                                                         : QByteArray());
        failures += why + "\n";
    }
    if (!failures.isEmpty())
        QFAIL(failures.constData());
}

void TestSoapDifferential::cleanupTestCase()
{
    // Processor time of both kinds of reading, and the slowest by the runtime alone with its row.
    qInfo("%d readings (%.1f s of processor time as the calls read them, %.1f s by the runtime alone; slowest %.1f s: "
          "%s)",
          m_readings, m_normalSeconds, m_bareSeconds, m_slowestBare, qPrintable(m_slowestBareName));
    // How often each excuse passed, then each excused pair with its codes.
    for (int e = 0; e < Excuses; ++e)
        qInfo("  %5d %s", m_excused[e], ExcuseNames[e]);
    for (const auto &pair : m_pairs)
        qInfo("        %5d %s", pair.second, pair.first.constData());
    // Families and versions with no reading are not printed.
    for (int f = 0; f < FamilyCount; ++f) {
        for (int v = 0; v < 2; ++v) {
            const Tally &t = m_families[f][v];
            if (t.readings)
                qInfo("  %-17s SOAP 1.%d: %3d readings, %3d compared, %3d apart by an excuse, %3d failed", Families[f],
                      v + 1, t.readings, t.compared, t.excused, t.failed);
        }
    }
    // With every row read, each family of each version was compared, not
    // only excused, somewhere.
    if (m_rows > 0 && m_rowsRead == m_rows && chosenReplies() != Chosen::Large) {
        // A family that was read only under excuses fails here.
        for (int f = 0; f < FamilyCount; ++f) {
            for (int v = 0; v < 2; ++v)
                QVERIFY2(m_families[f][v].compared > 0,
                         qPrintable(QStringLiteral("no reading of the family %1 in SOAP 1.%2 compared")
                                        .arg(QLatin1String(Families[f]))
                                        .arg(v + 1)));
        }
    }
}

QTEST_GUILESS_MAIN(TestSoapDifferential)
#include "tst_soapdifferential.moc"
