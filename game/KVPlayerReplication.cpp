// The player's replicated state: the server takes a snapshot of the live fields once per
// replication pass and sends the fields that changed; a client reads them into its own
// history and applies them. Every field is clamped into its wire range when the snapshot
// is taken, so the writer never drops a field whose mask bit it has sent; the reader drops
// values outside a field's range.
#include "foundation/Log.h"
#include "game/KVPlayer.h"
#include "world/ICamera.h"

#include <algorithm>
#include <cmath>

namespace kv::game
{
using vesk::tyr3::u16;
using vesk::tyr3::u8;
using vesk::tyr3::net::BitStream;
using Snapshot = KVPlayer::StateSnapshot;

namespace
{
// The kind decides a field's form on the wire. fieldBits, writeState and readState each branch on
// it, so a new kind must be handled in all three or the two ends lose bit alignment.
enum class Kind
{
    Ranged, // 0..max in bitsNeeded(max + 1) bits
    Flag,   // 1 bit
    Score,  // sign and 15 bits of magnitude
    Camera, // the mode (0..18), then the camera flag
};

// One row serves one mask bit. get widens the member to u32 and set casts back to the member's own
// type, so a single loop can handle members of different types.
struct Field
{
    u32 bit;
    Kind kind;
    u32 max;
    u32 (*get)(const Snapshot&);
    void (*set)(Snapshot&, u32);
};

// A negative score turns into a large u32 here, -5 into 4294967291. That is enough for the change
// test, which asks just whether two values differ; writeState takes the score from the member
// itself to keep its sign.
#define KV_PLAYER_FIELD(bit, kind, max, member)                                                              \
    Field                                                                                                    \
    {                                                                                                        \
        bit, kind, max, [](const Snapshot& s) { return u32(s.member); },                                     \
            [](Snapshot& s, u32 v) { s.member = decltype(s.member)(v); }                                     \
    }

constexpr i32 MaxScoreMagnitude = 32767;
constexpr u32 MaxCameraMode = 18;

// In the order they travel: the start countdown (0x800) after the ping (0x4000).
const Field fields[] = {
    KV_PLAYER_FIELD(0x2, Kind::Ranged, 127, spawnGroup),
    KV_PLAYER_FIELD(0x4, Kind::Flag, 1, hasFlag),
    KV_PLAYER_FIELD(0x8, Kind::Ranged, 255, deaths),
    KV_PLAYER_FIELD(0x10, Kind::Ranged, 255, kills),
    KV_PLAYER_FIELD(0x20, Kind::Ranged, 255, captures),
    KV_PLAYER_FIELD(0x40, Kind::Ranged, 255, defences),
    KV_PLAYER_FIELD(0x80, Kind::Ranged, 255, attacks),
    KV_PLAYER_FIELD(0x100, Kind::Ranged, 255, teamKills),
    KV_PLAYER_FIELD(0x200, Kind::Score, 0, score),
    KV_PLAYER_FIELD(0x400, Kind::Flag, 1, medicRequest),
    KV_PLAYER_FIELD(0x1000, Kind::Flag, 1, firing),
    KV_PLAYER_FIELD(0x2000, Kind::Flag, 1, altFiring),
    KV_PLAYER_FIELD(0x4000, Kind::Ranged, 1023, ping),
    KV_PLAYER_FIELD(0x800, Kind::Ranged, 127, startCountdown),
    KV_PLAYER_FIELD(0x10000, Kind::Camera, MaxCameraMode, cameraMode),
    KV_PLAYER_FIELD(0x20000, Kind::Ranged, 255, outsideTime),
    KV_PLAYER_FIELD(0x40000, Kind::Ranged, 255, firstPlaces),
    KV_PLAYER_FIELD(0x80000, Kind::Ranged, 255, secondPlaces),
    KV_PLAYER_FIELD(0x100000, Kind::Ranged, 255, thirdPlaces),
    KV_PLAYER_FIELD(0x200000, Kind::Ranged, 255, kit),
};
#undef KV_PLAYER_FIELD

// Must match what writeState puts out, since its room check adds these widths up. A camera mode
// has 19 values (0 to 18) and takes five bits, plus one for the flag: six in all.
u32 fieldBits(const Field& f)
{
    switch (f.kind)
    {
    case Kind::Flag:
        return 1;
    case Kind::Score:
        return 16;
    case Kind::Camera:
        return BitStream::bitsNeeded(f.max + 1) + 1;
    case Kind::Ranged:
        break;
    }
    return BitStream::bitsNeeded(f.max + 1);
}

// Compares in 64 bits before narrowing, so a large input can't wrap into the range: with max 255,
// 300 gives 255 and -4 gives 0.
i32 clampRange(vesk::tyr3::i64 v, i32 max)
{
    return v < 0 ? 0 : v > max ? max : i32(v);
}
} // namespace

// Gives the first updateStateMask a row to compare with: its advance turns the row filled here
// into the previous one.
bool KVPlayer::initNetworkable()
{
    if (!history.isAllocated()) return false;
    // The live fields go into the current row, which is not advanced.
    fillSnapshot(history.current());
    return true;
}

void KVPlayer::updateStateMask(u32& mask)
{
    if (!history.isAllocated()) return;
    // Must come before the two references are taken, so that s is the new row and before is the
    // one filled last. Bits are ORed into mask, so those already set by the caller stay.
    history.advance();
    Snapshot& s = history.current();
    const Snapshot& before = history.previous();
    fillSnapshot(s);
    for (const Field& f : fields)
        if (f.get(s) != f.get(before)) mask |= f.bit;
}

void KVPlayer::fillSnapshot(Snapshot& s)
{
    // The wipe to defaults would lose the row's stamp, so it is saved first and put back.
    const u32 stamp = s.stamp;
    s = Snapshot();
    s.stamp = stamp;
    s.deaths = clampRange(round.deaths, 255);
    s.kills = clampRange(round.kills, 255);
    s.captures = clampRange(round.captures, 255);
    s.defences = clampRange(round.defences, 255);
    s.attacks = clampRange(round.attacks, 255);
    s.teamKills = clampRange(round.teamKills, 255);
    s.score = std::clamp(round.score, -MaxScoreMagnitude, MaxScoreMagnitude);
    s.firstPlaces = clampRange(places[0], 255);
    s.secondPlaces = clampRange(places[1], 255);
    s.thirdPlaces = clampRange(places[2], 255);
    s.cameraMode = camera ? clampRange(camera->getViewMode(), MaxCameraMode) : 0;
    s.cameraFlag = camera && camera->getUseOutsideHudOffset();
    // Out of range gives 0 here, not the nearest end: -1 and 200 both become group 0, where
    // clampRange would turn 200 into 127.
    s.spawnGroup = spawnGroup >= 0 && spawnGroup <= 127 ? spawnGroup : 0;
    s.hasFlag = hasFlag;
    s.medicRequest = medicRequest;
    s.firing = firing;
    s.altFiring = altFiring;
    // The cut to 1e6 comes before the cast, because converting a float too large for i64 is
    // undefined. The fraction is dropped, so 12.9 is stored as 12 and the mask bit rises only when
    // the whole number changes.
    s.startCountdown =
        startCountdown > 0.0f ? u32(clampRange(vesk::tyr3::i64(std::min(startCountdown, 1e6f)), 127)) : 0;
    s.ping = u16(clampRange(ping, 1023));
    s.outsideTime = u8(clampRange(vesk::tyr3::i64(std::floor(std::clamp(outsideTime, 0.0f, 255.0f))), 255));
    s.kit = u8(clampRange(kit, 255));
}

bool KVPlayer::writeState(BitStream& stream, u32 mask)
{
    if (!history.isAllocated()) return false;
    mask &= (1u << StateMaskBits) - 1;
    // Counts the mask and the joined bit, then the chosen fields; kills and score, for example,
    // add 8 + 16 = 24 bits. Checking the total before the first write keeps an update that doesn't
    // fit from being cut off halfway.
    u32 needed = StateMaskBits + 1;
    for (const Field& f : fields)
        if (mask & f.bit) needed += fieldBits(f);
    if (replicationRoom(stream) < needed)
    {
        stream.getAndClearError();
        return false;
    }
    const Snapshot& s = history.current();
    stream.writeUInt(mask, StateMaskBits);
    for (const Field& f : fields)
    {
        if (!(mask & f.bit)) continue;
        switch (f.kind)
        {
        case Kind::Flag:
            stream.writeBool(f.get(s) != 0);
            break;
        case Kind::Score:
            stream.writeSigned(s.score, 16);
            break;
        case Kind::Camera:
            stream.writeRanged(f.get(s), 0, f.max);
            stream.writeBool(s.cameraFlag);
            break;
        case Kind::Ranged:
            stream.writeRanged(f.get(s), 0, f.max);
            break;
        }
    }
    // joined has no mask bit: its live value goes out with each update, even when mask is 0.
    stream.writeBool(joined);
    if (stream.hasFailed())
    {
        stream.getAndClearError();
        return false;
    }
    return true;
}

void KVPlayer::readState(BitStream& stream, u32 stamp, bool reset)
{
    if (!history.isAllocated()) return;
    history.advanceForRead(reset);
    Snapshot& s = history.current();
    s.stamp = stamp;
    const u32 mask = stream.readUInt(StateMaskBits);
    // Fields are read into a copy, so a failed read leaves the live fields alone and changes
    // nothing in the row but its stamp. Fields absent from the mask keep the row's values.
    Snapshot received = s;
    u32 applied = mask;
    for (const Field& f : fields)
    {
        if (!(mask & f.bit)) continue;
        const u32 width = f.kind == Kind::Camera ? BitStream::bitsNeeded(f.max + 1) : fieldBits(f);
        if (f.kind == Kind::Score)
        {
            received.score = stream.readSigned(16);
            continue;
        }
        const u32 value = stream.readUInt(width);
        // Read before the range test, so that a refused mode still uses up all its bits and the
        // next field starts in the right place. Five bits can carry 19 to 31, which the test
        // refuses.
        const bool flag = f.kind == Kind::Camera ? stream.readBool() : false;
        if (f.kind != Kind::Flag && value > f.max)
        {
            KV_LOG_ERROR << "Player state value " << value << " out of range (mask bit " << f.bit << ")";
            applied &= ~f.bit;
            continue;
        }
        f.set(received, value);
        if (f.kind == Kind::Camera) received.cameraFlag = flag;
    }
    const bool joinedBit = stream.readBool();
    if (stream.hasFailed())
    {
        // Fields read past the end are not the server's: nothing of the update applies.
        KV_LOG_ERROR << "read error";
        stream.getAndClearError();
        return;
    }
    s = received;
    joined = joinedBit;
    // Looks at applied, not mask, so a field refused above leaves its live value as it was.
    auto has = [&](u32 bit) { return (applied & bit) != 0; };
    if (has(0x2)) spawnGroup = s.spawnGroup;
    if (has(0x4)) hasFlag = s.hasFlag;
    if (has(0x8)) round.deaths = s.deaths;
    if (has(0x10)) round.kills = s.kills;
    if (has(0x20)) round.captures = s.captures;
    if (has(0x40)) round.defences = s.defences;
    if (has(0x80)) round.attacks = s.attacks;
    if (has(0x100)) round.teamKills = s.teamKills;
    if (has(0x200)) round.score = s.score;
    if (has(0x400)) markMedicRequest(s.medicRequest);
    if (has(0x800)) startCountdown = f32(s.startCountdown);
    if (has(0x1000)) firing = s.firing;
    if (has(0x2000)) altFiring = s.altFiring;
    if (has(0x4000)) ping = s.ping;
    if (has(0x10000) && camera) camera->setViewMode(s.cameraMode, 0, s.cameraFlag);
    if (has(0x20000)) outsideTime = f32(s.outsideTime);
    if (has(0x40000)) places[0] = s.firstPlaces;
    if (has(0x80000)) places[1] = s.secondPlaces;
    if (has(0x100000)) places[2] = s.thirdPlaces;
    if (has(0x200000)) kit = s.kit;
}
} // namespace kv::game
