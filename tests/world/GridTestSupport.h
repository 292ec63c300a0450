// Test doubles of the grid, query and drawer tests: a geometry that records what is asked
// of it (draws into a shared log, light levels, levels of detail, priorities) and answers
// a sphere around its object as its collision mesh; a composite object whose radius the
// test sets; a render view with a settable camera; an environment with a light map of the
// test's making; and a fixture that lays a grid out and restores the process-wide state.
#pragma once

#include "WorldTestSupport.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/ResourcePriority.h"
#include "world/GeometryContracts.h"
#include "world/NullTerrain.h"
#include "world/WorldEnvironment.h"

#include <functional>
#include <string>
#include <vector>

namespace worldtest
{
using vesk::tyr3::BoundingBox;
using vesk::tyr3::i32;
using vesk::tyr3::IBase;
using vesk::tyr3::Mat4;
using vesk::tyr3::u32;
using vesk::tyr3::Vec3;

class TestGeometry final : public vesk::tyr3::RefCounted<vesk::tyr3::geom::IGeometry>
{
public:
    IBase* queryInterface(u32 iid) override;
    void render(IBase* context, IBase* renderer) override;
    i32 getRenderPass() override { return pass; }
    bool acceptsRenderer(IBase*) override { return true; }
    vesk::tyr3::geom::IGeometryTemplate* getTemplate() override { return nullptr; }
    const BoundingBox& getBoundingBox() override { return box; }
    float getRadius() override { return radius; }
    void setTransform(const Mat4& m) override { transform = m; }
    void setTransformLocked(bool) override {}
    void setLightLevel(float level, float fade) override
    {
        light = level;
        lightFade = fade;
        ++lightCalls;
    }
    void setAlpha(vesk::tyr3::u8 value) override
    {
        alpha = value;
        ++alphaCalls;
    }

    std::string label;
    std::vector<std::string>* drawLog = nullptr;
    IBase* lastContext = nullptr;
    IBase* lastRenderer = nullptr;
    i32 pass = 1;
    BoundingBox box;
    float radius = 1.0f;
    Mat4 transform;
    float light = -1.0f;
    float lightFade = 0.0f;
    int lightCalls = 0;
    vesk::tyr3::u8 alpha = 255;
    int alphaCalls = 0;
    // Collision: a sphere of radius around the object's matrix position.
    bool collides = false;
    int segmentTests = 0;
    // Levels of detail (answered when lodCount > 0); the level of every segment test.
    i32 lodCount = 0;
    i32 lod = 0;
    std::vector<i32> lodTested;
    bool scalable = false;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    bool prioritised = false;
    std::vector<float> priorities;
    // Extra interfaces answered with the geometry itself (StandardMesh, tree).
    std::vector<u32> markers;

private:
    bool hitSphere(const Mat4& m, const Vec3& start, const Vec3& direction, Vec3& normal, Vec3& point);

    struct CollisionPart final : vesk::tyr3::geom::ICollisionMesh
    {
        explicit CollisionPart(TestGeometry& g) : g(g) {}
        u32 addRef() override { return g.addRef(); }
        u32 release() override { return g.release(); }
        IBase* queryInterface(u32 iid) override { return g.queryInterface(iid); }
        bool intersectSegment(bool, const Mat4& m, const Vec3& start, const Vec3& direction, Vec3& normal,
                              Vec3& point, float&, float&, u32*) override
        {
            return g.hitSphere(m, start, direction, normal, point);
        }
        TestGeometry& g;
    } collisionPart{*this};
    struct LodPart final : vesk::tyr3::geom::ICollisionMeshData
    {
        explicit LodPart(TestGeometry& g) : g(g) {}
        u32 addRef() override { return g.addRef(); }
        u32 release() override { return g.release(); }
        IBase* queryInterface(u32 iid) override { return g.queryInterface(iid); }
        void setCollisionLod(i32 level) override { g.lod = level; }
        i32 getCollisionLod() override { return g.lod; }
        i32 getCollisionLodCount() override { return g.lodCount; }
        u32 getVertexCount() override { return 0; }
        const vesk::tyr3::geom::CollisionVertex* getVertices() override { return nullptr; }
        u32 getFaceCount() override { return 0; }
        const vesk::tyr3::geom::CollisionFaceRecord* getFaces() override { return nullptr; }
        TestGeometry& g;
    } lodPart{*this};
    struct ScalePart final : vesk::tyr3::geom::IScalable
    {
        explicit ScalePart(TestGeometry& g) : g(g) {}
        u32 addRef() override { return g.addRef(); }
        u32 release() override { return g.release(); }
        IBase* queryInterface(u32 iid) override { return g.queryInterface(iid); }
        void setScale(const Vec3& s) override { g.scale = s; }
        const Vec3& getScale() override { return g.scale; }
        TestGeometry& g;
    } scalePart{*this};
    struct PriorityPart final : vesk::tyr3::rend::IResourcePriority
    {
        explicit PriorityPart(TestGeometry& g) : g(g) {}
        u32 addRef() override { return g.addRef(); }
        u32 release() override { return g.release(); }
        IBase* queryInterface(u32 iid) override { return g.queryInterface(iid); }
        void setPriority(float p) override { g.priorities.push_back(p); }
        TestGeometry& g;
    } priorityPart{*this};
};

// A composite object with a radius of the test's choosing and, when asked, a TestGeometry.
class GridBall final : public vesk::tyr3::world::PlayerObject
{
public:
    explicit GridBall(float r, vesk::tyr3::world::IObjectTemplate* t = nullptr)
        : PlayerObject(t), ballRadius(r)
    {
    }
    float getRadius() override
    {
        return (flags & vesk::tyr3::world::ObjectFlags::IsDisabled) ? 0.0f : ballRadius;
    }
    void prepareDraw(float frameTime, float distance) override { prepared.push_back({frameTime, distance}); }
    void updateGeometryTransform() override { ++geometryTransforms; }
    // A new geometry as the ball's component; the ball holds the only reference.
    TestGeometry& attachGeometry();
    TestGeometry* geometry() const;

