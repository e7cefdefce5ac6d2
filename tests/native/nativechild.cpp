// Test child of the process launcher: writes a lot to standard output and
// error, reads standard input to its end, then records its arguments (one
// per line) in the file named by the first one. A child that got pipes
// nobody reads would stop in the first write and never record anything.
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string block(64 * 1024, 'o');
    for (int i = 0; i < 16; ++i) {
        std::fwrite(block.data(), 1, block.size(), stdout);
        std::fwrite(block.data(), 1, block.size(), stderr);
    }
    std::fflush(stdout);
    char buf[4096];
    while (std::fread(buf, 1, sizeof(buf), stdin) > 0) {
    }
    const std::string done = std::string(argv[1]) + ".part";
    FILE* f = std::fopen(done.c_str(), "w");
    if (!f)
        return 3;
    for (int i = 2; i < argc; ++i)
        std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
    return std::rename(done.c_str(), argv[1]) == 0 ? 0 : 4;
}
