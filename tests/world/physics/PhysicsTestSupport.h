// Test helpers of the physics tests: the world and physics modules registered once per
// process, a fixture that lays out the object grid and empties the managers and the
// physics settings afterwards, a box geometry whose collision mesh is a cube (its eight
// corners as vertices, its twelve triangles as faces), and bodies made from SimpleObject
// templates with that geometry.
#pragma once

#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/ObjectGeometry.h"
#include "world/PhysicsInterfaces.h"
#include "world/SimpleObjectTemplate.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace physicstest
{
using vesk::tyr3::BoundingBox;
using vesk::tyr3::i32;
using vesk::tyr3::IBase;
using vesk::tyr3::Mat4;
using vesk::tyr3::u32;
using vesk::tyr3::Vec3;

// Registers the memory, world and physics modules, makes the singletons, runs start-up.
void startPhysicsWorld();

// A box of the given half extents around the origin: its collision mesh has the eight
// corners (material vertexMaterial) and the twelve faces (material faceMaterial), answered
// as outward faces by the segment test.
class CubeGeometry final : public vesk::tyr3::RefCounted<vesk::tyr3::geom::IGeometry>
{
public:
    explicit CubeGeometry(const Vec3& half, u32 vertexMaterial = 0, u32 faceMaterial = 0);

    IBase* queryInterface(u32 iid) override;
    void render(IBase*, IBase*) override {}
    i32 getRenderPass() override { return 0; }
    bool acceptsRenderer(IBase*) override { return false; }
    vesk::tyr3::geom::IGeometryTemplate* getTemplate() override { return nullptr; }
    const BoundingBox& getBoundingBox() override { return box; }
    float getRadius() override { return box.radius; }
    void setTransform(const Mat4&) override {}
    void setTransformLocked(bool) override {}
    void setLightLevel(float, float) override {}

    bool intersect(const Mat4& transform, const Vec3& start, const Vec3& direction, Vec3& normal, Vec3& point,
                   float& facing, float& depth, u32* material);

    std::vector<vesk::tyr3::geom::CollisionVertex> vertices;
    u32 faceMaterial;

private:
    class Faces final : public vesk::tyr3::geom::ICollisionMesh
    {
    public:
        explicit Faces(CubeGeometry& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        bool intersectSegment(bool, const Mat4& transform, const Vec3& start, const Vec3& direction,
                              Vec3& normal, Vec3& point, float& facing, float& depth, u32* material) override
        {
            return owner.intersect(transform, start, direction, normal, point, facing, depth, material);
        }

    private:
        CubeGeometry& owner;
    };
    class Data final : public vesk::tyr3::geom::ICollisionMeshData
    {
    public:
        explicit Data(CubeGeometry& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        void setCollisionLod(i32 level) override { selected = level; }
        i32 getCollisionLod() override { return selected; }
        i32 getCollisionLodCount() override { return levels; }
        u32 getVertexCount() override { return u32(owner.vertices.size()); }
        const vesk::tyr3::geom::CollisionVertex* getVertices() override { return owner.vertices.data(); }
        u32 getFaceCount() override { return 12; }
        const vesk::tyr3::geom::CollisionFaceRecord* getFaces() override { return nullptr; }

        i32 selected = -1;
        i32 levels = 0;

    private:
        CubeGeometry& owner;
    };

    BoundingBox box;
    Faces faceView{*this};

public:
    Data data{*this};
};

// Attaches a CubeGeometry of the named half extents for each geometry name it knows (the
// sample tank's meshes by default); refuses any other name.
class CubeGeometrySource final : public vesk::tyr3::world::IGeometrySource
{
public:
    bool attachGeometry(vesk::tyr3::world::IObject* o, const std::string& name) override;

    std::map<std::string, Vec3> halves{{"Tank", Vec3(1.5f, 0.4f, 3.4f)},
                                       {"TankWheel", Vec3(0.15f, 0.35f, 0.35f)}};
};

class PhysicsFixture : public ::testing::Test
{
protected:
    PhysicsFixture();
    ~PhysicsFixture() override;

    // A template "name" of class SimpleObject with the physics flags and settings given.
    vesk::tyr3::world::SimpleObjectTemplate* makeTemplate(const std::string& name,
                                                          vesk::tyr3::u8 physicsFlags);
    // An object of the template at position, with a cube geometry of half extents half
    // (none for a zero vector), initialised into the world.
    vesk::tyr3::world::IObject* makeBody(vesk::tyr3::world::SimpleObjectTemplate* t, const Vec3& position,
                                         const Vec3& half = Vec3(0.5f, 0.5f, 0.5f));
    static vesk::tyr3::world::IPhysicsNode* nodeOf(vesk::tyr3::world::IObject* o);
    static vesk::tyr3::world::IResponsePhysics* responseOf(vesk::tyr3::world::IObject* o);
    static vesk::tyr3::world::IPhysicsSystem& system();
};

// The flags of a template whose objects move, collide and respond.
constexpr vesk::tyr3::u8 MobileBodyFlags = vesk::tyr3::world::PhysicsFlags::IsBundable |
                                           vesk::tyr3::world::PhysicsFlags::HasMobilePhysics |
                                           vesk::tyr3::world::PhysicsFlags::HasCollisionPhysics |
                                           vesk::tyr3::world::PhysicsFlags::HasResponsePhysics;
constexpr vesk::tyr3::u8 PointBodyFlags = MobileBodyFlags | vesk::tyr3::world::PhysicsFlags::HasPointPhysics;
constexpr vesk::tyr3::u8 StaticBodyFlags = vesk::tyr3::world::PhysicsFlags::IsBundable |
                                           vesk::tyr3::world::PhysicsFlags::HasCollisionPhysics |
                                           vesk::tyr3::world::PhysicsFlags::HasResponsePhysics;
} // namespace physicstest
