// The ghost section of a replication packet: its field widths and the reader that takes a
// received section apart. The reader checks the framing (entry kinds, sizes, the end of the
// data) and hands each state payload to a sink, which applies it; a sink that knows nothing
// of an id lets the reader skip the payload by its size.
//
//   struct Apply : IGhostSectionSink { ... };
//   Apply sink;
//   u32 timeStamp = 0;
//   if (!readGhostSection(*stream, sink, timeStamp)) errorState = 2;
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::net
{
class BitStream;

namespace GhostWire
{
constexpr u32 TimeStampBits = 32;
constexpr u32 EntryCountBits = 8;
constexpr u32 HeaderBits = TimeStampBits + EntryCountBits + 1;
constexpr u32 MaxEntries = (1u << EntryCountBits) - 1;
constexpr u32 KindBits = 2;
constexpr u32 NetworkIdBits = 16;
constexpr u32 UpdateSizeBits = 11;
constexpr u32 MaxUpdateBits = (1u << UpdateSizeBits) - 1;
constexpr u32 ControlSizeBits = 12;
constexpr u32 MaxControlBits = (1u << ControlSizeBits) - 1;
constexpr u32 ActionSequenceBits = 32;
constexpr u32 SlotBits = 3;
constexpr u32 BaselineSlots = 8;

// Entry kinds; the same values are a ghost's states (1 live, 3 being removed).
constexpr u32 KindNone = 0;
constexpr u32 KindUpdate = 1;
constexpr u32 KindInvalid = 2;
constexpr u32 KindRemoval = 3;
} // namespace GhostWire

// The fields of a control-object block before its state.
struct ControlObjectHeader
{
    i32 actionSequence = 0;
    Vec3 position;
    u16 networkId = 0;
};

class IGhostSectionSink
{
public:
    enum class ControlResult
    {
        Read,    // the state was read
        Unknown, // the object is not known here: the rest of the block is skipped by its size
        Failed,  // the block is broken
    };

    virtual ~IGhostSectionSink() = default;
    // Whether an update for the id can be applied; when not, its payload is skipped.
    virtual bool knowsGhost(u16 networkId) = 0;
    // Reads the state of an update; false fails the section.
    virtual bool readUpdate(BitStream& stream, u16 networkId, bool firstUpdate, u32 timeStamp) = 0;
    virtual void removeGhost(u16 networkId) = 0;
    // Reads the rest of a control-object block from isDelta on (the stream's relative base is
    // already the header's position).
    virtual ControlResult readControlObject(BitStream& stream, const ControlObjectHeader& header,
                                            u32 timeStamp) = 0;
};

// Reads one ghost section; false (logged) on a malformed section. timeStamp takes the
// section's time stamp once the header was read.
bool readGhostSection(BitStream& stream, IGhostSectionSink& sink, u32& timeStamp);
} // namespace vesk::tyr3::net
