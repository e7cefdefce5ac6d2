#ifndef CPACKAGEKEY_H
#define CPACKAGEKEY_H

#include <QByteArray>
#include <QString>

// The key of enciphered packages. It is not built in: it is a setting of the
// program's configuration file (programConfigFile()), "/download/packageKey",
// written as hexadecimal text. The download service
// holds the same key.
class CPackageKey
{
public:
    static const char* const SettingKey; // "/download/packageKey"

    // The program's configuration file, the one the language choice is read
    // from, unless a test has set another.
    static QString configFilePath();
    // Test seam: reads the key from another file; an empty path restores.
    static void setConfigFilePath(const QString& path);

    // Reads and decodes the key. False with a message naming the file and the
    // setting when it is missing, empty or not hexadecimal.
    static bool load(QByteArray* key, QString* error);

    // Decodes hexadecimal text (upper or lower case, surrounding blanks
    // ignored) of an even, non-zero number of digits.
    static bool fromHex(const QString& text, QByteArray* key, QString* error);
};

#endif
