#ifndef WINPATH_H
#define WINPATH_H

#include "rxcommonexport.h"

#include <QString>

// Maps the Windows paths the program builds ("\" separators, drive letters,
// fixed roots such as "C:\Orbel") to native paths. Every path that came out
// of path joining goes through toNative() before a file is opened.
//
// Fixed roots, matched without regard to case at a path-component boundary:
//   C:\Orbel        -> the install root
//   D:\Orbel        -> <install root>/D
//   C:\Version.txt  -> <install root>/Version.txt
// Any other "X:\rest" -> <install root>/drives/X/rest.
// $ORBEL_PATHMAP ("C:\Orbel=/some/dir;D:\Orbel=/other") adds or replaces
// roots; setMapping() does the same for tests.
namespace WinPath {

RXCOMMON_EXPORT QString toNative(const QString& path);

// Test seams.
RXCOMMON_TEST_SEAM void setMapping(const QString& windowsPrefix, const QString& nativeFolder);
RXCOMMON_TEST_SEAM void clearMappings();

} // namespace WinPath

#endif
