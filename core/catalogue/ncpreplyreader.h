#ifndef NCPREPLYREADER_H
#define NCPREPLYREADER_H

#include "historyversion.h"
#include "websoft.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QDomElement;

// Reads the old web service's "NCP" replies: software lists (one entry per
// software in the requested language, the later versions as its history)
// and the serial numbers of an account. Stateless; any thread.
//
// Texts are kept as UTF-8 whatever encoding the reply declares (GB2312
// replies included), cut at a whole character where a record field is
// shorter. A reply that does not parse, has another root than NCP, or holds
// an "error" whose id is not "0" gives false.
class NcpReplyReader
{
public:
    // type: 1 diagnostic, 2 public; lanCode: the lanId text to keep.
    // out is cleared first; history is added to (a software's list replaces
    // the one stored under its name before).
    bool parseNcpSoftList(const QString& file, QList<WebSoft>* out, HistoryMap* history, int type,
                          const QString& lanCode) const;
    bool parseNcpSerialList(const QString& file, QStringList* out) const;

    // The same readers over a reply held in memory (what the file readers
    // and the fuzz targets use).
    static bool readSoftList(const QByteArray& reply, QList<WebSoft>* out, HistoryMap* history, int type,
                             const QString& lanCode);
    static bool readSerialList(const QByteArray& reply, QStringList* out);

private:
    static bool readRoot(const QByteArray& reply, QDomElement* root);
};

#endif
