// HudNode: the in-game minimap, a TransformNode that the menu host creates once and links
// behind "MapPath" of the in-game screen. The host's HUD code feeds it the local player's map
// position and heading, the zoom level and the show/expand state and calls animate once per
// frame; the GUI system paints it: nine map tiles around the view centre, the icons the
// world scan puts into the twelve layers, the spawn groups while a spawn is chosen, and the
// map bar over the corner map. A click while a spawn is chosen picks the nearest available
// spawn group within 0.15 map units.
//
//   auto* hud = new HudNode(system, &host);
//   hud->setViewPosition(u, v, heading);
//   hud->animate(dt);                      // then the system paints it
#pragma once

#include "gui/classes/LayoutNodes.h"
#include "ui/hud/HudWorld.h"
#include "ui/hud/MinimapIcons.h"

#include <string>
#include <vector>

namespace kv::ui::hud
{
class HudNode : public vesk::quil::TransformNode
{
public:
    HudNode(vesk::quil::System* system, IHudHost* host);
    ~HudNode() override;

    // ---- node operations
    void paint(vesk::quil::System* owner, vesk::quil::InteractionState* state, vesk::quil::Frame* frame,
               const vesk::quil::ClipRect* clip, vesk::quil::EffectChain* chain) override;
    bool onButtonPress(vesk::quil::System* owner, vesk::quil::Frame* frame,
                       vesk::quil::InteractionState* state, int button, int inputIndex, int repeat) override;

    // The world the scan reads; null reads the running game's.
    void setWorld(IHudWorld* w) { world = w; }
    IHudWorld* getWorld();

    // ---- setters and queries of the host's HUD code
    void setLocalPlayerId(i32 id) { localPlayerId = id; }
    i32 getLocalPlayerId() const { return localPlayerId; }
    void setViewPosition(f32 u, f32 v, f32 heading);
    void setZoomLevel(f32 level);
    void setFadeTarget(f32 target) { fadeTarget = target; }
    void setOpacity(f32 value) { opacity = value; }
    void setStaticMinimap(bool on);
    void setExpanded(bool on) { expanded = on; }
    // A hidden map is neither drawn nor clicked (it gives way to the score board); it goes on
    // scanning the world.
    void setHidden(bool on) { hidden = on; }
    bool isExpanded() const { return expanded; }
    bool isShown() const { return fade > 0.01f; }
    void setSpawnSelectionMode(bool on) { spawnSelection = on; }
    bool isSpawnSelectionMode() const { return spawnSelection; }
    void setMapPicture(vesk::quil::System* system, const std::string& name);
    void setTeam1FlagPicture(vesk::quil::System* system, const std::string& name);
    void setTeam2FlagPicture(vesk::quil::System* system, const std::string& name);
    void setTeam1ControlPointPictures(vesk::quil::System* system, const std::string& name);
    void setTeam2ControlPointPictures(vesk::quil::System* system, const std::string& name);
    void addPlayerBlink(i32 playerId, f32 blinks) { blinkingPlayers.push_back({playerId, blinks}); }
    i32 getPickedSpawnGroup() const { return pickedSpawnGroup; }
    void clearPickedSpawnGroup() { pickedSpawnGroup = 0; }
    // Neither picked nor chosen: a new game's spawn screen starts without a choice.
    void forgetSpawnChoice() { pickedSpawnGroup = chosenSpawnGroup = 0; }
    i32 getChosenSpawnGroup() const { return chosenSpawnGroup; }
    void commitSpawnSelection();
    void toggleDebugMap() { debugMap = !debugMap; }
    bool isDebugMap() const { return debugMap; }
    void animate(f32 dt);
    // The console setters of the host.
    void setCameraBlink(f32 hidden, f32 period)
    {
        artilleryHiddenTime = hidden;
        artilleryBlinkPeriod = period;
    }
    void setPlayerBlink(f32 on, f32 period)
    {
        playerBlinkOnTime = on;
        playerBlinkPeriod = period;
    }
    void setSonarRotationSpeed(f32 speed);
    // The artillery-camera code's selection.
    void setSelectedArtilleryRequest(i32 id) { selectedArtilleryId = id; }
    i32 getSelectedArtilleryRequest() const { return selectedArtilleryId; }
    void setShowCountdown(bool on) { showCountdown = on; }
    // ---- artillery target selection (HudArtillery.cpp): next and previous step through
    // the own team's requests; a show names the scout and aims at the selection.
    void selectNextArtilleryTarget();
    void selectPreviousArtilleryTarget();
    // Shows and aims at the selection; with onlyIfNotShown a shown one is cleared instead.
    // False when nothing is shown.
    bool showArtilleryTarget(bool onlyIfNotShown);
    // The selected request of the world's list, or null.
    const HudArtilleryRequest* findSelectedArtilleryRequest();
    bool isArtilleryTargetShown() const { return artilleryTargetShown; }
    void clearArtilleryTargetShown() { artilleryTargetShown = false; }

