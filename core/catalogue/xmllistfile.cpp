#include "xmllistfile.h"

#include "boundedxml.h"
#include "fixedtext.h"
#include "winpath.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>
#include <QThread>
#include <QXmlStreamAttributes>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

qint32 intAt(const void* record, std::size_t offset)
{
    qint32 value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

void setIntAt(void* record, std::size_t offset, qint32 value)
{
    std::memcpy(static_cast<char*>(record) + offset, &value, sizeof value);
}

QString textAt(const void* record, const XmlListField& field)
{
    return QString::fromUtf8(FixedText::bytes(static_cast<const char*>(record) + field.offset, field.size));
}

qint32 readInt(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// Characters XML 1.0 cannot carry would make the written file unreadable;
// they are left out.
QString xmlSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
            continue;
        }
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D)
            continue;
        out.append(c);
    }
    return out;
}

const XmlListField* fieldNamed(const XmlListFormat& format, const QString& name)
{
    for (int i = 0; i < format.fieldCount; ++i)
        if (name == QLatin1String(format.fields[i].name))
            return &format.fields[i];
    return nullptr;
}

bool keyMatches(const XmlListFormat& format, const QDomElement& soft, const void* record)
{
    if (readInt(soft.attribute(QStringLiteral("softId"))) != intAt(record, format.softIdOffset))
        return false;
    for (int k = 0; k < format.keyCount; ++k) {
        const QString key = QLatin1String(format.keys[k]);
        const XmlListField* field = fieldNamed(format, key);
        if (!field)
            return false;
        bool equal = false;
        for (QDomElement e = soft.firstChildElement(key); !e.isNull() && !equal; e = e.nextSiblingElement(key)) {
            if (field->kind == XmlListField::Text)
                equal = e.text() == textAt(record, *field);
            else
                equal = readInt(e.text()) == intAt(record, field->offset);
        }
        if (!equal)
            return false;
    }
    return true;
}

// Two programs writing at once would each write back the list they read and
// lose the other's record: every write runs under the list's lock, an
// advisory lock (flock) on "<list>.lock", which the kernel lets go however
// its holder ends. (A lock file naming its holder, as QLockFile keeps it, is
// left behind by a kill; one killed before its holder was written into it
// made every later writer wait out its stale time of 30 s.) The holder
// removes the file when it is done; a waiter that got the lock of a
// removed file tries again.
class ListLock
{
public:
    explicit ListLock(const QString& native)
        : m_path(QFile::encodeName(native + QStringLiteral(".lock")))
    {
    }
    ~ListLock()
    {
        if (m_fd >= 0) {
            ::unlink(m_path.constData());
            ::close(m_fd);
        }
    }
    bool acquire(int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        for (int pauseMs = 2;; pauseMs = qMin(pauseMs * 2, 100)) {
            const int fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0)
                return false;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                struct stat held;
                struct stat now;
                if (::fstat(fd, &held) == 0 && ::stat(m_path.constData(), &now) == 0 && held.st_ino == now.st_ino
                    && held.st_dev == now.st_dev) {
                    m_fd = fd;
                    return true;
                }
            } else if (errno != EWOULDBLOCK) {
                ::close(fd);
                return false;
            }
            ::close(fd);
            if (timer.hasExpired(timeoutMs))
                return false;
            QThread::msleep(ulong(pauseMs));
        }
    }

private:
    QByteArray m_path;
    int m_fd = -1;
};

bool lockList(ListLock* lock, const QString& native)
{
    if (lock->acquire(60000))
        return true;
    qWarning().noquote() << "List file" << native << "stays locked by another program (or its lock cannot be made); it is not written";
    return false;
}

// A writer killed inside an atomic save leaves its temporary file beside
// the list for good, where the file system cannot make an unnamed one
// (vfat, exFAT): the list's exact name, a dot and six ASCII letters, as
// QSaveFile makes it. Under the list's lock no live writer has one, so each
// goes; nothing else does (no package takes such a name, and none of
// another case or with a digit is ours).
void removeDeadWritersFiles(const QString& native)
{
    const QFileInfo list(native);
    const QString prefix = list.fileName() + QLatin1Char('.');
    static const QRegularExpression suffix(QStringLiteral("^[A-Za-z]{6}$"));
    const QStringList names = list.dir().entryList({ prefix + QStringLiteral("??????") },
                                                   QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive);
    for (const QString& name : names) {
        if (name.startsWith(prefix) && suffix.match(name.mid(prefix.size())).hasMatch() && !list.dir().remove(name))
            qWarning().noquote() << "Cannot remove the half-written" << list.dir().filePath(name);
    }
}

