// The height map and terrain as the geometry sees them, and their inert placeholders: the
// null height map (the "HeightMap" singleton until the application puts the real class in
// its place) and the null terrain (flat ground at height 10, the program-wide terrain
// until a level sets one). The terrain subsystem implements the full interfaces.
//
//   ITerrain* t = queryInterfaceAs<ITerrain>(currentTerrain());
//   float h = t->getHeight(x, z);
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"
#include "geom/collision/CollisionInterfaces.h"
#include "geom/templates/GeometryInterfaces.h"

namespace vesk::tyr3::geom
{
class IHeightMap : public IBase
{
public:
    static constexpr u32 IID = 0x6fb4f5fd;

    virtual void unload() = 0;
    virtual bool load(const std::string& name, i32 a, i32 b, i32 c) = 0;
    virtual i32 getWidth() = 0;
    virtual i32 getHeight() = 0;
    // The sample at (x, z); -1 where there is none.
    virtual i32 getSample(i32 x, i32 z) = 0;
    virtual const void* getData() = 0;
};

// The operations of the terrain that the geometry calls.
class ITerrain : public IBase
{
public:
    static constexpr u32 IID = 0x5fc276fe;

    // The ground height under (x, z).
    virtual float getHeight(float x, float z) = 0;
    // How far the position lies above the ground.
    virtual float getHeightAboveGround(const Vec3& position) = 0;
    // The ground normal under (x, z).
    virtual void getNormal(float x, float z, Vec3& out) = 0;
    // The terrain record whose flag byte the renderer reads, or null.
    virtual void* getRecord() = 0;
    // Added to the light level of tree geometries (red, green, blue).
    virtual Vec3 getLightOffset() = 0;
};

class NullHeightMap final : public RefCounted<IHeightMap>
{
public:
    static constexpr u32 ClassId = 0x5e5beefe;

    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == IHeightMap::IID ? this : nullptr;
    }
    void unload() override {}
    bool load(const std::string&, i32, i32, i32) override { return false; }
    i32 getWidth() override { return -1; }
    i32 getHeight() override { return -1; }
    i32 getSample(i32, i32) override { return -1; }
    const void* getData() override { return nullptr; }
};

class NullTerrain final : public RefCounted<ITerrain>
{
public:
    static constexpr u32 ClassId = 0x173be5ff;
    static constexpr float GroundHeight = 10.0f;

    IBase* queryInterface(u32 iid) override;
    float getHeight(float, float) override { return GroundHeight; }
    float getHeightAboveGround(const Vec3& position) override { return position.y - GroundHeight; }
    void getNormal(float, float, Vec3& out) override { out = Vec3(0.0f, 1.0f, 0.0f); }
    void* getRecord() override { return nullptr; }
    Vec3 getLightOffset() override { return {}; }

    // The one float setting of the terrain interface (70 at creation).
    float getSetting() const { return setting; }
    void setSetting(float value) { setting = value; }

private:
    // The flat ground as a collision mesh: depth = start height - 10; a hit needs a start
    // at or below the ground and a downward direction.
    class GroundPart final : public InterfacePart<ICollisionMesh, NullTerrain>
    {
    public:
        using InterfacePart::InterfacePart;
        bool intersectSegment(bool twoSided, const Mat4& transform, const Vec3& start, const Vec3& direction,
                              Vec3& outNormal, Vec3& outPoint, float& outExtra, float& outDepth,
                              u32* material) override;
    };

    float setting = 70.0f;
    GroundPart ground{*this};
};

// The program-wide terrain object: a null terrain until setCurrentTerrain names another.
IBase* currentTerrain();
// Keeps a reference to the terrain (null: the null terrain again).
void setCurrentTerrain(IBase* terrain);
} // namespace vesk::tyr3::geom
