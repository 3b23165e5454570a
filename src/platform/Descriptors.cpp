/*
 * Sets FD_CLOEXEC on a descriptor while keeping its other descriptor flags.
 */
#include "platform/Descriptors.h"

#include <fcntl.h>

namespace scada {

bool SetCloseOnExec(int fd)
{
    if (fd < 0)
        return false;
    const int flags = ::fcntl(fd, F_GETFD);
    return flags >= 0 && ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0;
}

} // namespace scada
