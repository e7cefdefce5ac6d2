#ifndef ZIPEXTRACT_H
#define ZIPEXTRACT_H

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <atomic>

// The zip extraction layer: a handle-based interface over minizip that opens
// an archive (file, open descriptor or memory block), describes its entries
// with sanitised names, attributes and times, and extracts entries into files
// below a target folder, into an open descriptor or into memory.
//
// Every call returns a result code (0 = success) and records it in
// zipLastResult; the open calls return a handle (null on failure) and only
// record the code. A handle is used by one thread at a time.
//
// Safety: an entry never lands outside the target folder (names are reduced,
// the resolved path is checked, links on the way are refused) and symbolic
// link entries are refused; an entry is written to a temporary file that
// replaces the target only after its size and CRC-32 have been verified.
// An entry that inflates to more than it declared is stopped there. An
// archive whose end record declares more entries than its central
// directory can hold (46 bytes each at least) is refused when it is opened.

enum ZipResultCode : quint32 {
    ZipOk = 0x0,
    ZipNoDuplicate = 0x100,      // "Culdn't duplicate handle"
    ZipNoFile = 0x200,           // archive or target file not opened/created
    ZipNoAlloc = 0x300,
    ZipWriteError = 0x400,
    ZipNotFound = 0x500,
    ZipMoreData = 0x600,         // memory extraction: call again
    ZipCorrupt = 0x700,          // also: CRC-32 or size mismatch of an entry
    ZipReadError = 0x800,
    ZipRefused = 0x900,          // entry would leave the target, or is a link
    ZipNoSpace = 0xA00,          // the target's file system is full
    ZipTooManyEntries = 0xB00,   // more entries declared than the archive can hold
    ZipPassword = 0x1000,
    ZipBadArguments = 0x10000,
    ZipNotMemory = 0x20000,
    ZipMemorySize = 0x30000,
    ZipPreviousError = 0x40000,
    ZipEnded = 0x50000,
    ZipSizeWrong = 0x60000,
    ZipPartialUnzip = 0x70000,
    ZipMixedMode = 0x80000,      // handle not opened for reading
    ZipNotInitialised = 0x1000000,
    ZipSeekError = 0x2000000,    // descriptor cannot seek
    ZipNoChange = 0x4000000,
    ZipFlateError = 0x5000000    // inflate or other read failure
};

// Kinds of source and target.
enum ZipIoKind {
    ZipKindHandle = 1, // an open POSIX file descriptor (int)
    ZipKindFile = 2,   // a file path
    ZipKindMemory = 3  // a memory block
};

// Windows file attribute bits, as the entries carry them.
enum ZipAttribute : quint32 {
    ZipAttrReadOnly = 0x01,
    ZipAttrHidden = 0x02,
    ZipAttrSystem = 0x04,
    ZipAttrDirectory = 0x10,
    ZipAttrArchive = 0x20
};

struct ZipEntryInfo
{
    int index = -1;               // entry position; for index -1: number of entries
    QString name;                 // sanitised name (separators as stored)
    quint32 attributes = 0;       // ZipAttribute bits
    QDateTime lastAccessTime;     // UTC; invalid when the entry has no valid time
    QDateTime creationTime;
    QDateTime lastWriteTime;
    quint64 compressedSize = 0;
    quint64 uncompressedSize = 0;
    quint64 dataOffset = 0;       // where the entry's stored data begins in the archive
};

struct ZipHandle;

extern std::atomic<quint32> zipLastResult;

// source: kind 1 (intptr_t) file descriptor cast to a pointer, kind 2 a
// const QString* path, kind 3 the block's address; length is used by kind 3.
// password: traditional zip encryption, may be null. An encrypted entry
// gives ZipPassword without a password, with a wrong one, or where the
// minizip build cannot decipher (Debian's cannot).
ZipHandle* zipOpenArchive(const void* source, qint64 length, int kind, const char* password);
// The archive begins at the descriptor's current position; it must be
// seekable. The layer never closes it and never moves its position.
ZipHandle* zipOpenArchiveFromHandle(int fd, const char* password);
// Windows-form paths ("\", drive letters) are mapped to native ones.
ZipHandle* zipOpenArchiveFromFile(const QString& path, const char* password);
// The block must stay valid until the handle is closed.
ZipHandle* zipOpenArchiveFromMemory(const void* data, qint64 length, const char* password);

// Sets the folder below which relative extraction paths land (mapped like a
// path; created on the first extraction when missing). The target at open
// time is the current directory.
quint32 zipSetTargetDir(ZipHandle* handle, const QString& folder);
// index -1: info->index := number of entries, the rest cleared.
quint32 zipItemInfo(ZipHandle* handle, int index, ZipEntryInfo* info);
// By the entry's stored (unsanitised) name; index and info may be null.
quint32 zipFindItem(ZipHandle* handle, const QString& name, bool ignoreCase, int* index, ZipEntryInfo* info);

// target: kind 1 (intptr_t) descriptor cast to a pointer, kind 2 a const
// QString* path, kind 3 a buffer of `length` bytes.
quint32 zipExtractItem(ZipHandle* handle, int index, const void* target, qint64 length, int kind);
// Writes at the descriptor's position; the descriptor stays open.
quint32 zipExtractItemToHandle(ZipHandle* handle, int index, int fd);
// A relative path lands below the target folder (directory entries create
// the folder chain); an absolute one is taken as the caller gives it.
quint32 zipExtractItemToFile(ZipHandle* handle, int index, const QString& path);
// Reads the entry piece by piece: ZipMoreData while more follows, ZipOk
// with the last piece (then the CRC-32 and size have been checked).
quint32 zipExtractItemToMemory(ZipHandle* handle, int index, void* buffer, qint64 capacity,
                               qint64* bytesRead = nullptr);
// Closes everything and frees the handle.
quint32 zipCloseArchive(ZipHandle* handle);

// Copies the code's message (code 1: the last result) into buffer, cut to
// capacity - 1 characters and ended with a zero; returns its full length.
int zipResultMessage(quint32 code, QChar* buffer, int capacity);
QString zipResultText(quint32 code);

#endif
