// Site texts from settings.dat: the account record's sites, the library's
// host and port split, and the download site. Ports stay in range, hosts
// hold no separator, and a stored port is the one used.
#include "cusersettings.h"
#include "fuzzsupport.h"
#include "qrxsettings.h"
#include "qthreaddownload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));

    QString site;
    int port = -1;
    CUserSettings::splitSite(text, QStringLiteral("http://default.example"), &site, &port);
    if (text.isEmpty()) {
        FUZZ_CHECK(site == QLatin1String("http://default.example") && port == 80);
    } else if (port != 80 || site != text) {
        const int colon = text.lastIndexOf(QLatin1Char(':'));
        FUZZ_CHECK(colon >= 0);
        FUZZ_CHECK(site == text.left(colon));
        bool ok = false;
        FUZZ_CHECK(text.mid(colon + 1).toInt(&ok, 10) == port && ok);
    }

    QString host;
    int libPort = -1;
    FUZZ_CHECK(QRXSettings::SeparateWebSite(text, host, libPort));
    if (text.contains(QLatin1Char(':'))) {
        FUZZ_CHECK(!host.contains(QLatin1Char('/')) && !host.contains(QLatin1Char(':')));
        FUZZ_CHECK(libPort >= 0);
    }

    QString dlHost, prefix;
    int dlPort = -1;
    if (QThreadDownload::parseDownloadSite(text, &dlHost, &dlPort, &prefix)) {
        FUZZ_CHECK(!dlHost.isEmpty());
        FUZZ_CHECK(!dlHost.contains(QLatin1Char('/')));
        FUZZ_CHECK(dlPort > 0 && dlPort <= 65535);
        FUZZ_CHECK(prefix.isEmpty() || (prefix.startsWith(QLatin1Char('/')) && !prefix.endsWith(QLatin1Char('/'))));
    }
    return 0;
}
