// Random bytes for challenges, nonces, session keys and padding: uniform over 0..255, from
// the operating system.
//
//   u8 nonce[4];
//   if (!randomBytes(nonce, 4)) return false;
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::net
{
// True with count bytes written (a count below 1 writes nothing); false when the system has
// no random bytes to give.
bool randomBytes(u8* output, int count);
} // namespace vesk::tyr3::net
