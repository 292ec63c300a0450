// The sample level's ground (its height map, 512 m square, without textures or drawing) and
// collision shapes of points (a soldier's feet, a box), for the benchmarks that walk soldiers
// and drive vehicles on it.
//
//   auto* ground = new benchsample::SampleGround;
//   geom::setCurrentTerrain(ground);
#pragma once

#include "geom/terrain/HeightMap.h"
#include "geom/terrain/TerrainCell.h"
#include "support/TestPaths.h"
#include "world/GeometryContracts.h"
#include "world/NullTerrain.h"

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace benchsample
{
using namespace vesk::tyr3;

// Horizontal distance between two samples: a world x or z divided by it gives the position in grid
// units, so x = 101 lies at 50.5, halfway between samples 50 and 51.
constexpr float Spacing = 2.0f;               // 512 m over 256 samples
constexpr float HeightScale = 0.25f / 256.0f; // the level's yScale per raw unit

// The sample level's ground: its height map, without textures or drawing.
class SampleGround final : public geom::NullTerrain
{
public:
    SampleGround()
    {
        std::ifstream in(std::string(KV_DATA_DIR) + "/Kv2031/Levels/Sample/Heightmap.raw", std::ios::binary);
        // The extra parentheses around the first iterator keep this line from being parsed as a
        // function declaration.
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Two bytes make one sample; the division drops an odd last byte.
        std::vector<u16> samples(bytes.size() / 2);
        // Samples are stored low byte first: bytes 0x34, 0x12 give 0x1234. The casts to u8 matter
        // where char is signed, since a low byte of 0x80 or more would otherwise sign-extend and
        // fill the high byte with ones.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = u16(u8(bytes[2 * i]) | (u8(bytes[2 * i + 1]) << 8));
        map = RefPtr<geom::HeightMap>(new geom::HeightMap);
        map->assign(256, samples);
    }
    IBase* queryInterface(u32 iid) override
    {
        // Returns the embedded member without adding a reference here, so the pointer is good only
        // while the ground lives.
        if (iid == geom::ITerrainIntersect::IID) return &surface;
        return NullTerrain::queryInterface(iid);
    }
    float getHeight(float x, float z) override
    {
        // The plane is looked up in grid units and its height is in raw units, hence the scaling
        // on both sides: a raw height of 20480 comes out as 20.
        return geom::heightMapPlane(map.get(), x / Spacing, z / Spacing).height * HeightScale;
    }
    // Negative when the point is under the ground.
    float getHeightAbove(const Vec3& p) override { return p.y - getHeight(p.x, p.z); }
    void getNormal(float x, float z, Vec3& normal) override
    {
        // The plane's slope is in raw units per cell, so both scales are needed to get a normal in
        // world proportions.
        normal = geom::cellPlaneNormal(geom::heightMapPlane(map.get(), x / Spacing, z / Spacing), Spacing,
                                       HeightScale);
    }
    float getHeightAndNormal(float x, float z, Vec3& normal) override
    {
        // One plane lookup serves both results, which therefore match what getHeight and getNormal
        // give for the same place.
        const geom::CellPlane p = geom::heightMapPlane(map.get(), x / Spacing, z / Spacing);
        normal = geom::cellPlaneNormal(p, Spacing, HeightScale);
        return p.height * HeightScale;
    }
    // Samples are unsigned, so the lowest one lies at height 0; water this far down leaves the
    // level dry.
    float getWaterLevel(float, float) override { return -1000.0f; }

private:
    // Lives inside the ground and forwards its reference counting and interface queries there, so
    // one count covers both objects and a holder of the surface keeps the ground alive.
    class Surface final : public geom::ITerrainIntersect
    {
    public:
        explicit Surface(SampleGround& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        bool intersectSegment(bool, const Mat4& reference, const Vec3& start, const Vec3& delta, Vec3& normal,
                              Vec3& point, float& facing, float& depth, u32*) override
        {
            // Uses the same map and scales as getHeight, so hits agree with the heights reported.
            // The unnamed last output is not written.
            return geom::intersectTerrainSegment(*owner.map, owner, Spacing, HeightScale, reference, start,
                                                 delta, normal, point, facing, depth);
        }

    private:
        SampleGround& owner;
    };

    RefPtr<geom::HeightMap> map;
    // Built before the constructor body fills the map; that works because it only stores the
    // reference and reads the map when called.
    Surface surface{*this};
};

// A collision shape of points only (no faces): a soldier's feet (the five points the physics
// tests) and head, or the eight corners of a box.
class CollisionPoints final
    : public RefCounted<geom::IGeometry, geom::ICollisionMeshData, geom::ICollisionMesh>
{
public:
    CollisionPoints(std::vector<geom::CollisionVertex> points, float radius) : points(std::move(points)), radius(radius)
    {
    }
    static CollisionPoints* soldierFeet()
    {
        // Points are relative to the body's middle, with the feet 0.9 below it and the head 0.9
        // above.
        return new CollisionPoints({{0, -0.9f, 0, 0},
                                    {0.2f, -0.9f, 0.2f, 0},
                                    {-0.2f, -0.9f, 0.2f, 0},
                                    {0.2f, -0.9f, -0.2f, 0},
                                    {-0.2f, -0.9f, -0.2f, 0},
                                    {0, 0.9f, 0, 0}},
                                   0.9f);
    }
    // Takes half extents: {1, 2, 2} gives a box of 2 x 4 x 4 around the origin, with radius 3, the
    // distance to each corner.
    static CollisionPoints* box(const Vec3& half)
    {
        std::vector<geom::CollisionVertex> corners;
        // The three low bits of i choose the signs of x, y and z, so i = 5 (binary 101) gives +x,
        // -y, +z.
        for (int i = 0; i < 8; ++i)
            corners.push_back({(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                               (i & 4) ? half.z : -half.z, 0});
        return new CollisionPoints(std::move(corners), half.length());
    }

    IBase* queryInterface(u32 iid) override
    {
        // Each interface is a separate base, so the cast selects the matching part of the object;
        // a plain IBase request is answered through IGeometry.
        if (iid == IBase::IID || iid == geom::IGeometry::IID) return static_cast<geom::IGeometry*>(this);
        if (iid == geom::ICollisionMeshData::IID) return static_cast<geom::ICollisionMeshData*>(this);
        if (iid == geom::ICollisionMesh::IID) return static_cast<geom::ICollisionMesh*>(this);
        return nullptr;
    }
    void render(IBase*, IBase*) override {}
    i32 getRenderPass() override { return 0; }
    bool acceptsRenderer(IBase*) override { return false; }
    geom::IGeometryTemplate* getTemplate() override { return nullptr; }
    const BoundingBox& getBoundingBox() override { return bounds; }
    float getRadius() override { return radius; }
    void setTransform(const Mat4&) override {}
    void setTransformLocked(bool) override {}
    void setLightLevel(float, float) override {}
    void setCollisionLod(i32) override {}
    i32 getCollisionLod() override { return 0; }
    i32 getCollisionLodCount() override { return 0; }
    u32 getVertexCount() override { return u32(points.size()); }
    // Stays valid as long as the object, because the points are not changed after construction.
    const geom::CollisionVertex* getVertices() override { return points.data(); }
    u32 getFaceCount() override { return 0; }
    const geom::CollisionFaceRecord* getFaces() override { return nullptr; }
    bool intersectSegment(bool, const Mat4&, const Vec3&, const Vec3&, Vec3&, Vec3&, float&, float&,
                          u32*) override
    {
        // Without faces there is nothing for a segment to hit; the output arguments keep their
        // values.
        return false;
    }

private:
    std::vector<geom::CollisionVertex> points;
    float radius;
    BoundingBox bounds;
};
} // namespace benchsample
