#ifndef DIFFERENTIAL_REPLIES_H
#define DIFFERENTIAL_REPLIES_H

// The replies read: the seeds of the SOAP fuzz targets and what the reply
// servers of the tests kept, each file cut into its parts.

#include <QByteArray>
#include <QList>
#include <QString>

namespace Differential {

struct Source
{
    QString name;
    QString path;
    bool kindByte = false;
    int part = 0;
};

// Each reply of the files in the folder, sorted by name; kindByte: each file
// begins with a byte that chooses the call.
void sources(const QString &folder, bool kindByte, QList<Source> &out);
QByteArray replyOf(const Source &s);

// The families of replies written in the ways XML and SOAP allow that a
// reader of our own may meet differently from the runtime (the seeds named
// same-<family>-...-<11|12>, fuzz/makeseeds.py): each in both SOAP versions,
// for TavroDiag's calls and the library's.
inline constexpr const char *Families[] = {
    "long-ids",     // long ids referred to from many places, ids alike but for their last bytes
    "default-envelope", // the envelope's namespace as the default namespace
    "hash-reference",   // '#' written as a character reference
    "nothing-read", // references to nothing, ids given twice, where the runtime reads no value
    "fault-code",   // fault codes in CDATA, with character references, comments
    "long-prefix",  // a long first prefix
    "nil-reference", // nil referred to
    "root-prefix",  // an attribute of the root under a prefix nothing declares
    "forgiven",     // what the runtime forgives (or '&gt;'), then more than 4 KB
    "astral",       // character references above U+FFFF
    "texts",        // a first Body child with an id, blank and CDATA texts
    "unprefixed",   // names without a prefix under the envelope's default namespace
    "markup-text",  // texts whose content is markup: references, ids, declarations
    "names",        // a '<' in a start tag's name, a tag without a name
    "no-value",     // attributes without a value: nil, a type, an id, a reference
};
constexpr int FamilyCount = int(sizeof Families / sizeof *Families);

// The family a reply of this name belongs to, or -1.
int familyOf(const QString &name);
// Whether a family has seeds of SOAP version v for TavroDiag's calls (the
// SOAP replies' target) and for the library's.
bool familyCovered(const QList<Source> &all, int f, int v);

enum class Chosen { Small, Large, All };

// The replies TAVRO_DIFF_REPLIES chooses.
Chosen chosenReplies();

constexpr qint64 LargeBody = 1024 * 1024;

// The runtime alone's allowance of processor time for one reading of a body
// of this size, in milliseconds: a base (TAVRO_DIFF_ALLOWANCE, default 1 s)
// and half a second for each MiB. It reads the largest real replies (8 MB
// multi-reference lists) in about 1.4 s on a development machine, a third
// of their allowance; what it has not read by the end of its allowance is a
// shape it pays the square of.
int allowance(qint64 bodyBytes);

} // namespace Differential

#endif
