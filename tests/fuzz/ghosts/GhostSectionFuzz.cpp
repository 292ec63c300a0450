// Fuzz target of the ghost section reader. The input is one received section; the sink
// stands in for the registry: ids divisible by 3 are unknown (skipped by size), the others
// read id % 40 bits of state (so sizes on the wire may disagree), control objects with ids
// divisible by 5 are unknown (skipped by the block's size). The reader must never read
// outside the data, whatever the section says.
// When KV_FUZZ_SEED_DIR is set, a few well-formed sections are written there first, to start
// a corpus anew.
#include "FuzzQuietLog.h"
#include "net/BitStream.h"
#include "net/replication/GhostSection.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vesk::tyr3::net
{
bool relativeCompressionEnabled = true;
} // namespace vesk::tyr3::net

using namespace vesk::tyr3;
using namespace vesk::tyr3::net;

namespace
{
class FuzzSink final : public IGhostSectionSink
{
public:
    bool knowsGhost(u16 id) override { return id % 3 != 0; }
    bool readUpdate(BitStream& stream, u16 id, bool, u32) override
    {
        stream.readUInt(id % 40 > 32 ? 32 : id % 40);
        return !stream.hasFailed();
    }
    void removeGhost(u16) override {}
    ControlResult readControlObject(BitStream& stream, const ControlObjectHeader& header, u32) override
    {
        if (header.networkId % 5 == 0) return ControlResult::Unknown;
        stream.readBool();
        stream.readUInt(3);
        stream.readUInt(16);
        return stream.hasFailed() ? ControlResult::Failed : ControlResult::Read;
    }
};

void writeSeed(const std::string& dir, const std::string& name, const BitStream& s)
{
    std::ofstream(std::filesystem::path(dir) / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(s.getBuffer()), std::streamsize(s.getByteSize()));
}

void writeSeeds(const std::string& dir)
{
    std::filesystem::create_directories(dir);
    BitStream s(1024);
    // Two updates (one unknown id) and a removal.
    s.writeUInt(1000, 32);
    s.writeUInt(3, 8);
    s.writeBool(false);
    s.writeUInt(1, 2), s.writeUInt(20, 16), s.writeBool(false), s.writeUInt(20, 11), s.writeUInt(0xABCDE, 20);
    s.writeUInt(1, 2), s.writeUInt(9, 16), s.writeBool(false), s.writeUInt(12, 11), s.writeUInt(0xFFF, 12);
    s.writeUInt(3, 2), s.writeUInt(20, 16);
    writeSeed(dir, "updates.bin", s);
    // A control-object block, then one update.
    s.clear();
    s.writeUInt(2000, 32);
    s.writeUInt(1, 8);
    s.writeBool(true);
    s.writeUInt(32 + 98 + 16 + 4 + 16, 12);
    s.writeSigned(7, 32);
    s.writeUInt(0, 2);
    s.writeVec3(Vec3(1.0f, 2.0f, 3.0f));
    s.writeUInt(7, 16);
    s.writeBool(false), s.writeUInt(1, 3), s.writeUInt(0x55, 16);
    s.writeUInt(1, 2), s.writeUInt(10, 16), s.writeBool(false), s.writeUInt(10, 11), s.writeUInt(0x3FF, 10);
    writeSeed(dir, "control.bin", s);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::silenceLog();
    if (const char* dir = std::getenv("KV_FUZZ_SEED_DIR")) writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    if (size > 1024) return 0;
    BitStream stream(1024);
    stream.load(data, u32(size));
    FuzzSink sink;
    u32 stamp = 0;
    readGhostSection(stream, sink, stamp);
    if (stream.getReadPosition() > stream.getEndOfData()) __builtin_trap();
    return 0;
}