    // ---- state read by the host and the tests
    f32 getExpansion() const { return expansion; }
    f32 getRotation() const { return rotation; }
    f32 getZoom() const { return zoom; }
    f32 getZoomTarget() const { return zoomTarget; }
    f32 getFade() const { return fade; }
    f32 getOpacity() const { return opacity; }
    bool isStaticMinimap() const { return staticMinimap; }
    bool isBlinkPhaseOn() const { return blinkPhaseOn; }
    std::size_t blinkingPlayerCount() const { return blinkingPlayers.size(); }
    std::size_t sonarContactCount() const { return sonarContacts.size(); }
    // The view centre of the last paint.
    f32 getCentreU() const { return centreU; }
    f32 getCentreV() const { return centreV; }
    const f32* getViewMatrix() const { return M; }

    // Map coordinates of a world position (v negated) by the world's bounds or size.
    void toMap(IHudWorld& w, f32 x, f32 z, f32& u, f32& v) const;
    // Keeps an icon inside the expanded map; the corner map leaves it.
    void clampIcon(f32& u, f32& v) const;
    // Keeps the own icon inside the visible map.
    void clampOwnIcon(f32& u, f32& v) const;
    // The picture and size of a vehicle's icon.
    vesk::quil::Picture* chooseVehicleIcon(i32 type, i32 category, f32& size) const;

    // The tooltip ids of the HUD alerts.
    enum TooltipId : u32
    {
        TooltipNearVehicle = 23,
        TooltipNearFlag = 24,
        TooltipNearControlPoint = 25,
        TooltipNearHeal = 26,
        TooltipNearRepair = 27,
        TooltipNearReload = 28,
    };

private:
    struct Bounds
    {
        f32 centreVMin, centreVMax, centreUMin, centreUMax;
        f32 ownVMin, ownVMax, ownUMin, ownUMax;
    };
    struct Blink
    {
        i32 playerId;
        f32 blinks;
    };
    struct Contact
    {
        i32 objectId;
        f32 intensity;
    };
    // One HUD tooltip's shown flag.
    enum Shown
    {
        ShownFlag,
        ShownControlPoint,
        ShownReload,
        ShownRepair,
        ShownHeal,
        ShownVehicle,
        ShownCount,
    };

    // ---- the world scan (HudScan.cpp)
    void scanWorld(IHudWorld& w, vesk::quil::System* system, const vesk::quil::ClipRect* clip,
                   vesk::quil::EffectChain* chain);
    void scanPlayers(IHudWorld& w, const HudPlayer* local);
    void scanVehicles(IHudWorld& w, const HudPlayer* local);
    void scanFlags(IHudWorld& w, const HudPlayer* local);
    void scanControlPoints(IHudWorld& w, const HudPlayer* local);
    void scanDepots(IHudWorld& w, const HudPlayer* local);
    void scanArtillery(IHudWorld& w, const HudPlayer* local);
    void scanSonar(IHudWorld& w, const HudPlayer* local, vesk::quil::System* system,
                   const vesk::quil::ClipRect* clip, vesk::quil::EffectChain* chain);
    void placeRing(IHudWorld& w, const HudPlayer* local);
    void drawSpawnGroups(IHudWorld& w, const HudPlayer* local, vesk::quil::System* system,
                         const vesk::quil::ClipRect* clip, vesk::quil::EffectChain* chain);
    // The tooltip of the flag: queued on the first scan of a stay, closed on the first after it.
    void raiseTooltip(Shown flag, u32 id, const char* key, f32 seconds, i32 lines);
    void dropTooltip(Shown flag, u32 id);
    void blinkCheck(i32 playerId, MinimapIcon& icon);
    // Map offset of a place from the view centre.
    void offsetOf(IHudWorld& w, const HudPlace& place, f32& u, f32& v) const;
    f32 headingRotation(const HudPlace& place) const;
    const HudPlayer* findPlayer(IHudWorld& w, i32 id) const;
    void applyBounds(const Bounds& b);
    void stepArtilleryTarget(bool forward);

