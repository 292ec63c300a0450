// The name tags over other players' heads: "[name]" in the team's colour, fading with the
// distance. Team mates are tagged within the name tag distance; any player the local
// player's aim has rested on long enough is tagged within the longer scope distance. A
// medic on foot sees a team mate's health in percent, an engineer a team mate's vehicle's.
// Flag carriers and players who called for a medic or an engineer pulse. A debug switch
// tags every vehicle with its template name instead.
//
// The shell owns one drawer (MenuSystem::createNameTags). Per frame the frame render calls
// draw (after the 3D view) and the frame loop update, which fades the tags and casts the one
// aim ray of the frame. The two timers a tag needs live in each player (KVPlayer).
//
//   tags->draw(font, localPlayerView);   // marks an update as due
//   tags->update(frameTime);             // decay, then the aim pick
#pragma once

#include "KVMainNewRend/services/MenuService.h"

#include "foundation/MathTypes.h"

#include <string>

namespace vesk::tyr3::world
{
class IObject;
}

namespace kv::ui::hud
{
using vesk::tyr3::Vec3;

// 0x00RRGGBB of a team's tags (team modulo 3: 0 black, 1 red, 2 blue).
u32 nameTagColour(i32 team);
// The colour swung by pulse p (0 .. 1) between the team colour (p = 1) and white, or a
// pale yellow for a flag carrier.
u32 pulseNameTagColour(u32 colour, f32 p, bool flagCarrier);
// What a player's tag alpha depends on besides the player's two timers.
struct NameTagAlphaInput
{
    f32 distance = 0.0f;
    bool flagCarrier = false;
    bool enemy = false;
};

class NameTagRenderer final : public kv::NameTagRenderer
{
public:
    // Longest part of a player's name a tag shows: the rest is cut.
    static constexpr int MaxTagName = 64;

    NameTagRenderer(f32 nameTagDistance, f32 scopeDistance);

    void setTagDistances(f32 nameTagDistance, f32 scopeDistance) override;
    f32 getNameTagDistance() const { return nameTagDistance; }
    f32 getTagDistance() override { return nameTagDistance; }
    f32 getScopeDistance() override { return scopeDistance; }
    void setShowAllVehicleNameTags(bool on) override { showAllVehicleTags = on; }
    bool getShowAllVehicleNameTags() const { return showAllVehicleTags; }

    // The local player is the player manager's.
    void draw(IFont* text, vesk::tyr3::rend::IRenderView* camera) override;
    void update(f32 frameTime) override;

    // The world point in screen pixels (x, y) and 1 / depth (z); false behind the camera.
    bool projectToScreen(const Vec3& world, Vec3* screen, vesk::tyr3::rend::IRenderView* camera) const;
    // The aim pick of the local player's view: one object ray and one terrain ray.
    void markAimedPlayers();

    // The screen size in pixels instead of the display mode's (0, 0: the display mode again).
    void setScreenSize(i32 width, i32 height)
    {
        screenWidth = width;
        screenHeight = height;
    }
    bool isUpdatePending() const { return updatePending; }

    // Alpha 0 .. 255 of a player's tag, or -1 for none. Aimed at longer than the distance's
    // threshold, the aim time is cut back to it and the tag becomes fully visible.
    i32 tagAlpha(const NameTagAlphaInput& in, f32& aimTime, f32& tagVisibility) const;

private:
    void drawPlayerTags(IFont& text, vesk::tyr3::rend::IRenderView& camera, f64 now);
    void drawVehicleTags(IFont& text, vesk::tyr3::rend::IRenderView& camera);
    // Where the tag of a control object goes: its position, its vehicle's name-tag offset
    // turned with it, 1.5 up.
    static Vec3 tagPoint(vesk::tyr3::world::IObject& control);
    // Draws the tag text centred on the screen point.
    void drawTag(IFont& text, const Vec3& screen, u32 argb);
    bool screenSize(f32& halfWidth, f32& halfHeight) const;

    bool showAllVehicleTags = false;
    f32 nameTagReciprocal = 0.0f;
    f32 nameTagDistance = 0.0f;
    f32 scopeReciprocal = 0.0f;
    f32 scopeDistance = 0.0f;
    bool updatePending = true;
    f32 pendingTime = 0.0f;

    i32 screenWidth = 0;
    i32 screenHeight = 0;
    // The one tag text buffer of a draw.
    char tagBuffer[MaxTagName + 32] = {};
    std::string tagText;
};
} // namespace kv::ui::hud
