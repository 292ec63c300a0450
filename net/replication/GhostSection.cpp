/*
 * Takes a received section apart in wire order: a 41-bit header, an optional control-object block,
 * then up to 255 ghost entries. The framing is checked here, while the sink reads and applies the
 * object states from the same stream. Reader and sink share one read position, so each payload
 * size is needed to find where the next item begins. The first failure ends the section, and
 * nothing is rolled back: what the sink applied before it stays applied.
 */
#include "net/replication/GhostSection.h"

#include "foundation/Log.h"
#include "net/BitStream.h"

namespace vesk::tyr3::net
{
namespace
{
// Skips bits of the data; false (stream left alone) when fewer are left.
bool skipWithin(BitStream& stream, u32 bits)
{
    if (stream.getEndOfData() - stream.getReadPosition() < bits) return false;
    stream.skipBits(bits);
    return true;
}

bool readEntry(BitStream& stream, IGhostSectionSink& sink, u32 timeStamp)
{
    const u32 kind = stream.readUInt(GhostWire::KindBits);
    const u16 networkId = u16(stream.readUInt(GhostWire::NetworkIdBits));
    if (stream.hasFailed()) return false;
    switch (kind)
    {
    case GhostWire::KindUpdate:
    {
        bool firstUpdate = stream.readBool();
        const u32 size = stream.readUInt(GhostWire::UpdateSizeBits);
        if (stream.hasFailed()) return false;
        // The payload's layout is known only to the sink, so an unknown id is passed over by its
        // announced size and the next entry can still be read.
        if (!sink.knowsGhost(networkId))
        {
            if (!skipWithin(stream, size))
            {
                KV_LOG_ERROR << "Ghost update of unknown id " << networkId << " runs past the packet";
                return false;
            }
            return true;
        }
        if (size > stream.getEndOfData() - stream.getReadPosition())
        {
            KV_LOG_ERROR << "Ghost update of id " << networkId << " runs past the packet";
            return false;
        }
        const u32 start = stream.getReadPosition();
        if (!sink.readUpdate(stream, networkId, firstUpdate, timeStamp)) return false;
        const u32 consumed = stream.getReadPosition() - start;
        // The next entry starts right behind this payload. If the sink read 118 bits of an
        // announced 120, the two left over would be taken for the next kind, so any difference
        // fails the section.
        if (stream.hasFailed() || consumed != size)
        {
            KV_LOG_ERROR << "Ghost update of id " << networkId << " read " << consumed << " bits of " << size;
            return false;
        }
        return true;
    }
    case GhostWire::KindRemoval:
        sink.removeGhost(networkId);
        return true;
    case GhostWire::KindInvalid:
        KV_LOG_ERROR << "Invalid ghost entry kind for id " << networkId;
        return false;
    // Two bits leave only KindNone for this case: it has no payload, and the 18 bits of kind and
    // id are all it takes.
    default:
        return true;
    }
}

bool readControlBlock(BitStream& stream, IGhostSectionSink& sink, u32 timeStamp)
{
    const u32 size = stream.readUInt(GhostWire::ControlSizeBits);
    if (stream.hasFailed()) return false;
    // The block's size counts from here, so it covers the header fields below as well as the
    // state.
    const u32 start = stream.getReadPosition();
    if (size > stream.getEndOfData() - start)
    {
        KV_LOG_ERROR << "Control object block runs past the packet";
        return false;
    }
    ControlObjectHeader header;
    header.actionSequence = stream.readSigned(GhostWire::ActionSequenceBits);
    header.position = stream.readRelativePosition(Vec3(), 1.0f);
    stream.setRelativeBase(header.position);
    header.networkId = u16(stream.readUInt(GhostWire::NetworkIdBits));
    if (stream.hasFailed()) return false;
    switch (sink.readControlObject(stream, header, timeStamp))
    {
    case IGhostSectionSink::ControlResult::Failed:
        return false;
    case IGhostSectionSink::ControlResult::Unknown:
    {
        // The sink may have read part of the state before giving up. With start at bit 53 and a
        // size of 300, reading resumes at bit 353; a sink already beyond that has overrun the
        // block.
        BitStreamPosition end{start + size, BitStream::ReadMode};
        if (stream.getReadPosition() > end.bitPosition || !stream.setPosition(end)) return false;
        return true;
    }
    case IGhostSectionSink::ControlResult::Read:
        break;
    }
    if (stream.hasFailed()) return false;
    const u32 consumed = stream.getReadPosition() - start;
    if (consumed != size) KV_LOG_ERROR << "Size differs bits read " << consumed << " indicated size " << size;
    return true;
}
} // namespace

bool readGhostSection(BitStream& stream, IGhostSectionSink& sink, u32& timeStamp)
{
    const u32 stamp = stream.readUInt(GhostWire::TimeStampBits);
    const u32 entryCount = stream.readUInt(GhostWire::EntryCountBits);
    const bool hasControlObject = stream.readBool();
    if (stream.hasFailed())
    {
        stream.getAndClearError();
        KV_LOG_ERROR << "Ghost section header runs past the packet";
        return false;
    }
    timeStamp = stamp;
    stream.clearRelativeBase();
    bool ok = !hasControlObject || readControlBlock(stream, sink, stamp);
    if (!ok) KV_LOG_ERROR << "Broken control object block";
    for (u32 i = 0; ok && i < entryCount; ++i)
    {
        ok = readEntry(stream, sink, stamp);
        if (!ok) KV_LOG_ERROR << "Broken ghost entry " << i << " of " << entryCount;
    }
    // The caller learns of a failure from the result alone; the stream is handed back without an
    // error or this section's relative base.
    stream.getAndClearError();
    stream.clearRelativeBase();
    return ok;
}
} // namespace vesk::tyr3::net