// Opens a list for reading only when it is a regular file (a link is
// followed): a FIFO in a list's place blocked the reader for ever, waiting
// for a writer, and a device would be read without end. The open itself
// does not wait.
bool openList(QFile* file, const QString& native)
{
    const int fd = ::open(QFile::encodeName(native).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0
        || !file->open(fd, QIODevice::ReadOnly | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool isBlankFile(const QString& path)
{
    QFile file;
    if (!openList(&file, path))
        return false;
    // Read in pieces: a list of any size is seldom blank.
    char buffer[4096];
    qint64 got;
    while ((got = file.read(buffer, sizeof buffer)) > 0) {
        if (!QByteArray::fromRawData(buffer, int(got)).trimmed().isEmpty())
            return false;
    }
    return got == 0;
}

} // namespace

int XmlListFile::load(const XmlListFormat& format, const QString& path, QDomDocument* doc)
{
    QFile file;
    if (!openList(&file, WinPath::toNative(path)))
        return CannotOpen;
    QDomDocument parsed;
    if (!BoundedXml::setContent(&parsed, &file))
        return NotWellFormed;
    if (parsed.documentElement().tagName() != QLatin1String(format.rootName))
        return NotWellFormed;
    if (doc)
        *doc = parsed;
    return Loaded;
}

namespace {

// Takes the records straight from the parse the document reader makes, so
// the same files are read or refused; the records get the values the
// document's elements would give (an element's text is all character data
// below it, the last of two equal elements wins, the last softId attribute
// counts).
class RecordHandler : public BoundedXml::Handler
{
public:
    RecordHandler(const XmlListFormat& format, std::size_t recordSize, const std::function<void(const void*)>& take)
        : m_format(format)
        , m_record(recordSize, 0)
        , m_take(take)
    {
    }

    bool startElement(const QString& name, const QXmlStreamAttributes& attributes) override
    {
        ++m_depth;
        if (m_depth == 1) {
            m_rootMatches = name == QLatin1String(m_format.rootName);
            // A list of another root is refused whatever follows.
            return m_rootMatches;
        }
        if (m_depth == 2) {
            m_inSoft = name == QLatin1String("soft");
            if (m_inSoft) {
                std::fill(m_record.begin(), m_record.end(), 0);
                QString softId;
                for (const QXmlStreamAttribute& a : attributes)
                    if (a.qualifiedName() == QLatin1String("softId"))
                        softId = a.value().toString();
                setIntAt(m_record.data(), m_format.softIdOffset, readInt(softId));
            }
        } else if (m_depth == 3 && m_inSoft) {
            m_field = fieldNamed(m_format, name);
            m_text.clear();
        }
        return true;
    }

    bool endElement(const QString&) override
    {
        if (m_depth == 3 && m_inSoft && m_field) {
            if (m_field->kind == XmlListField::Text)
                FixedText::copy(m_record.data() + m_field->offset, m_field->size, m_text.toUtf8());
            else
                setIntAt(m_record.data(), m_field->offset, readInt(m_text));
            m_field = nullptr;
        } else if (m_depth == 2 && m_inSoft) {
            m_take(m_record.data());
            m_inSoft = false;
        }
        --m_depth;
        return true;
    }

    bool characters(const QString& text) override
    {
        if (m_depth >= 3 && m_field)
            m_text += text;
        return true;
    }

    bool rootMatches() const { return m_rootMatches; }

private:
    const XmlListFormat& m_format;
    std::vector<char> m_record;
    const std::function<void(const void*)>& m_take;
    int m_depth = 0;
    bool m_rootMatches = false;
    bool m_inSoft = false;
    const XmlListField* m_field = nullptr;
    QString m_text;
};

} // namespace

int XmlListFile::readRecords(const XmlListFormat& format, const QString& path, std::size_t recordSize,
                             const std::function<void(const void*)>& take)
{
    QFile file;
    if (!openList(&file, WinPath::toNative(path)))
        return CannotOpen;
    RecordHandler handler(format, recordSize, take);
    if (!BoundedXml::parse(&file, &handler) || !handler.rootMatches())
        return NotWellFormed;
    return Loaded;
}

void XmlListFile::readRecord(const XmlListFormat& format, const QDomElement& soft, void* record)
{
    setIntAt(record, format.softIdOffset, readInt(soft.attribute(QStringLiteral("softId"))));
    for (QDomElement e = soft.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const XmlListField* field = fieldNamed(format, e.tagName());
        if (!field)
            continue;
        if (field->kind == XmlListField::Text)
            FixedText::copy(static_cast<char*>(record) + field->offset, field->size, e.text().toUtf8());
        else
            setIntAt(record, field->offset, readInt(e.text()));
    }
}

QDomElement XmlListFile::buildSoft(const XmlListFormat& format, QDomDocument& doc, const void* record)
{
    QDomElement soft = doc.createElement(QStringLiteral("soft"));
    soft.setAttribute(QStringLiteral("softId"), QString::number(intAt(record, format.softIdOffset)));
    for (int i = 0; i < format.fieldCount; ++i) {
        const XmlListField& field = format.fields[i];
        QDomElement e = doc.createElement(QLatin1String(field.name));
        const QString value = field.kind == XmlListField::Text ? xmlSafe(textAt(record, field))
                                                               : QString::number(intAt(record, field.offset));
        e.appendChild(doc.createTextNode(value));
        soft.appendChild(e);
    }
    return soft;
}

QDomDocument XmlListFile::newDocument(const XmlListFormat& format, QDomElement* root)
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
    const QDomElement r = doc.createElement(QLatin1String(format.rootName));
    doc.appendChild(r);
    if (root)
        *root = r;
    return doc;
}

namespace {

void makeXmlSafe(QDomElement element)
{
    if (element.isNull())
        return;
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        QDomAttr a = attributes.item(i).toAttr();
        const QString safe = xmlSafe(a.value());
        if (safe != a.value())
            a.setValue(safe);
    }
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement()) {
            makeXmlSafe(n.toElement());
        } else if (n.isCharacterData()) {
            QDomCharacterData text = n.toCharacterData();
            const QString safe = xmlSafe(text.data());
            if (safe != text.data())
                text.setData(safe);
        }
    }
}

} // namespace

