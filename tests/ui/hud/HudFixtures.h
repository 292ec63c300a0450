// A world and a menu host of the tests' own for the HUD node: plain records the test fills,
// and a host that writes down what the scan told it.
#pragma once

#include "GuiTestSupport.h"

#include "ui/hud/HudNode.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hudtest
{
using namespace kv::ui::hud;
using vesk::tyr3::f32;
using vesk::tyr3::f64;
using vesk::tyr3::i32;
using vesk::tyr3::u32;
using vesk::tyr3::u8;

// Answers the HUD's questions straight from public members, so a test changes a field and the next
// read sees it. The lists are handed out as spans over the vectors, which adding elements can
// leave dangling, so a span must not be kept across a change.
class TestWorld : public IHudWorld
{
public:
    bool getMapBounds(f32& minX, f32& minZ, f32& sizeX, f32& sizeZ) override
    {
        // On false the four outputs are left untouched, so a caller may use them only after true.
        if (!hasBounds) return false;
        minX = bounds[0];
        minZ = bounds[1];
        sizeX = bounds[2];
        sizeZ = bounds[3];
        return true;
    }
    f32 getWorldSize() override { return worldSize; }
    i32 getGameType() override { return gameType; }
    u8 getDesertionTimeLimit() override { return desertionLimit; }
    f64 getFrameTime() override { return now; }
    std::span<const HudPlayer> players() override { return playerList; }
    const HudLocal& local() override { return localInfo; }
    std::span<const HudVehicle> vehicles() override { return vehicleList; }
    std::span<const HudFlag> flags() override { return flagList; }
    std::span<const HudControlPoint> controlPoints() override { return pointList; }
    std::span<const HudDepot> depots() override { return depotList; }
    std::span<const HudArtilleryRequest> artilleryRequests() override { return artilleryList; }
    std::span<const HudSonarContact> sonarContacts() override { return sonarList; }
    bool findObject(i32 objectId, HudPlace& out) override
    {
        // An unknown id answers false and leaves the place as it was.
        auto at = objects.find(objectId);
        if (at == objects.end()) return false;
        out = at->second;
        return true;
    }
    bool spawnGroups(i32 team, std::span<const HudSpawnGroup>& out) override
    {
        if (!hasSpawnManager) return false;
        // Indexing the map makes an empty list for a team that has none, so such a team still
        // answers true with an empty span. False means just that there is no spawn manager.
        out = groups[team];
        return true;
    }
    void clearRadioRequest(i32 playerId, bool medic) override
    {
        cleared.push_back({playerId, medic});
        // The call is recorded above even when no player has this id. Here medic chooses which of
        // the two flags is cleared, and the other one keeps its value.
        for (HudPlayer& p : playerList)
            if (p.id == playerId) (medic ? p.medicRequest : p.engineerRequest) = false;
    }
    void setPlayerSpawnGroup(i32 group) override { committedGroup = group; }

    // A player standing at the world position, facing +z.
    HudPlayer& addPlayer(i32 id, i32 team, f32 x, f32 z, bool onFoot = true)
    {
        HudPlayer p;
        p.id = id;
        p.team = team;
        p.alive = true;
        p.hasControlObject = true;
        p.onFoot = onFoot;
        p.place.x = x;
        p.place.z = z;
        // The name follows from the id, so player 3 is called "Player3" unless the test sets
        // another through the returned reference.
        p.name = "Player" + std::to_string(id);
        playerList.push_back(p);
        // The reference points into the vector and holds only until the next player is added.
        return playerList.back();
    }
    // Needs a valid index: the -1 used for no local player would turn into a huge position outside
    // the list.
    HudPlayer& localPlayer() { return playerList[std::size_t(localInfo.index)]; }

    bool hasBounds = true;
    // Smallest x, smallest z, then the size along x and z, not a far corner. The default covers 0
    // to 1000 both ways, so 500, 500 is the centre.
    f32 bounds[4] = {0.0f, 0.0f, 1000.0f, 1000.0f};
    f32 worldSize = 2048.0f;
    i32 gameType = 0;
    u8 desertionLimit = 10;
    // Time stands still until a test moves it.
    f64 now = 100.0;
    std::vector<HudPlayer> playerList;
    HudLocal localInfo;
    std::vector<HudVehicle> vehicleList;
    std::vector<HudFlag> flagList;
    std::vector<HudControlPoint> pointList;
    std::vector<HudDepot> depotList;
    std::vector<HudArtilleryRequest> artilleryList;
    std::vector<HudSonarContact> sonarList;
    std::map<i32, HudPlace> objects;
    bool hasSpawnManager = true;
    std::map<i32, std::vector<HudSpawnGroup>> groups;
    std::vector<std::pair<i32, bool>> cleared;
    i32 committedGroup = -1;
};

// A vehicle of the world at a position, alive, with a control part.
inline HudVehicle& addVehicle(TestWorld& world, i32 id, f32 x, f32 z, i32 type = 0, i32 team = 0)
{
    HudVehicle v;
    v.objectId = id;
    v.place.x = x;
    v.place.z = z;
    v.alive = true;
    v.type = type;
    v.category = 0;
    v.hasControlPart = true;
    v.team = team;
    world.vehicleList.push_back(v);
    // As with addPlayer, the reference is good only until the next vehicle is added.
    return world.vehicleList.back();
}

// Setters write down what they were told and getters return what the test has prepared. Calls
// whose number or order matters go into lists; the others keep their last value.
class TestHost : public IHudHost
{
public:
    bool areHudTooltipsOn() override { return tooltipsOn; }
    void queueTooltip(u32 id, const std::string& key, f32 seconds, bool, i32 lines, i32 priority,
                      bool) override
    {
        // The two unnamed flags of the call are not recorded, so a test can't check them here.
        queued.push_back({id, key, seconds, lines, priority});
    }
    void closeTooltip(u32 id) override { closed.push_back(id); }
    void setTooltipOptionText(u32 id, u32 index, const std::u16string& text) override
    {
        // Stored under tooltip id and option index together, so a later text for the same option
        // replaces the earlier one.
        options[{id, index}] = text;
    }
    std::u16string firstInputName() override { return u"F1"; }
    std::u16string lookupText(const char* key) override
    {
        // No real text table is used: the key SCOUT comes back as "<SCOUT>", which lets a test see
        // which key was asked for. Widening char by char is enough for plain ASCII keys.
        std::u16string text;
        for (const char* c = key; *c; ++c)
            text.push_back(char16_t(*c));
        return u"<" + text + u">";
    }
    void addGameMessage(const std::u16string& text, i32 team) override { messages.push_back({text, team}); }
    void enableMedicIcon(bool on) override { medicIcon = on; }
    void enableEngineerIcon(bool on) override { engineerIcon = on; }
    void setArtilleryRequestsActive(bool on) override { artilleryActive = on; }
    void setArtilleryCountdown(i32 seconds) override { countdown = seconds; }
    void showDesertionWarning(const std::u16string& text, i32 seconds) override
    {
        desertionText = text;
        // The same field is written by setDesertionSeconds, so it holds the latest value from
        // either the warning or its countdown.
        desertionSeconds = seconds;
    }
    void setDesertionSeconds(i32 seconds) override { desertionSeconds = seconds; }
    void playDesertionSound() override { ++desertionSounds; }
    // Given out by reference, so the node can change the flag itself and the host keeps it from
    // frame to frame.
    bool& desertionSoundArmed() override { return soundArmed; }
    // The array is indexed by team number, hence three elements for teams 1 and 2.
    void setTeam1InDanger(bool on) override { danger[1] = on; }
    void setTeam2InDanger(bool on) override { danger[2] = on; }
    NearFlags& nearFlags() override { return near; }
    i32 getStartMode() override { return startMode; }
    bool isSpawnPickBlocked() override { return pickBlocked; }
    i32 getSelectedSpawnGroup() override { return selectedGroup; }
    void setSelectedSpawnGroup(i32 group) override { selectedGroup = group; }
    // Kept apart from the selected group, so a test can tell a pick from a commit.
    void setCommittedSpawnGroup(i32 group) override { committedGroup = group; }
    // The three kit calls write to one list, which keeps their order as well as their kind.
    void swapKitsOnClickOutside() override { kitSwaps.push_back("outside"); }
    void swapKitsOnPick() override { kitSwaps.push_back("pick"); }
    void swapKitsOnCommit() override { kitSwaps.push_back("commit"); }

    struct Queued
    {
        u32 id;
        std::string key;
        f32 seconds;
        i32 lines;
        i32 priority;
    };
    bool tooltipsOn = true;
    std::vector<Queued> queued;
    std::vector<u32> closed;
    std::map<std::pair<u32, u32>, std::u16string> options;
    std::vector<std::pair<std::u16string, i32>> messages;
    bool medicIcon = false, engineerIcon = false, artilleryActive = false;
    i32 countdown = -1;
    std::u16string desertionText;
    i32 desertionSeconds = -1;
    i32 desertionSounds = 0;
    bool soundArmed = true;
    bool danger[3] = {};
    NearFlags near;
    i32 startMode = 2;
    bool pickBlocked = false;
    i32 selectedGroup = 0;
    i32 committedGroup = 0;
    std::vector<std::string> kitSwaps;
};

// A HUD node on the tests' own System, reading the test world; the local player (id 1,
// team 1) stands at the map's centre.
class HudFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // Built anew for each test. The node keeps pointers to the system, host and world, which
        // are members of the fixture and live longer than it does.
        node = std::make_unique<HudNode>(&system, &host);
        node->setWorld(&world);
        node->setMapPicture(&system, "map.tga");
        node->setTeam1FlagPicture(&system, "flag_north.tga");
        node->setTeam2FlagPicture(&system, "flag_west.tga");
        node->setTeam1ControlPointPictures(&system, "conp_north.tga");
        node->setTeam2ControlPointPictures(&system, "conp_west.tga");
        world.localInfo.index = 0;
        world.localInfo.ownObjectIsSoldier = true;
        world.addPlayer(1, 1, 500.0f, 500.0f);
        node->setZoomLevel(1.0f);
        node->setViewPosition(0.5f, -0.5f, 0.0f);
        // Runs after the player, zoom and view are in place, so tests begin with the blends at
        // rest and not halfway to these values.
        settle();
    }

    // Animates long enough for every blend to reach its target.
    void settle(f32 seconds = 3.0f)
    {
        // Steps of 0.05 seconds make about 60 frames for the default 3 seconds, as in a running
        // game, instead of one big jump.
        for (f32 t = 0.0f; t < seconds; t += 0.05f)
            node->animate(0.05f);
    }
    // The node's own rectangle as its parent hands it: the 800 x 600 screen centred.
    vesk::quil::Frame nodeFrame() const
    {
        // The origin is the middle of the screen, so a node at 0, 0 has its corner at -400, -300.
        return {-400.0f + node->x, -300.0f + node->y, node->width, node->height, 0.0f};
    }
    void paint()
    {
        // Emptied first, so drawn holds the quads of this one paint only.
        system.drawn.clear();
        vesk::quil::Frame frame = nodeFrame();
        vesk::quil::EffectChain chain;
        node->paint(&system, nullptr, &frame, nullptr, &chain);
    }
    std::vector<guitest::DrawnQuad> drawnWith(const char* picture)
    {
        std::vector<guitest::DrawnQuad> out;
        // Quads are matched by the picture the system finds under the name, and they stay in the
        // order in which they were drawn.
        for (const auto& d : system.drawn)
            if (d.picture == system.findPicture(picture)) out.push_back(d);
        return out;
    }
    // The number is used without a check, so it must name an existing layer.
    const std::vector<MinimapIcon>& layer(int n) const { return iconLayers()[std::size_t(n)]; }

    guitest::TestSystem system;
    TestWorld world;
    TestHost host;
    // Last of the members, so it is destroyed before the system, world and host it points to.
    std::unique_ptr<HudNode> node;
};
} // namespace hudtest
