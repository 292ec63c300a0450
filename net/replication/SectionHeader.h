// A section header reserved ahead of its section and filled in once the section's items are
// written, as the message, chat and action managers do.
#pragma once

#include "net/BitStream.h"

namespace vesk::tyr3::net
{
// Reserves `bits` at the write position in a marked write; false (stream unchanged) when
// they do not fit. `header` receives the reserved place.
inline bool reserveSectionHeader(BitStream& stream, u32 bits, BitStreamPosition& header)
{
    stream.getPosition(header);
    stream.beginMarkedWrite();
    stream.skipBits(bits);
    if (stream.hasFailed())
    {
        stream.cancelMarkedWrite();
        return false;
    }
    stream.endMarkedWrite();
    return true;
}

// Takes the section out again: the stream as it was when it held `beforeBytes`.
inline void dropSection(BitStream& stream, const BitStreamPosition& header, u32 beforeBytes)
{
    stream.getAndClearError();
    stream.setPosition(header);
    stream.setSize(beforeBytes);
}

// Writes a value at a reserved place and returns to the end of the section.
inline void fillSectionHeader(BitStream& stream, const BitStreamPosition& header, const u32* values,
                              const u32* widths, u32 count)
{
    stream.setWritePosition(header);
    for (u32 i = 0; i < count; ++i)
        stream.writeUInt(values[i], widths[i]);
    stream.resetWritePosition();
}
} // namespace vesk::tyr3::net
