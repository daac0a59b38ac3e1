/*
 * A thin wrapper that sets or clears an open-file-description lock without waiting.
 */
#include "engine/file/RangeLock.h"

#include <fcntl.h>

#include <cerrno>

bool SetRangeLock(int fd, short type, int64_t offset, int64_t length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    fl.l_pid = 0;
    // An interrupting signal retries; any other error, a conflict included, returns false.
    while (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}
