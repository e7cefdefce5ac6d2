/*
 * Puts CZipExtractor behind an opaque handle that callers pass to every call. Each call validates
 * the handle with check(), forwards to the extractor and stores the result code in zipLastResult
 * through record(), so zipResultText(1) can recall the latest outcome. The file, descriptor and
 * memory variants only choose a kind and funnel into zipOpenArchive or zipExtractItem. A handle
 * comes from one of the open calls, serves any number of info, find and extract calls, and ends
 * with zipCloseArchive, which frees it.
 */
#include "zipextract.h"

#include "czipextractor.h"

#include <cstdint>

// Written by every call, including failed opens; atomic so that a store from one thread and a load
// in zipResultText from another never tear.
std::atomic<quint32> zipLastResult(0);

// What callers hold: a tag (1 = an archive opened for reading) and the
// extractor the handle owns.
struct ZipHandle
{
    // check() refuses any value other than ReadTag; zipCloseArchive zeroes it before freeing the
    // handle.
    int tag;
    CZipExtractor* extractor;
};

namespace {

const int ReadTag = 1;

// Returns its argument, so a call can store and return a code in one `return record(...)`.
quint32 record(quint32 code)
{
    zipLastResult.store(code);
    return code;
}

// A null handle gives ZipBadArguments before the tag is read; a wrong tag or a null extractor
// gives ZipMixedMode; ZipOk is zero, so callers can test the result directly in an if.
quint32 check(const ZipHandle* handle)
{
    if (!handle)
        return ZipBadArguments;
    if (handle->tag != ReadTag || !handle->extractor)
        return ZipMixedMode;
    return ZipOk;
}

struct Message
{
    quint32 code;
    const char* text;
};

// Searched for an exact code match; any code not listed, including 1, gets the fallback text in
// zipResultText.
const Message Messages[] = {
    { 0x0, "Success" },
    { 0x100, "Culdn't duplicate handle" },
    { 0x200, "Couldn't create/open file" },
    { 0x300, "Failed to allocate memory" },
    { 0x400, "Error writing to file" },
    { 0x500, "File not found in the zipfile" },
    { 0x600, "Still more data to unzip" },
    { 0x700, "Zipfile is corrupt or not a zipfile" },
    { 0x800, "Error reading file" },
    { 0x900, "Entry refused: it would leave the target folder or is a link" },
    { 0xA00, "No space left on the target drive" },
    { 0xB00, "Zipfile declares more entries than its central directory can hold" },
    { 0x1000, "Correct password required" },
    { 0x10000, "Caller: faulty arguments" },
    { 0x20000, "Caller: can only get memory of a memory zipfile" },
    { 0x30000, "Caller: not enough space allocated for memory zipfile" },
    { 0x40000, "Caller: there was a previous error" },
    { 0x50000, "Caller: additions to the zip have already been ended" },
    { 0x60000, "Zip-bug: the anticipated size turned out wrong" },
    { 0x70000, "Caller: the file had already been partially unzipped" },
    { 0x80000, "Caller: mixing creation and opening of zip" },
    { 0x1000000, "Zip-bug: internal initialisation not completed" },
    { 0x2000000, "Zip-bug: trying to seek the unseekable" },
    { 0x4000000, "Zip-bug: tried to change mind, but not allowed" },
    { 0x5000000, "Zip-bug: an internal error during flation" },
};

} // namespace

// On failure the extractor is deleted and null is returned, but the failing code stays in
// zipLastResult for zipResultText(1).
ZipHandle* zipOpenArchive(const void* source, qint64 length, int kind, const char* password)
{
    auto* extractor = new CZipExtractor;
    const quint32 rc = extractor->open(source, length, kind, password);
    record(rc);
    if (rc != ZipOk) {
        delete extractor;
        return nullptr;
    }
    return new ZipHandle{ ReadTag, extractor };
}

ZipHandle* zipOpenArchiveFromHandle(int fd, const char* password)
{
    // The descriptor travels inside the pointer argument through intptr_t; the length is 0 because
    // only the memory kind reads it.
    return zipOpenArchive(reinterpret_cast<const void*>(intptr_t(fd)), 0, ZipKindHandle, password);
}

ZipHandle* zipOpenArchiveFromFile(const QString& path, const char* password)
{
    // Passes the address of the caller's QString, which lives only for this call.
    return zipOpenArchive(&path, 0, ZipKindFile, password);
}

ZipHandle* zipOpenArchiveFromMemory(const void* data, qint64 length, const char* password)
{
    return zipOpenArchive(data, length, ZipKindMemory, password);
}

quint32 zipSetTargetDir(ZipHandle* handle, const QString& folder)
{
    if (const quint32 rc = check(handle))
        return record(rc);
    return record(handle->extractor->setTargetDir(folder));
}

quint32 zipItemInfo(ZipHandle* handle, int index, ZipEntryInfo* info)
{
    if (const quint32 rc = check(handle))
        return record(rc);
    return record(handle->extractor->itemInfo(index, info));
}

quint32 zipFindItem(ZipHandle* handle, const QString& name, bool ignoreCase, int* index, ZipEntryInfo* info)
{
    if (const quint32 rc = check(handle))
        return record(rc);
    return record(handle->extractor->findItem(name, ignoreCase, index, info));
}

quint32 zipExtractItem(ZipHandle* handle, int index, const void* target, qint64 length, int kind)
{
    if (const quint32 rc = check(handle))
        return record(rc);
    return record(handle->extractor->extractItem(index, target, length, kind));
}

quint32 zipExtractItemToHandle(ZipHandle* handle, int index, int fd)
{
    return zipExtractItem(handle, index, reinterpret_cast<const void*>(intptr_t(fd)), 0, ZipKindHandle);
}

quint32 zipExtractItemToFile(ZipHandle* handle, int index, const QString& path)
{
    return zipExtractItem(handle, index, &path, 0, ZipKindFile);
}

quint32 zipExtractItemToMemory(ZipHandle* handle, int index, void* buffer, qint64 capacity, qint64* bytesRead)
{
    if (const quint32 rc = check(handle))
        return record(rc);
    // Calls the extractItem overload that also reports bytesRead, which the general zipExtractItem
    // cannot pass on.
    return record(handle->extractor->extractItem(index, buffer, capacity, ZipKindMemory, bytesRead));
}

quint32 zipCloseArchive(ZipHandle* handle)
{
    if (const quint32 rc = check(handle))
        return record(rc);
    // The extractor is closed before it is deleted; the tag and pointer are cleared before the
    // handle itself is freed.
    handle->extractor->close();
    delete handle->extractor;
    handle->extractor = nullptr;
    handle->tag = 0;
    delete handle;
    return record(ZipOk);
}

QString zipResultText(quint32 code)
{
    // Code 1 appears nowhere in Messages, so it can safely mean the last recorded result.
    if (code == 1)
        code = zipLastResult.load();
    for (const Message& m : Messages) {
        if (m.code == code)
            return QString::fromLatin1(m.text);
    }
    return QStringLiteral("unknown zip result code");
}

int zipResultMessage(quint32 code, QChar* buffer, int capacity)
{
    const QString text = zipResultText(code);
    if (buffer && capacity > 0) {
        // With capacity 5 and "Success" (7 characters), n = 4, the buffer holds "Succ" plus a
        // zero, and 7 is returned; a return value of capacity or more therefore means the text was
        // cut.
        const int n = qMin(text.size(), capacity - 1);
        for (int i = 0; i < n; ++i)
            buffer[i] = text.at(i);
        buffer[n] = QChar(0);
    }
    return text.size();
}
