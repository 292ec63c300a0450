// Replication of the spawn groups: the server snapshots every group once per pass and sends
// the groups that changed; a client reads them into its history and its groups.
#include "foundation/Log.h"
#include "game/KVSpawnPointManager.h"
#include "world/NullTerrain.h"

#include <bit>
#include <cmath>

namespace kv::game
{
using vesk::tyr3::u8;
using vesk::tyr3::net::BitStream;

namespace
{
// The count itself can be anything from 0 through the maximum, which is one more value than there
// are groups.
const u32 CountBits = BitStream::bitsNeeded(KVSpawnPointManager::MaxReplicatedGroups + 1);
constexpr u32 TeamBits = 4;
// Size of one group on the wire, 4 + 1 + 8 + 8 = 21 bits. writeState reserves room with it, so it
// has to change together with the writes there and the reads in readState.
constexpr u32 GroupBits = TeamBits + 1 + 8 + 8;

// 255 beyond the extent (or without a usable extent), 0 below 0, else c / E * 255.
u8 scaleCoordinate(float c, float extent)
{
    // The negated comparisons also catch NaN, so the cast below sees values from 0 to 255 and
    // nothing else. With an extent of 2048, 512 gives 63.75 and is stored as 63.
    if (!(extent > 0.0f) || c > extent) return 255;
    if (!(c >= 0.0f)) return 0;
    return u8(c / extent * 255.0f);
}

// The fraction cut off by scaleCoordinate is lost: 63 with an extent of 2048 comes back as about
// 506, not 512.
float rebuildCoordinate(u8 v, float extent)
{
    return float(v) * (1.0f / 255.0f) * extent;
}
} // namespace

u32 KVSpawnPointManager::replicatedGroupCount()
{
    if (groups.size() <= MaxReplicatedGroups) return u32(groups.size());
    if (!tooManyGroupsLogged)
    {
        KV_LOG_ERROR << "More than " << MaxReplicatedGroups << " spawn groups: only the first "
                     << MaxReplicatedGroups << " reach the clients";
        tooManyGroupsLogged = true;
    }
    return MaxReplicatedGroups;
}

bool KVSpawnPointManager::initNetworkable()
{
    return history.allocate();
}

void KVSpawnPointManager::updateStateMask(u32& mask)
{
    if (!history.isAllocated()) return;
    // The history moves on before the two rows are taken, so that the last snapshot becomes the
    // one to compare with.
    history.advance();
    SnapshotRow& now = history.current();
    const SnapshotRow& before = history.previous();
    vesk::tyr3::geom::ITerrain& terrain = vesk::tyr3::geom::currentTerrainInterface();
    const float extentX = terrain.getWorldSizeX();
    const float extentZ = terrain.getWorldSizeZ();
    const u32 count = replicatedGroupCount();
    u32 i = 0;
    for (auto it = groups.begin(); i < count; ++it, ++i)
    {
        SpawnGroup& g = *it->second;
        const Vec3& at = g.getPosition();
        now[i] = {g.team, u8(g.isAvailable(false)), scaleCoordinate(at.x, extentX),
                  scaleCoordinate(at.z, extentZ)};
        // A bit stands for the group's place in the iteration, not its number. The scaled values
        // are compared, so a move too small to change the stored byte sends nothing.
        if (now[i] != before[i]) mask |= 1u << i;
    }
}

bool KVSpawnPointManager::writeState(BitStream& stream, u32 mask)
{
    if (!history.isAllocated()) return false;
    const u32 count = replicatedGroupCount();
    // Bits beyond the last group are dropped; three groups leave the mask 7. Shifting by 32 would
    // be undefined, hence the test.
    if (count < 32) mask &= (1u << count) - 1;
    // Checked before the first write, so a lack of room leaves the stream untouched.
    if (replicationRoom(stream) < CountBits + count + GroupBits * u32(std::popcount(mask))) return false;
    // The values come from the snapshot, so updateStateMask has to run first.
    const SnapshotRow& row = history.current();
    stream.writeUInt(count, CountBits);
    if (count != 0) stream.writeUInt(mask, count);
    for (u32 i = 0; i < count; ++i)
    {
        if (!(mask & (1u << i))) continue;
        stream.writeUInt(u32(row[i].team) & 0xf, TeamBits);
        stream.writeBool(row[i].available != 0);
        stream.writeUInt(row[i].x, 8);
        stream.writeUInt(row[i].z, 8);
    }
    if (stream.hasFailed())
    {
        stream.getAndClearError();
        return false;
    }
    return true;
}

void KVSpawnPointManager::readState(BitStream& stream, bool reset)
{
    if (!history.isAllocated()) return;
    history.advanceForRead(reset);
    SnapshotRow& row = history.current();
    const u32 serverCount = stream.readUInt(CountBits);
    const u32 count = replicatedGroupCount();
    if (stream.hasFailed() || serverCount > MaxReplicatedGroups)
    {
        KV_LOG_ERROR << "read error";
        stream.getAndClearError();
        return;
    }
    // The mask is as wide as the count and its bits go by position, so differing counts would put
    // values into the wrong groups.
    if (serverCount != count)
    {
        KV_LOG_ERROR << "The server has " << serverCount << " spawn groups, this level " << count
                     << ": spawn group update ignored";
        return;
    }
    const u32 mask = count != 0 ? stream.readUInt(count) : 0;
    // Reading goes into a copy, so a failure halfway leaves both the row and the groups as they
    // were.
    SnapshotRow received = row;
    for (u32 i = 0; i < count; ++i)
    {
        if (!(mask & (1u << i))) continue;
        received[i].team = i32(stream.readUInt(TeamBits));
        received[i].available = u8(stream.readBool());
        received[i].x = u8(stream.readUInt(8));
        received[i].z = u8(stream.readUInt(8));
    }
    if (stream.hasFailed())
    {
        KV_LOG_ERROR << "read error";
        stream.getAndClearError();
        return;
    }
    row = received;
    if (mask == 0) return;
    vesk::tyr3::geom::ITerrain& terrain = vesk::tyr3::geom::currentTerrainInterface();
    const float extentX = terrain.getWorldSizeX();
    const float extentZ = terrain.getWorldSizeZ();
    u32 i = 0;
    for (auto it = groups.begin(); i < count; ++it, ++i)
    {
        if (!(mask & (1u << i))) continue;
        SpawnGroup& g = *it->second;
        g.setTeam(row[i].team);
        g.active = row[i].available != 0;
        g.position = Vec3(rebuildCoordinate(row[i].x, extentX), 0.0f, rebuildCoordinate(row[i].z, extentZ));
    }
}
} // namespace kv::game
