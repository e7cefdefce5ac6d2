// A second program for the installation tests: installs an archive onto a
// drive and stands still at its first entry, saying "unpacking", until its
// standard input ends (the tests kill it there).
#include "cpackageinstaller.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: installholder <archive> <drive>\n");
        return 2;
    }
    CPackageInstaller installer;
    installer.setPackageDeciphered(true);
    bool held = false;
    const bool ok = installer.installOntoDrive(QFile::decodeName(argv[1]), QFile::decodeName(argv[2]), [&](int, int) {
        if (held)
            return;
        held = true;
        std::fputs("unpacking\n", stdout);
        std::fflush(stdout);
        char c;
        while (::read(0, &c, 1) > 0) {
        }
    });
    return ok ? 0 : 1;
}
