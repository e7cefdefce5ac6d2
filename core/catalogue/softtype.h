#ifndef SOFTTYPE_H
#define SOFTTYPE_H

// The type of a software entry, as the records (SoftItem, WebSoft,
// ProfileSoft, SetupSoft, WaitSetupSoft) and the XML lists store it.
namespace SoftType {
enum : int {
    Diagnostic = 1,  // software of one kind of vehicle, in the device's folders
    Public = 2,      // software of the whole device, the mobile application too
    CommandLine = 3, // a package that the installation runs as a program
};
} // namespace SoftType

#endif
