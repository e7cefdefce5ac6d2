#ifndef FDTRANSFER_H
#define FDTRANSFER_H

// Whole reads and writes on a pipe or socket: short transfers and signals
// go round again; false at the end of the stream or on an error.

#include <QtGlobal>

#include <cerrno>
#include <unistd.h>

namespace FdTransfer {

template <typename Byte, typename Op>
bool whole(int fd, Byte *data, qint64 size, Op op)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = op(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

inline bool writeAll(int fd, const char *data, qint64 size)
{
    return whole(fd, data, size, ::write);
}

inline bool readAll(int fd, char *data, qint64 size)
{
    return whole(fd, data, size, ::read);
}

} // namespace FdTransfer

#endif
