/*
 * Passes the request to the platform's secure random source, after stopping negative counts that
 * size_t would turn huge.
 */
#include "net/RandomBytes.h"

#include "platform/win32/SecureRandom.h"

namespace vesk::tyr3::net
{
bool randomBytes(u8* output, int count)
{
    if (count < 1) return true;
    return platform::win32::fillSecureRandom(output, size_t(count));
}
} // namespace vesk::tyr3::net
