// Area objects: placed objects whose sound is heard along an outline drawn on the ground
// around them (surf along a shore, wind along a ridge). The template keeps a closed
// polygon of points (x, z) relative to the object; each frame the object finds the point
// of the outline nearest to the camera and, while the camera is closer than the trigger
// radius, plays its sound from there at the object's own height; otherwise the sound is
// stopped. Every machine runs this by itself. An editor adds points where the camera
// stands (Object.addAbsolutePoint) and shows the outline (Object.renderLines).
//
//   ObjectTemplate.create AreaObject shore
//   ObjectTemplate.triggerRadius 20
//   ObjectTemplate.addLinePoint 0/0
//   ObjectTemplate.addLinePoint 100/0
//   ObjectTemplate.addLinePoint 100/40
#pragma once

#include "game/rules/GameRuleTemplates.h"
#include "world/Bundle.h"

#include <memory>
#include <vector>

namespace vesk::tyr3::rend
{
class DebugLineDrawer;
}
namespace vesk::tyr3::sound
{
class ISoundPatchGroup;
}

namespace kv::game
{
using vesk::tyr3::Mat4;

class KVAreaObject final : public vesk::tyr3::world::Bundle
{
public:
    // Outline points at most the debug line drawer holds.
    static constexpr u32 OutlineDrawerVertices = 100;
    static constexpr u32 OutlineColour = 0xFFFF00;

    // Becomes the current area object.
    explicit KVAreaObject(AreaObjectTemplate* t);

    // As every object, then the sound is stopped.
    void init() override;
    // Plays the sound from the outline's point nearest to the camera while the camera is
    // within the trigger radius of the outline; stops it otherwise.
    void frameUpdate(float frameTime) override;

    // Appends the camera's place (relative to the object, on the ground) to the template's
    // outline and marks it with a "DirectionArrow" object when that template exists.
    void addAbsolutePoint();
    // Draws the outline (not closed) while Object.renderLines is on.
    void drawOutline();
    // Whether the outline was drawn once (its line drawer is made on the first draw).
    bool hasOutlineDrawer() const { return lineDrawer != nullptr; }
    // The outline points in world coordinates, at the object's height, in order.
    std::vector<Vec3> outlineInWorld();

    // The point of the closed outline nearest to (x, z), and its squared distance; false
    // with fewer than three points.
    bool nearestOutlinePoint(const Vec2& to, Vec2& nearest, f32& distanceSquared);

    const Mat4& getSoundTransform() const { return soundTransform; }
    vesk::tyr3::sound::ISoundPatchGroup* getSound() const { return sound.get(); }
    // Replaces the object's sound (null: silent).
    void setSound(std::unique_ptr<vesk::tyr3::sound::ISoundPatchGroup> group);
    AreaObjectTemplate* getAreaTemplate() const { return areaTemplate; }

protected:
    // No longer the current area object.
    ~KVAreaObject() override;

private:
    void stopSound();

    AreaObjectTemplate* areaTemplate;
    Mat4 soundTransform;
    std::unique_ptr<vesk::tyr3::rend::DebugLineDrawer> lineDrawer;
    std::unique_ptr<vesk::tyr3::sound::ISoundPatchGroup> sound;
};

// The most recently constructed area object still alive (whose outline the debug view
// draws); null when none.
KVAreaObject* currentAreaObject();

static_assert(sizeof(KVAreaObject) <= vesk::tyr3::world::WorldObjectBlockSize);
} // namespace kv::game
