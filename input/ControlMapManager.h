// The control map manager ("ControlMapManager" singleton): owns every control map by name
// and by number, remembers the map the last create named (the current map, which the
// "ControlMap" console members fill) and updates all maps once per input tick.
//
//   ControlMapManager* manager = controlMapManager();
//   ControlMap* map = manager->create("defaultPlayerInputControlMap");   // now current
//   manager->updateAll(1.0f / 30.0f);
//
// A map removed from the manager lives on for whoever holds a reference to it (the tick
// buffer does) but is no longer updated.
#pragma once

#include "input/ControlMap.h"

#include <map>
#include <string>
#include <unordered_map>

namespace vesk::tyr3::io
{
class ControlMapManager final : public RefCounted<IBase>
{
public:
    static constexpr u32 IID = 0x355fc2ff;
    static constexpr u32 ClassId = 0xc90479fb;

    ControlMapManager() = default;
    IBase* queryInterface(u32 id) override;

    void updateAll(f32 dt);
    // The map of that name made current, created when missing; null (and no current
    // map) when it cannot be made.
    ControlMap* create(const std::string& name);
    ControlMap* getById(i32 id) const;
    ControlMap* getByName(const std::string& name) const;
    void remove(ControlMap* map);
    void deleteById(i32 id) { remove(getById(id)); }
    void deleteByName(const std::string& name) { remove(getByName(name)); }
    void setCurrent(ControlMap* map);
    ControlMap* getCurrent() const { return current; }

private:
    ~ControlMapManager() override;

    std::map<i32, ControlMap*> byId;
    std::unordered_map<std::string, ControlMap*> byName; // names compared exactly
    i32 createdCount = 0;
    ControlMap* current = nullptr;
};

// The "ControlMapManager" singleton; null before io start-up.
ControlMapManager* controlMapManager();
} // namespace vesk::tyr3::io
