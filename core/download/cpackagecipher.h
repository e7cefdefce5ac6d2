#ifndef CPACKAGECIPHER_H
#define CPACKAGECIPHER_H

#include <QByteArray>
#include <QString>

class QCryptographicHash;
class QFile;
class QFileDevice;

// Deciphers downloaded packages. An enciphered package is the RC4 cipher text
// of a zip archive followed by the 6 bytes "JOXENC"; anything else is left as
// it is. The plain archive is streamed into a new file in the same folder,
// which replaces the package only once it is complete: a failure leaves the
// package untouched.
class CPackageCipher
{
public:
    enum Outcome {
        NotEnciphered, // no trailer (or shorter than one): file unchanged
        Deciphered,    // replaced by its plain form, trailer removed
        Failed         // file unchanged; *error says why
    };

    static const char Trailer[];        // "JOXENC"
    static const int TrailerSize = 6;
    // Bytes per step: large enough to keep system calls rare, small enough
    // to stay in the CPU cache between reading, deciphering and writing.
    static const qint64 BufferSize;     // 256 KiB

    // With the key of the program's configuration (CPackageKey).
    static Outcome decryptPackage(const QString& path, QString* error = nullptr);
    // With a key given by the caller (must not be empty).
    static Outcome decryptPackage(const QString& path, const QByteArray& key, QString* error);

    // Streams the plain archive of the enciphered package open in in (its
    // trailer checked) into out, adding it to plain when given; false with
    // *error saying why. For those who put the result in place themselves.
    static bool decipherInto(QFile& in, const QByteArray& key, QFileDevice& out, QCryptographicHash* plain,
                             QString* error);

    // Whether the package open in in ends with the trailer (*enciphered);
    // false when it cannot be read.
    static bool readTrailer(QFile& in, bool* enciphered);

    // True when the file exists, holds at least 6 bytes and ends with the trailer.
    static bool hasTrailer(const QString& path);
};

#endif
