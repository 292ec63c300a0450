#include "platform/win32/SecureRandom.h"

#include <cerrno>
#include <sys/random.h>

namespace platform::win32
{
bool fillSecureRandom(void* buffer, std::size_t length)
{
    auto* out = static_cast<unsigned char*>(buffer);
    while (length > 0)
    {
        const ssize_t got = getrandom(out, length, 0);
        if (got < 0)
        {
            if (errno == EINTR) continue;
            return false;
        }
        out += got;
        length -= std::size_t(got);
    }
    return true;
}
} // namespace platform::win32
