/*
 * Writes a package file from its description: either the base64 "raw" bytes as they are, or a zip
 * archive written entry by entry with minizip. Generated content comes from Filler in 1 MiB
 * pieces, so an entry's size does not bound memory. The first failure stops the build and leaves
 * its text in error.
 */
#include "packagebuilder.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QTextCodec>

#include <zip.h>

#include <cstring>

namespace {

bool fail(QString* error, const QString& text)
{
    *error = text;
    return false;
}

// Generated content: "zero" bytes, repeated "text", or "random" bytes that do
// not compress (a fixed generator, so every build gives the same package).
class Filler
{
public:
    // A zero seed would keep the xorshift state at zero for ever, so it is replaced by a fixed
    // non-zero value.
    Filler(const QString& kind, quint32 seed)
        : m_kind(kind)
        , m_state(seed ? seed : 0x9e3779b9u)
    {
    }
    void fill(char* out, int n)
    {
        if (m_kind == "zero") {
            memset(out, 0, size_t(n));
        } else if (m_kind == "random") {
            for (int i = 0; i < n; ++i) {
                // A 32-bit xorshift with shifts 13, 17 and 5; each byte is the low byte of the new
                // state.
                m_state ^= m_state << 13;
                m_state ^= m_state >> 17;
                m_state ^= m_state << 5;
                out[i] = char(m_state);
            }
        } else {
            static const char line[] = "TavroDiag stand-in package data line.\r\n";
            const int len = int(sizeof line) - 1;
            for (int i = 0; i < n; ++i)
                out[i] = line[(m_pos + i) % len];
            // m_pos carries the place in the line across calls, so text written in several 1 MiB
            // pieces repeats without a break.
            m_pos = (m_pos + n) % len;
        }
    }

private:
    QString m_kind;
    quint32 m_state;
    int m_pos = 0;
};

} // namespace

bool PackageBuilder::build(const QJsonObject& spec, const QString& path, QString* error)
{
    if (spec.contains("raw")) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return fail(error, f.errorString());
        const QByteArray raw = QByteArray::fromBase64(spec.value("raw").toString().toLatin1());
        return f.write(raw) == raw.size() || fail(error, f.errorString());
    }

    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zf)
        return fail(error, "cannot create " + path);
    // Any "method" other than "store" deflates; directories are stored whatever this says.
    const int method = spec.value("method").toString() == "store" ? 0 : Z_DEFLATED;
    QTextCodec* gbk = QTextCodec::codecForName("GBK");
    bool ok = true;
    quint32 seed = 1;
    for (const QJsonValue& v : spec.value("files").toArray()) {
        const QJsonObject file = v.toObject();
        const QString name = file.value("name").toString();
        if (name.isEmpty()) {
            ok = fail(error, "a package entry without \"name\"");
            break;
        }
        // Names are UTF-8 with flag bit 11, or GBK without it when asked.
        const bool useGbk = file.value("gbk").toBool() && gbk;
        const QByteArray rawName = useGbk ? gbk->fromUnicode(name) : name.toUtf8();
        bool ascii = true;
        for (char c : rawName)
            ascii = ascii && uchar(c) < 0x80;
        // Bit 11 (UTF-8 names) is set only for a non-ASCII UTF-8 name; a GBK name must not claim
        // it. GBK is used only when asked for and when the codec exists.
        const uLong flags = (!useGbk && !ascii) ? (1u << 11) : 0;

        zip_fileinfo info;
        memset(&info, 0, sizeof info);
        // A missing or unreadable "time" gives 2020-01-01 12:00. Months count from 0, so January
        // is stored as tm_mon 0.
        QDateTime time = QDateTime::fromString(file.value("time").toString("2020-01-01T12:00:00"), Qt::ISODate);
        if (!time.isValid())
            time = QDateTime(QDate(2020, 1, 1), QTime(12, 0));
        info.tmz_date.tm_year = uInt(time.date().year());
        info.tmz_date.tm_mon = uInt(time.date().month() - 1);
        info.tmz_date.tm_mday = uInt(time.date().day());
        info.tmz_date.tm_hour = uInt(time.time().hour());
        info.tmz_date.tm_min = uInt(time.time().minute());
        info.tmz_date.tm_sec = uInt(time.time().second());
        const bool isDir = name.endsWith('/');
        // In the DOS attribute byte, 0x10 marks a directory (a name ending in '/') and 0x01 marks
        // read-only.
        info.external_fa = (isDir ? 0x10 : 0) | (file.value("readOnly").toBool() ? 0x01 : 0);

        QByteArray content;
        qint64 size = 0;
        // With "size" the content is generated and any "base64" or "text" is ignored; otherwise
        // "base64" wins over "text".
        const bool generated = file.contains("size");
        if (file.contains("base64"))
            content = QByteArray::fromBase64(file.value("base64").toString().toLatin1());
        else if (!generated)
            content = file.value("text").toString().toUtf8();
        size = generated ? qint64(file.value("size").toDouble()) : content.size();
        // Sizes from 0xffffffff bytes up open the entry as zip64.
        const int zip64 = size >= 0xffffffffLL ? 1 : 0;

        if (zipOpenNewFileInZip4_64(zf, rawName.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    isDir ? 0 : method, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                    Z_DEFAULT_STRATEGY, nullptr, 0, 0, flags, zip64)
            != ZIP_OK) {
            ok = fail(error, "cannot add " + name);
            break;
        }
        if (generated) {
            // Each generated entry takes the next seed, so random entries differ from each other
            // while every build repeats the same bytes.
            Filler filler(file.value("fill").toString("text"), seed++);
            QByteArray chunk(1 << 20, '\0');
            for (qint64 done = 0; ok && done < size;) {
                const int n = int(qMin<qint64>(chunk.size(), size - done));
                filler.fill(chunk.data(), n);
                ok = zipWriteInFileInZip(zf, chunk.constData(), unsigned(n)) == ZIP_OK;
                done += n;
            }
        } else if (!content.isEmpty()) {
            ok = zipWriteInFileInZip(zf, content.constData(), unsigned(content.size())) == ZIP_OK;
        }
        if (zipCloseFileInZip(zf) != ZIP_OK)
            ok = false;
        if (!ok) {
            fail(error, "cannot write " + name);
            break;
        }
    }
    // The archive is always closed, but its failure is reported only when nothing failed before,
    // so the first error text is kept.
    if (zipClose(zf, nullptr) != ZIP_OK && ok)
        ok = fail(error, "cannot finish " + path);
    return ok;
}
