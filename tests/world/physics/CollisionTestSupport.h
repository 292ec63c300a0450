// Terrain and objects for the collision tests: flat ground of one material with a water
// level, installed as the current terrain for a test, and objects that record the
// collision callbacks they receive.
#pragma once

#include "PhysicsTestSupport.h"

#include "world/NullTerrain.h"
#include "world/SimpleObject.h"

#include <memory>

namespace physicstest
{
// Flat ground at height ground with one material and a water surface at water.
class FlatTerrain final : public vesk::tyr3::geom::NullTerrain
{
public:
    FlatTerrain(float ground, vesk::tyr3::u8 material, float water)
        : ground(ground), material(material), surface(*this)
    {
        setWaterLevel(water);
    }

    IBase* queryInterface(u32 iid) override
    {
        if (iid == vesk::tyr3::geom::ITerrainIntersect::IID) return &surface;
        return NullTerrain::queryInterface(iid);
    }
    // -1: no level terrain (as the null terrain).
    float getWorldSizeX() override { return worldSize; }
    float getHeight(float, float) override { return ground; }
    float getHeightAbove(const Vec3& p) override { return p.y - ground; }
    vesk::tyr3::u8 getMaterial(float, float) override { return material; }
    float getHeightAndNormal(float, float, Vec3& normal) override
    {
        normal = Vec3(0.0f, 1.0f, 0.0f);
        return ground;
    }

    float ground;
    vesk::tyr3::u8 material;
    float worldSize = -1.0f;

private:
    // The segment against the plane: a hit when it runs down into it and ends at or below it.
    class Surface final : public vesk::tyr3::geom::ITerrainIntersect
    {
    public:
        explicit Surface(FlatTerrain& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        bool intersectSegment(bool, const Mat4&, const Vec3& start, const Vec3& delta, Vec3& normal,
                              Vec3& hit, float& facing, float& depth, u32*) override
        {
            const Vec3 end = start + delta;
            if (start.y < owner.ground || end.y > owner.ground || delta.y >= -1e-5f) return false;
            normal = Vec3(0.0f, 1.0f, 0.0f);
            facing = delta.y;
            depth = end.y - owner.ground;
            hit = start + delta * ((start.y - owner.ground) / -delta.y);
            return true;
        }

    private:
        FlatTerrain& owner;
    };
    Surface surface;
};

struct CollisionRecord
{
    vesk::tyr3::world::IObject* other;
    Vec3 speed;
    Vec3 normal;
    Vec3 relativePosition;
    i32 ownMaterial;
    i32 otherMaterial;
};

// A simple object that records its collision callbacks and answers `answer`.
class RecordingObject final : public vesk::tyr3::world::SimpleObject
{
public:
    explicit RecordingObject(vesk::tyr3::world::SimpleObjectTemplate* t) : SimpleObject(t) {}
    bool handleCollision(vesk::tyr3::world::IObject* other, const Vec3* speed, const Vec3* normal,
                         const Vec3* relativePosition, i32 ownMaterial, i32 otherMaterial) override
    {
        records.push_back({other, *speed, *normal, *relativePosition, ownMaterial, otherMaterial});
        return answer;
    }
    i32 getFiringPlayerId() override { return firingPlayerId; }

    std::vector<CollisionRecord> records;
    bool answer = true;
    i32 firingPlayerId = -1;
};

// Its objects record their collisions; the template reports classId (SimpleObject's by default).
class RecordingTemplate final : public vesk::tyr3::world::SimpleObjectTemplate
{
public:
    explicit RecordingTemplate(u32 classId = SimpleObjectTemplate::ClassId) : classId(classId) {}
    u32 getClassId() override { return classId; }
    vesk::tyr3::world::IObject* createObject() override { return new (std::nothrow) RecordingObject(this); }

private:
    u32 classId;
};
} // namespace physicstest
