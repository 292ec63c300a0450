// Skid marks: dark streaks on the ground behind wheels that slide sideways. Wheels report each
// step (world::ISkidMarkSink); a wheel on the ground whose sideways speed reaches its
// material's start level begins a mark and lays a segment each time it has moved on far
// enough, until the sideways speed falls below the stop level. Segments live in a ring of
// "numPatches" entries (the oldest gives way) and fade out over their life time.
//
// The four trigger levels of a material (skidMark.setMaterialTrigLevels) are: the sideways
// speed that starts a mark (m/s), the one that ends it, the opacity of a new mark (0 to 1)
// and the distance between two segments (m). A segment is "patchSize" metres wide plus the
// material's extra width. With a texture ("skidMark.setTexture", a name under "texture/") the
// marks take their colour from it, laid across the mark once and along it once every width;
// without one, or when it cannot be loaded, they are nearly black. With "showBump" on and a bump
// texture ("skidMark.setBumpTexture") the tread relief shades the marks: the bump texture,
// laid as the texture is, doubles the marks' colour times its own (mid-grey leaves it).
//
//   skidMarks().trackWheel(wheel, position, axle, true, material, dt);   // each step
//   skidMarks().draw();                                                  // after the world
#pragma once

#include "fx/Decals.h"
#include "world/SkidMarkSink.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace vesk::tyr3::rend
{
class ITexture;
}

namespace vesk::tyr3::fx
{
class SkidMarks final : public world::ISkidMarkImplementation, public world::ISkidMarkSink
{
public:
    static constexpr float LifeTime = 30.0f;
    static constexpr u32 DefaultPatches = 512;
    static constexpr float DefaultPatchSize = 0.4f;
    // Above the ground, so that the marks do not flicker into it.
    static constexpr float Lift = 0.04f;

    struct Segment
    {
        Vec3 corners[4]; // start left, start right, end left, end right
        float born = 0.0f;
        float opacity = 0.0f;
        // The texture's v at the start and end corners.
        float vStart = 0.0f, vEnd = 0.0f;
    };

    // ---- settings
    void setTexture(const std::string& name) override;
    void setBumpTexture(const std::string& name) override;
    void setPatchSize(float size) override;
    float getPatchSize() override { return patchSize; }
    // The ring's size; a change drops the marks.
    void setNumPatches(u32 count) override;
    u32 getNumPatches() override { return patches; }
    void setShowBump(bool on) override { showBump = on; }
    bool getShowBump() override { return showBump; }
    void setMaterialExtraWidth(u32 material, float width) override;
    const std::string& getTexture() const { return texture.name; }
    const std::string& getBumpTexture() const { return bump.name; }

    // ---- wheels
    void trackWheel(const void* wheel, const Vec3& position, const Vec3& side, bool onGround, i32 material,
                    float dt) override;
    void forgetWheel(const void* wheel) override { wheels.erase(wheel); }

    // The living segments, oldest first.
    std::vector<Segment> segments() const;
    // A segment's opacity at now: fades to 0 over the life time.
    static float opacityAt(const Segment& s, float now);
    // Draws the living segments over the drawn ground (with a renderer).
    void draw();
    // Drops every mark and wheel.
    void clear();
    ~SkidMarks() override;

private:
    // Position, colour and one texture coordinate pair (format 0x441).
    struct MarkVertex
    {
        float x, y, z;
        u32 color;
        float u, v;
    };
    struct Wheel
    {
        Vec3 lastPosition;
        bool seen = false;
        bool skidding = false;
        bool marking = false;
        Vec3 markEnd;
        Vec3 left, right;
        float v = 0.0f;
    };
    // A texture named by the settings, loaded from the current texture manager on first use
    // and asked for once per name and manager; null without one.
    struct NamedTexture
    {
        std::string name;
        rend::ITexture* loaded = nullptr;
        const void* loadedFrom = nullptr;
        bool tried = false;
        rend::ITexture* get(const char* what);
        void rename(const std::string& newName);
        void drop();
    };
    Vec3 groundPoint(const Vec3& wheel) const;
    void addSegment(const Segment& s);

    NamedTexture texture, bump;
    float patchSize = DefaultPatchSize;
    u32 patches = DefaultPatches;
    bool showBump = false;
    std::array<float, world::SkidMarkSettings::MaterialCount> extraWidth{};
    std::vector<Segment> ring;
    std::vector<MarkVertex> vertices; // the frame's triangles
    std::size_t next = 0;
    std::unordered_map<const void*, Wheel> wheels;
};

// The program's skid marks, attached to the skid-mark settings and the wheels' sink.
SkidMarks& skidMarks();
} // namespace vesk::tyr3::fx
