// The package cipher on downloaded files: the trailer check agrees with the
// bytes, a package without the trailer stays as it is, and a deciphered one
// is exactly the RC4 of its body without the trailer.
#include "cpackagecipher.h"
#include "crc4.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::app();
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("package.zip"));
    const QByteArray content = Fuzz::bytes(data, size);
    FUZZ_CHECK(Fuzz::writeFile(path, content));

    const bool trailer = content.size() >= 6 && content.endsWith("JOXENC");
    FUZZ_CHECK(CPackageCipher::hasTrailer(path) == trailer);

    const QByteArray key = QByteArrayLiteral("\x13\x57\x9b\xdf\x24\x68");
    QString error;
    const CPackageCipher::Outcome outcome = CPackageCipher::decryptPackage(path, key, &error);
    const QByteArray after = Fuzz::readFile(path);
    if (!trailer) {
        FUZZ_CHECK(outcome == CPackageCipher::NotEnciphered);
        FUZZ_CHECK(after == content);
    } else if (outcome == CPackageCipher::Deciphered) {
        QByteArray expected = content.left(content.size() - 6);
        CRC4 rc4;
        FUZZ_CHECK(rc4.setKey(key));
        rc4.process(expected.data(), expected.size());
        FUZZ_CHECK(after == expected);
    } else {
        FUZZ_CHECK(outcome == CPackageCipher::Failed);
        FUZZ_CHECK(after == content);
    }
    return 0;
}
