#ifndef BUILTINS_H
#define BUILTINS_H

// TavroDiag's built-in values, kept together. The demo and the tests
// override the sites through settings.dat and /cfg/config.ini.
namespace Builtins {

// Sites of the account record, used when settings.dat holds an empty text.
constexpr const char* DefaultProductSite = "http://product.tavrodiag.example/platform";
constexpr const char* DefaultUserCenterSite = "http://usercenter.tavrodiag.example";
constexpr const char* DefaultDownloadSite = "download.tavrodiag.example/platform";

// The old web service's host ("host" or "host:port"), used when
// "/website/services" of the program's configuration is empty.
constexpr const char* DefaultOldWebHost = "ncp.tavrodiag.example";

} // namespace Builtins

#endif
