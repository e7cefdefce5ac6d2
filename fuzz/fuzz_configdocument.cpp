// The library's configuration document from disk: any file loads, a broken
// one falls back to the embedded document, and the widgets always get a
// look (the configuration counts as loaded and its lists are usable).
#include "fuzzsupport.h"
#include "qrxconfig.h"
#include "qrxglobalconfig.h"

#include <QColor>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::app();
    static QTemporaryDir dir;
    FUZZ_CHECK(Fuzz::writeFile(dir.filePath(QStringLiteral("rxsetting.xml")), Fuzz::bytes(data, size)));
    SetGlobalConfigPath(dir.path() + QLatin1Char('/'));
    QRXConfig* config = QRXConfig::Instance();
    config->LoadConfigFile();
    FUZZ_CHECK(config->IsLoaded());
    (void)config->GetStyleSheet();
    for (const LanguageStruct& l : config->GetLanguageList())
        (void)l;
    (void)config->GetMiscConfig(QStringLiteral("version"));
    QColor colour;
    QRXConfig::ParseColor(QString::fromUtf8(Fuzz::bytes(data, size).left(64)), colour);
    return 0;
}
