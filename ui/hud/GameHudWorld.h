// The HUD's view of the running game: players from the player manager, vehicles from the
// object manager, spawn groups from the game's spawn point manager, the map size from the
// terrain. The game-rule objects (flags, control points, supply depots, artillery requests)
// reach it through IHudRuleObjects, which the game rules install.
#pragma once

#include "ui/hud/HudWorld.h"

#include <vector>

namespace kv::ui::hud
{
// What the game rules add to the HUD's world.
class IHudRuleObjects
{
public:
    virtual ~IHudRuleObjects() = default;
    // Custom map bounds of the current game; false without them.
    virtual bool getMapBounds(f32& minX, f32& minZ, f32& sizeX, f32& sizeZ) = 0;
    // Appends the objects for one paint (the vectors come empty, their storage kept).
    virtual void collect(const HudPlayer* local, std::vector<HudFlag>& flags,
                         std::vector<HudControlPoint>& controlPoints, std::vector<HudDepot>& depots,
                         std::vector<HudArtilleryRequest>& artillery,
                         std::vector<HudSonarContact>& sonar) = 0;
};
// The installed rule objects; null takes them away.
void setHudRuleObjects(IHudRuleObjects* objects);

// The running game's world, or null when no game runs.
IHudWorld* gameHudWorld();
} // namespace kv::ui::hud