    float ballRadius;
    std::vector<std::pair<float, float>> prepared;
    int geometryTransforms = 0;
};

class TestRenderView final : public vesk::tyr3::RefCounted<vesk::tyr3::rend::IRenderView>
{
public:
    TestRenderView();
    IBase* queryInterface(u32 iid) override;
    void setViewport(u32, u32, u32, u32) override {}
    const u32* getViewport() override { return viewport; }
    bool setFieldOfView(float radians) override
    {
        fov = radians;
        return true;
    }
    float getFieldOfView() override { return fov; }
    float getReferenceFieldOfView() override { return fov; }
    float getZoom() override { return 1.0f; }
    float getInverseZoom() override { return 1.0f; }
    bool setNearPlane(float d) override
    {
        nearPlane = d;
        return true;
    }
    float getNearPlane() override { return nearPlane; }
    bool setFarPlane(float d) override
    {
        farPlane = d;
        return true;
    }
    float getFarPlane() override { return farPlane; }
    bool setAspect(float) override { return true; }
    float getAspect() override { return 1.0f; }
    void setProjectionType(u32) override {}
    u32 getProjectionType() override { return 0; }
    void setOrthoWidth(float) override {}
    float getOrthoWidth() override { return 0.0f; }
    void setOrthoHeight(float) override {}
    float getOrthoHeight() override { return 0.0f; }
    void setCameraMatrix(const Mat4& m) override { camera = m; }
    const Mat4* getCameraMatrix() override { return &camera; }
    const Mat4* getViewMatrix() override { return &camera; }
    const Mat4* getProjectionMatrix() override { return &camera; }
    const Mat4* getProjectionMatrixTransposed() override { return &camera; }
    const vesk::tyr3::rend::ViewFrustum* getFrustum() override;
    vesk::tyr3::rend::IRenderView* clone() override { return nullptr; }

    // The camera at eye looking along +z (no turn).
    void placeAt(const Vec3& eye);

    float fov;
    float nearPlane = 1.0f;
    float farPlane = 1000.0f;
    Mat4 camera;
    vesk::tyr3::rend::ViewFrustum frustum;
    u32 viewport[4] = {};
};

// A light map of the test's making (a function of the position), a sun and a pause.
class TestEnvironment final : public vesk::tyr3::world::IWorldEnvironment
{
public:
    Vec3 getSunLightDirection() override { return sun; }
    bool isGamePaused() override { return paused; }

    Vec3 cell;
    Vec3 sun;
    bool paused = false;
    std::function<float(const Vec3&)> lightmap;
    std::vector<Vec3> reads;
};

// Flat null ground whose light map and light-map cell are the environment's.
class TestTerrain final : public vesk::tyr3::geom::NullTerrain
{
public:
    explicit TestTerrain(TestEnvironment& environment) : environment(environment) {}
    const Vec3& getShadowStaticObjectsCullBox() override { return environment.cell; }
    float getLightAt(const Vec3& p) override
    {
        environment.reads.push_back(p);
        return environment.lightmap ? environment.lightmap(p) : 0.0f;
    }

private:
    TestEnvironment& environment;
};

// A world with a 2000 x 2000 grid laid out (quad trees of root radius about 2416), a
// 90-degree view at the origin looking along +z, and the test environment installed (as
// the world environment and as the terrain's queries).
class GridFixture : public WorldFixture
{
protected:
    GridFixture();
    ~GridFixture() override;

    // A ball at p, visible and in the grid (with collision unless told otherwise).
    GridBall* ball(const Vec3& p, float r, bool collision = true, bool withGeometry = true);

    TestRenderView* view;
    TestEnvironment environment;
    vesk::tyr3::world::ScopedWorldEnvironment installed{&environment};
    vesk::tyr3::RefPtr<TestTerrain> terrain{new TestTerrain(environment)};
    vesk::tyr3::geom::ScopedCurrentTerrain installedTerrain{terrain.get()};
};
} // namespace worldtest