    IHudHost* host = nullptr;
    IHudWorld* world = nullptr;
    bool debugMap = false;
    i32 localPlayerId = -1;
    bool expanded = false;
    bool hidden = false;
    bool spawnSelection = false;
    f32 expansion = 0.0f;
    f32 zoom = 0.0f, zoomTarget = 0.0f;
    f32 fade = 1.0f, fadeTarget = 1.0f;
    f32 opacity = 1.0f;
    bool staticMinimap = false;
    f32 viewU = 0.0f, viewV = 0.0f, heading = 0.0f;
    f32 rotation = 0.0f;

    vesk::quil::Picture* mapPicture = nullptr;
    vesk::quil::Picture* mapBarPicture = nullptr;
    vesk::quil::Picture* spawnPointPicture = nullptr;
    vesk::quil::Picture* selectedSpawnPointPicture = nullptr;
    vesk::quil::Picture* ringPicture = nullptr;
    vesk::quil::Picture* commonLandPicture = nullptr;
    vesk::quil::Picture* planePicture = nullptr;
    vesk::quil::Picture* destroyerPicture = nullptr;
    vesk::quil::Picture* battleshipPicture = nullptr;
    vesk::quil::Picture* carrierPicture = nullptr;
    vesk::quil::Picture* submarinePicture = nullptr;
    vesk::quil::Picture* stationaryPicture = nullptr;
    vesk::quil::Picture* commonOtherPicture = nullptr;
    vesk::quil::Picture* tankPicture = nullptr;
    vesk::quil::Picture* apcPicture = nullptr;
    vesk::quil::Picture* soldierPicture = nullptr;
    vesk::quil::Picture* team1FlagPicture = nullptr;
    vesk::quil::Picture* team2FlagPicture = nullptr;
    vesk::quil::Picture* team1PointSmall = nullptr;
    vesk::quil::Picture* team1PointBig = nullptr;
    vesk::quil::Picture* team2PointSmall = nullptr;
    vesk::quil::Picture* team2PointBig = nullptr;
    vesk::quil::Picture* neutralPointPicture = nullptr;
    vesk::quil::Picture* sonarSweepPicture = nullptr;
    vesk::quil::Picture* sonarContactPicture = nullptr;
    vesk::quil::Picture* medicPicture = nullptr;
    vesk::quil::Picture* engineerPicture = nullptr;
    vesk::quil::Picture* artilleryPicture = nullptr;
    vesk::quil::Picture* selectedArtilleryPicture = nullptr;

    i32 chosenSpawnGroup = 0;
    i32 pickedSpawnGroup = 0;
    f32 blinkTimer = 0.0f;
    f32 playerBlinkTimer = 0.0f;
    f32 artilleryHiddenTime = 0.0f, artilleryBlinkPeriod = 0.0f;
    f32 playerBlinkOnTime = 0.0f, playerBlinkPeriod = 0.0f;
    i32 selectedArtilleryId = 0;
    bool artilleryTargetShown = false;
    i32 lastAnnouncedArtilleryId = 0;
    bool showCountdown = false;
    f32 sonarStep = 0.0f, sonarFadeStep = 0.0f;
    f32 sonarSweepAngle = 0.0f;
    std::vector<Contact> sonarContacts;
    bool blinkPhaseOn = false;
    std::vector<Blink> blinkingPlayers;
    Bounds bounds{};
    f32 expandedVMin = -1.49f, expandedVMax = -0.51f, expandedUMin = -0.49f, expandedUMax = 0.49f;
    bool shown[ShownCount] = {};

    // ---- per paint
    f32 M[6] = {};
    f32 centreU = 0.0f, centreV = 0.0f;
    f32 frameDepth = 0.0f;
    bool teamAlive[3] = {};
    bool team1Danger = false, team2Danger = false;
    i32 team1Total = 0, team2Total = 0;
    MinimapIcon ring;
    // The all-points-held state last announced: 0 none, 1 or 2.
    i32 allHeldAnnounced = 0;
};
} // namespace kv::ui::hud