namespace {

// Writes the bytes atomically, owner-only; 0 or -1.
int commitFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(WinPath::toNative(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return XmlListFile::NotWellFormed;
    // The lists are the user's own business: owner read and write only.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return XmlListFile::NotWellFormed;
    return 0;
}

// Text content as the document writer escapes it inside an element.
void appendEscaped(QByteArray* out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    out->reserve(out->size() + utf8.size());
    for (int i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        switch (c) {
        case '<': out->append("&lt;"); break;
        case '&': out->append("&amp;"); break;
        case '\r': out->append("&#xd;"); break;
        case '>':
            if (i >= 2 && utf8.at(i - 1) == ']' && utf8.at(i - 2) == ']')
                out->append("&gt;");
            else
                out->append(c);
            break;
        default: out->append(c); break;
        }
    }
}

} // namespace

QByteArray XmlListFile::serialize(const XmlListFormat& format, const QVector<const void*>& records)
{
    // The same bytes the document writer gives for a new list (indentation
    // 2, every field in full form), written in one pass.
    QByteArray out("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
    const QByteArray root(format.rootName);
    if (records.isEmpty())
        return out + '<' + root + "/>\n";
    out += '<' + root + ">\n";
    for (const void* record : records) {
        out += "  <soft softId=\"" + QByteArray::number(intAt(record, format.softIdOffset)) + "\">\n";
        for (int i = 0; i < format.fieldCount; ++i) {
            const XmlListField& field = format.fields[i];
            out += "    <";
            out += field.name;
            out += '>';
            if (field.kind == XmlListField::Text)
                appendEscaped(&out, xmlSafe(textAt(record, field)));
            else
                out += QByteArray::number(intAt(record, field.offset));
            out += "</";
            out += field.name;
            out += ">\n";
        }
        out += "  </soft>\n";
    }
    return out + "</" + root + ">\n";
}

int XmlListFile::writeRecords(const XmlListFormat& format, const QVector<const void*>& records, const QString& path)
{
    if (path.isEmpty())
        return NotWellFormed;
    const QByteArray bytes = serialize(format, records);
    const QString native = WinPath::toNative(path);
    ListLock lock(native);
    if (!lockList(&lock, native))
        return NotWellFormed;
    removeDeadWritersFiles(native);
    if (!keepAsideIfUnreadable(format, native))
        return NotWellFormed;
    return commitFile(native, bytes);
}

int XmlListFile::save(const QDomDocument& doc, const QString& path)
{
    // Fields read back empty have lost their text node; written as <x/>
    // they would change form from one write to the next. They are found
    // first and filled after, so the walk never sees a changing tree.
    QList<QDomElement> bare;
    for (QDomNode soft = doc.documentElement().firstChild(); !soft.isNull(); soft = soft.nextSibling()) {
        for (QDomElement e = soft.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (!e.hasChildNodes())
                bare.append(e);
        }
    }
    for (QDomElement& e : bare)
        e.appendChild(e.ownerDocument().createTextNode(QString()));
    // Records read from a file may hold characters the parser took from
    // references (&#xFFFE;) but XML cannot carry raw: written back as they
    // are, they would make the whole list unreadable at the next read.
    makeXmlSafe(doc.documentElement());
    // A document read back keeps its declaration in the parser's form
    // (single quotes); every write uses the one form of a new list.
    QDomNode first = doc.firstChild();
    if (first.isProcessingInstruction() && first.toProcessingInstruction().target() == QLatin1String("xml"))
        first.toProcessingInstruction().setData(QStringLiteral("version=\"1.0\" encoding=\"utf-8\""));
    // The document writer ends every line with a flush: it writes into
    // memory, and the file gets the whole in one write.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QTextStream stream(&buffer);
    stream.setCodec("UTF-8");
    doc.save(stream, 2);
    stream.flush();
    if (stream.status() != QTextStream::Ok)
        return NotWellFormed;
    return commitFile(path, buffer.data());
}

namespace {

// Whether load() would take the file, without building its document.
bool isReadableList(const XmlListFormat& format, const QString& path)
{
    std::size_t size = format.softIdOffset + sizeof(qint32);
    for (int i = 0; i < format.fieldCount; ++i)
        size = std::max(size, format.fields[i].offset + format.fields[i].size);
    return XmlListFile::readRecords(format, path, size, [](const void*) {}) == XmlListFile::Loaded;
}

} // namespace

bool XmlListFile::keepAsideIfUnreadable(const XmlListFormat& format, const QString& path)
{
    const QString native = WinPath::toNative(path);
    if (!QFileInfo::exists(native) || isBlankFile(native) || isReadableList(format, native))
        return true;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = native + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = native + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(native, aside)) {
        qWarning().noquote() << "List file" << native << "cannot be read and cannot be moved aside; left unchanged";
        return false;
    }
    qWarning().noquote() << "List file" << native << "cannot be read; kept as" << aside;
    return true;
}

int XmlListFile::addOrReplace(const XmlListFormat& format, const void* record, const QString& path)
{
    if (!record || path.isEmpty())
        return NotWellFormed;
    const QString native = WinPath::toNative(path);

    ListLock lock(native);
    if (!lockList(&lock, native))
        return NotWellFormed;
    removeDeadWritersFiles(native);

    QDomDocument doc;
    if (load(format, native, &doc) != Loaded) {
        if (!keepAsideIfUnreadable(format, native))
            return NotWellFormed;
        QDomElement unused;
        doc = newDocument(format, &unused);
    }
    QDomElement root = doc.documentElement();

    QList<QDomNode> stale;
    for (QDomElement soft = root.firstChildElement(QStringLiteral("soft")); !soft.isNull();
         soft = soft.nextSiblingElement(QStringLiteral("soft"))) {
        if (keyMatches(format, soft, record))
            stale.append(soft);
    }
    for (QDomNode& node : stale)
        root.removeChild(node);

    root.appendChild(buildSoft(format, doc, record));
    return save(doc, native);
}

namespace {

// Bytes of a field up to its last non-zero one: the rest of a record made
// by readRecords is zero, so these bytes make it again exactly.
std::size_t usedLength(const char* field, std::size_t size)
{
    // Texts end at their first NUL nearly always; the zeros after it are
    // confirmed by comparison, which is much faster than a byte loop.
    static const char zeros[4096] = {};
    const std::size_t text = ::strnlen(field, size);
    const std::size_t rest = size - text;
    if (rest <= sizeof zeros && std::memcmp(field + text, zeros, rest) == 0)
        return text;
    while (size > 0 && field[size - 1] == 0)
        --size;
    return size;
}

template <class Number>
void appendNumber(QByteArray* out, Number value)
{
    out->append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class Number>
Number takeNumber(const char** in)
{
    Number value;
    std::memcpy(&value, *in, sizeof value);
    *in += sizeof value;
    return value;
}

} // namespace

XmlListReadAhead::XmlListReadAhead(const XmlListFormat& format, const QString& path, std::size_t recordSize,
                                   std::function<void()> afterwards)
    : m_format(format)
    , m_path(path)
    , m_recordSize(recordSize)
{
    const auto work = [this, afterwards] {
        read();
        if (afterwards)
            afterwards();
    };
    try {
        m_reader = std::thread(work);
    } catch (const std::system_error&) {
        work(); // no thread to spare: now
    }
}

XmlListReadAhead::~XmlListReadAhead()
{
    if (m_reader.joinable())
        m_reader.join();
}

void XmlListReadAhead::read()
{
    // Records go over in small pieces, so the taker can make them while
    // the rest is read.
    constexpr int RecordsPerPiece = 64;
    QByteArray piece;
    int inPiece = 0;
    const auto handOver = [this, &piece] {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pieces.push_back(std::move(piece));
        piece = QByteArray();
        m_arrived.notify_one();
    };
    const int result = m_path.isEmpty()
                           ? int(XmlListFile::NotWellFormed)
                           : XmlListFile::readRecords(m_format, m_path, m_recordSize, [&](const void* record) {
                                 const char* bytes = static_cast<const char*>(record);
                                 appendNumber(&piece, intAt(record, m_format.softIdOffset));
                                 for (int i = 0; i < m_format.fieldCount; ++i) {
                                     const XmlListField& field = m_format.fields[i];
                                     if (field.kind == XmlListField::Integer) {
                                         appendNumber(&piece, intAt(record, field.offset));
                                     } else {
                                         const std::size_t length = usedLength(bytes + field.offset, field.size);
                                         appendNumber(&piece, quint32(length));
                                         piece.append(bytes + field.offset, int(length));
                                     }
                                 }
                                 if (++inPiece == RecordsPerPiece) {
                                     handOver();
                                     inPiece = 0;
                                 }
                             });
    std::lock_guard<std::mutex> guard(m_lock);
    if (!piece.isEmpty())
        m_pieces.push_back(std::move(piece));
    m_result = result;
    m_finished = true;
    m_arrived.notify_one();
}

int XmlListReadAhead::takeRecords(const std::function<void(const void*)>& take)
{
    std::vector<char> record(m_recordSize);
    for (;;) {
        QByteArray piece;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_arrived.wait(guard, [this] { return !m_pieces.empty() || m_finished; });
            if (m_pieces.empty())
                return m_result;
            piece = std::move(m_pieces.front());
            m_pieces.pop_front();
        }
        const char* in = piece.constData();
        const char* const end = in + piece.size();
        while (in < end) {
            std::fill(record.begin(), record.end(), 0);
            setIntAt(record.data(), m_format.softIdOffset, takeNumber<qint32>(&in));
            for (int i = 0; i < m_format.fieldCount; ++i) {
                const XmlListField& field = m_format.fields[i];
                if (field.kind == XmlListField::Integer) {
                    setIntAt(record.data(), field.offset, takeNumber<qint32>(&in));
                } else {
                    const quint32 length = takeNumber<quint32>(&in);
                    std::memcpy(record.data() + field.offset, in, length);
                    in += length;
                }
            }
            take(record.data());
        }
    }
}
