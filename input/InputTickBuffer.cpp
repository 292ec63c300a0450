/*
 * Converts elapsed clock time into whole ticks and records control-map values for each one. sample
 * advances the schedule, polls the devices, updates the maps and writes one ring slot per tick;
 * the getters read the slot at readCount, and next moves past it. Both counters only grow and are
 * reduced modulo tickCount to find a slot, so the game and player rings stay in step.
 */
#include "input/InputTickBuffer.h"

#include "foundation/Log.h"
#include "foundation/Timer.h"
#include "input/ControlMapManager.h"
#include "io/InputDeviceManager.h"

#include <cmath>
#include <new>

namespace vesk::tyr3::io
{
namespace
{
RefPtr<ControlMap> retainMap(ControlMap* map)
{
    if (map) map->addRef();
    return RefPtr<ControlMap>(map);
}

// A failed allocation gives null instead of throwing, as does a count of zero or less. The
// trailing parentheses value-initialise the snapshots.
template <class Snapshot> std::unique_ptr<Snapshot[]> allocateSnapshots(i32 count)
{
    if (count <= 0) return nullptr;
    return std::unique_ptr<Snapshot[]>(new (std::nothrow) Snapshot[std::size_t(count)]());
}
} // namespace

// periodMs is cut to whole milliseconds and only reported to callers; the schedule divides by
// rate, so that fraction is not lost there.
InputTickBuffer::InputTickBuffer(f32 ticksPerSecond, i32 ticks)
    : tickCount(ticks), periodMs(ticksPerSecond > 0.0f ? i32(1000.0f / ticksPerSecond) : 0),
      rate(ticksPerSecond)
{
    gameRecords = allocateSnapshots<GameInputSnapshot>(tickCount);
    if (!gameRecords) KV_LOG_ERROR << "Unable to allocate memory to Input";
}

InputTickBuffer::~InputTickBuffer()
{
    releaseRecords();
    playerMaps.clear();
    playerRecords.clear();
}

i32 InputTickBuffer::sampleAndCount()
{
    sample();
    return writeCount - readCount;
}

bool InputTickBuffer::getGameInput(GameInputSnapshot& out) const
{
    if (!gameRecords) return false;
    out = gameRecords[std::size_t(readCount % tickCount)];
    return true;
}

bool InputTickBuffer::getPlayerInput(PlayerInputSnapshot& out, i32 playerId) const
{
    auto it = playerRecords.find(playerId);
    if (it == playerRecords.end() || !it->second) return false;
    out = it->second[std::size_t(readCount % tickCount)];
    return true;
}

bool InputTickBuffer::next()
{
    if (readCount >= writeCount) return false;
    ++readCount;
    return true;
}

bool InputTickBuffer::setGameControlMap(const std::string& name)
{
    ControlMapManager* manager = controlMapManager();
    gameControlMap = retainMap(manager ? manager->getByName(name) : nullptr);
    return gameControlMap.get() != nullptr;
}

bool InputTickBuffer::addPlayer(const std::string& controlMapName, i32 playerId)
{
    ControlMapManager* manager = controlMapManager();
    ControlMap* map = manager ? manager->getByName(controlMapName) : nullptr;
    if (!map)
    {
        KV_LOG_ERROR << "PlayerControlMap dont exist!";
        return false;
    }
    auto existing = playerMaps.find(playerId);
    if (existing != playerMaps.end())
    {
        // The player's ring stays, so unread ticks recorded with the old map can still be read.
        existing->second = retainMap(map);
        return true;
    }
    auto records = allocateSnapshots<PlayerInputSnapshot>(tickCount);
    if (!records)
    {
        releaseRecords();
        KV_LOG_ERROR << "Unable to allocate memory!";
        return false;
    }
    playerMaps[playerId] = retainMap(map);
    playerRecords[playerId] = std::move(records);
    return true;
}

bool InputTickBuffer::releaseRecords()
{
    // The entries stay in the map with null rings, which getPlayerInput and sample test for.
    for (auto& [id, records] : playerRecords)
        records.reset();
    gameRecords.reset();
    return true;
}

// The chosen map wins. Otherwise the default is looked up by name and kept; a lookup that finds
// nothing is tried again at the next tick.
ControlMap* InputTickBuffer::gameMap()
{
    if (gameControlMap) return gameControlMap.get();
    if (!defaultGameMap)
        if (ControlMapManager* manager = controlMapManager())
            defaultGameMap = retainMap(manager->getByName("defaultGameControlMap"));
    return defaultGameMap.get();
}

void InputTickBuffer::fill(const ControlMap& map, u32 count, f32* values, u64& mappedMask, u64& analogMask)
{
    mappedMask = 0;
    analogMask = 0;
    for (u32 id = 0; id < count; ++id)
    {
        values[id] = 0.0f;
        const u64 bit = u64(1) << id;
        if (map.hasTriggerMapping(i32(id)))
        {
            mappedMask |= bit;
            analogMask &= ~bit;
            values[id] = map.isTriggered(i32(id)) ? 1.0f : 0.0f;
        }
        // Comes after the trigger, so an input with both mappings records the axis value.
        if (map.hasAxisMapping(i32(id)))
        {
            mappedMask |= bit;
            values[id] = map.getAxisValue(i32(id));
            if (map.isAnalog(i32(id)))
                analogMask |= bit;
            else
                analogMask &= ~bit;
        }
    }
}

void InputTickBuffer::restartSchedule()
{
    flush();
    const f64 now = clockFunction ? clockFunction() : getTime();
    lastTickTime = previousNextTickTime = now;
    nextTickTime = rate > 0.0f ? now + 1.0 / f64(rate) : now;
}

void InputTickBuffer::sample()
{
    if (rate <= 0.0f || tickCount <= 0) return;
    const f64 period = 1.0 / f64(rate);
    const f64 now = clockFunction ? clockFunction() : getTime();
    if (now - lastTickTime < period) return;

    // The cap at a million keeps the conversion to i32 in range after a very long gap.
    i32 n = i32(std::min(std::floor((now - lastTickTime) / period), 1.0e6));
    if (n < 1) n = 1;
    previousNextTickTime = nextTickTime;
    // Advancing by whole periods keeps the remainder: at 30 ticks a second, 0.075 s gives n = 2,
    // moves lastTickTime by about 0.067 s and leaves about 0.008 s towards the next tick.
    lastTickTime += n * period;
    nextTickTime = lastTickTime + period;
    if (n > MaxTicksPerSample)
    {
        // The schedule restarts now; the periods beyond ten are dropped.
        n = MaxTicksPerSample;
        lastTickTime = previousNextTickTime = nextTickTime = now;
    }

    InputDeviceManager* devices = inputDeviceManager();
    ControlMapManager* maps = controlMapManager();
    // The first poll covers the time of all n ticks, while each map update covers a single period.
    if (devices) devices->update(f32(n * period));
    if (maps) maps->updateAll(f32(period));
    for (i32 i = 0; i < n; ++i)
    {
        if (i > 0)
        {
            // Pressed and released compare the last two polls, so another poll, covering no time,
            // comes before each further tick; otherwise one press would show as new in all of
            // them.
            if (devices) devices->update(0.0f);
            if (maps) maps->updateAll(f32(period));
        }
        const std::size_t slot = std::size_t(writeCount % tickCount);
        for (auto& [id, map] : playerMaps)
        {
            auto records = playerRecords.find(id);
            if (!map || records == playerRecords.end() || !records->second) continue;
            PlayerInputSnapshot& record = records->second[slot];
            fill(*map, PlayerInputSnapshot::Count, record.values, record.mappedMask, record.analogMask);
        }
        if (gameRecords)
            if (ControlMap* map = gameMap())
            {
                GameInputSnapshot& record = gameRecords[slot];
                fill(*map, GameInputSnapshot::Count, record.values, record.mappedMask, record.analogMask);
            }
        // Counted only after the game and the players have used the same slot.
        ++writeCount;
    }
}
} // namespace vesk::tyr3::io
