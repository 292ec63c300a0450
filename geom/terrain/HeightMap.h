// The height map: a level's ground as a square grid of unsigned 16-bit height samples whose
// side is a power of two (1 .. 2048). It reads and writes the level's height file (name +
// ".raw", 8- or 16-bit by its size, with an optional "_d.raw" of low bytes beside an 8-bit
// file), answers wrapped sample lookups and ray hits, and offers the terrain editor's brush
// operations. Units are the map's own: x and z in samples, heights in raw units.
//
// One process-wide instance is the registry singleton "HeightMap":
//
//   auto* heights = queryInterfaceAs<IEditableHeightMap>(heightMapVariable());
//   if (heights && heights->load("Levels/Hills/heightmap")) ...
//   i32 h = queryInterfaceAs<IHeightMap>(heightMapVariable())->getSample(-1, 5);   // wraps
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"

#include <string>
#include <vector>

namespace vesk::tyr3::geom
{
class IHeightMap : public IBase
{
public:
    static constexpr u32 IID = 0x6fb4f5fd;

    // Frees the samples; the map is empty afterwards.
    virtual void unload() = 0;
    // The first hit of the ray start .. end (end = start + direction) with the surface,
    // coming from above; false when it hits nothing inside the map.
    virtual bool intersectRay(const Vec3& start, const Vec3& end, const Vec3& direction, Vec3& hit) = 0;
    virtual i32 getWidth() = 0;
    virtual i32 getHeight() = 0;
    // The sample at (x, z), wrapped into the map (0 .. 65535; 0 on an empty map).
    virtual i32 getSample(i32 x, i32 z) = 0;
    // The samples, row-major (sample (x, z) at z * width + x); null when empty.
    virtual u16* getData() = 0;
};

class IEditableHeightMap : public IBase
{
public:
    static constexpr u32 IID = 0x6c5fc3fd;

    // Reads name + ".raw" (and name + "_d.raw" beside an 8-bit file).
    virtual bool load(const std::string& name) = 0;
    // Writes name + ".raw": 16-bit samples, or with eightBit the high bytes (and, with
    // writeLowBytes, the low bytes to name + "_d.raw").
    virtual bool save(const std::string& name, bool eightBit, bool writeLowBytes) = 0;
    // The brushes lay the brush's sample (0, 0) on map sample (x, z), wrapping at the edges.
    virtual void addScaled(float x, float z, IHeightMap* brush, float scale) = 0;
    virtual void add(float x, float z, IHeightMap* brush) = 0;
    virtual void subtractScaled(float x, float z, IHeightMap* brush, float scale) = 0;
    virtual void subtract(float x, float z, IHeightMap* brush) = 0;
    // Moves each sample towards level by the brush's weight (65535 = all the way).
    virtual void blendToward(float x, float z, IHeightMap* brush, float level) = 0;
    // Sets the samples of a width x height rectangle at (x, z) to value.
    virtual void fillRect(float x, float z, float width, float height, float value) = 0;
    // Moves each sample under a non-zero brush weight towards the mean of its 3 x 3
    // neighbourhood (taken before any change).
    virtual void smooth(float x, float z, IHeightMap* brush, float strength) = 0;
};

class HeightMap final : public RefCounted<IHeightMap, IEditableHeightMap>
{
public:
    static constexpr u32 ClassId = 0x8b039bfd;
    static constexpr i32 MaxSide = 2048;

    HeightMap() = default;
    HeightMap(const HeightMap&) = delete;
    HeightMap& operator=(const HeightMap&) = delete;

    // 1 and IHeightMap: the map; IEditableHeightMap: its editing side.
    IBase* queryInterface(u32 iid) override;

    void unload() override;
    bool intersectRay(const Vec3& start, const Vec3& end, const Vec3& direction, Vec3& hit) override;
    i32 getWidth() override { return width; }
    i32 getHeight() override { return width; }
    i32 getSample(i32 x, i32 z) override
    {
        if (samples.empty()) return 0;
        return samples[(u32(z & mask) << shift) + u32(x & mask)];
    }
    u16* getData() override { return samples.empty() ? nullptr : samples.data(); }

    bool load(const std::string& name) override;
    bool save(const std::string& name, bool eightBit, bool writeLowBytes) override;
    void addScaled(float x, float z, IHeightMap* brush, float scale) override;
    void add(float x, float z, IHeightMap* brush) override;
    void subtractScaled(float x, float z, IHeightMap* brush, float scale) override;
    void subtract(float x, float z, IHeightMap* brush) override;
    void blendToward(float x, float z, IHeightMap* brush, float level) override;
    void fillRect(float x, float z, float width, float height, float value) override;
    void smooth(float x, float z, IHeightMap* brush, float strength) override;

    // Makes this map n x n samples taken from data (n a power of two up to MaxSide);
    // false, the map empty, otherwise. For tools and tests.
    bool assign(i32 n, const std::vector<u16>& data);

private:
    ~HeightMap() override = default;

    // Calls apply(sample, brushValue) for every map sample the brush covers at (x, z).
    template <class Apply> void forBrush(float x, float z, IHeightMap* brush, Apply apply);
    // The ray against cell (cx, cz)'s two triangles; skipped when every corner lies below
    // floorHeight.
    bool intersectCell(i32 cx, i32 cz, const Vec3& start, const Vec3& direction, float floorHeight,
                       Vec3& hit);
    void setSide(i32 n);

    i32 width = 0;
    i32 shift = 0;
    i32 mask = 0;
    std::vector<u16> samples;
};
} // namespace vesk::tyr3::geom
