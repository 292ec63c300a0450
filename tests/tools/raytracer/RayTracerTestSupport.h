// The ray tracer tests' world: the renderer and tool modules registered before the world's
// singletons are made (so the "RayTracer" singleton exists as in the program), and geometries
// of a given bounding box, optionally answering a light-map receiver.
#pragma once

#include "WorldTestSupport.h"

#include "foundation/IBase.h"
#include "geom/mesh/MeshInterfaces.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"

#include <array>
#include <utility>
#include <vector>

namespace raytracertest
{
namespace tyr = vesk::tyr3;

// A geometry with a box and nothing to draw, answering the further interfaces given; the
// derived class answers them in queryInterface.
template <class... Extra> class BoxGeometryOf : public tyr::RefCounted<tyr::geom::IGeometry, Extra...>
{
public:
    explicit BoxGeometryOf(const tyr::Vec3& min = {-1, -1, -1}, const tyr::Vec3& max = {1, 1, 1})
    {
        box.min = min;
        box.max = max;
        box.updateRadii();
    }
    tyr::IBase* queryInterface(tyr::u32 iid) override
    {
        return iid == tyr::IBase::IID || iid == tyr::geom::IGeometry::IID
                   ? static_cast<tyr::geom::IGeometry*>(this)
                   : nullptr;
    }
    void render(tyr::IBase*, tyr::IBase*) override {}
    tyr::i32 getRenderPass() override { return 0; }
    bool acceptsRenderer(tyr::IBase*) override { return false; }
    tyr::geom::IGeometryTemplate* getTemplate() override { return nullptr; }
    const tyr::BoundingBox& getBoundingBox() override { return box; }
    float getRadius() override { return box.centreRadius; }
    void setTransform(const tyr::Mat4&) override { ++transformsGiven; }
    void setTransformLocked(bool) override {}
    void setLightLevel(float, float) override {}

    tyr::BoundingBox box;
    int transformsGiven = 0;
};
using BoxGeometry = BoxGeometryOf<>;

// A mesh's light-map samples: fixed positions and normals, handed out in batches; the light
// values stored back land in results (-1 until stored).
class FixedSamples final : public tyr::RefCounted<tyr::geom::ILightmapSamples>
{
public:
    tyr::IBase* queryInterface(tyr::u32 iid) override
    {
        return iid == tyr::IBase::IID || iid == tyr::geom::ILightmapSamples::IID ? this : nullptr;
    }
    bool isValid() override { return true; }
    void getInfo(tyr::geom::LightmapSample* out, tyr::u32) override;
    tyr::u32 getSamples(tyr::u32, tyr::u32 maxCount, tyr::geom::LightmapSample* out) override;
    void setResults() override;
    void setPoints(std::vector<std::pair<tyr::Vec3, tyr::Vec3>> positionsAndNormals);

    std::vector<std::pair<tyr::Vec3, tyr::Vec3>> points;
    std::vector<tyr::f32> results;
    int stores = 0;

private:
    tyr::geom::LightmapSample* batch = nullptr;
    tyr::u32 cursor = 0, batchStart = 0, batchSize = 0;
};

// A mesh geometry of the given box that takes object light maps from its FixedSamples.
class LightmappedMesh final : public BoxGeometryOf<tyr::geom::ILightmapTarget>
{
public:
    using BoxGeometryOf::BoxGeometryOf;
    tyr::IBase* queryInterface(tyr::u32 iid) override
    {
        if (iid == tyr::geom::ILightmapTarget::IID) return static_cast<tyr::geom::ILightmapTarget*>(this);
        return BoxGeometryOf::queryInterface(iid);
    }
    bool usesObjectLightmaps() override { return true; }
    tyr::geom::ILightmapSamples* createLightmapSamples() override
    {
        samples->addRef();
        return samples.get();
    }
    bool lightmapFinished(tyr::geom::ILightmapSamples* s) override
    {
        ++finished;
        if (s) s->release();
        return true;
    }

    tyr::RefPtr<FixedSamples> samples{new FixedSamples};
    int finished = 0;
};

using Triangle = std::array<tyr::Vec3, 3>;

// A geometry of the given box drawing its triangles in one list through the renderer and
// counting its draws; it takes object light maps from its FixedSamples when it has any.
class TrianglesMesh : public BoxGeometryOf<tyr::geom::ILightmapTarget>
{
public:
    TrianglesMesh(const tyr::Vec3& min, const tyr::Vec3& max, std::vector<Triangle> triangles)
        : BoxGeometryOf(min, max), triangles(std::move(triangles))
    {
    }
    tyr::IBase* queryInterface(tyr::u32 iid) override;
    void render(tyr::IBase*, tyr::IBase*) override;
    bool usesObjectLightmaps() override { return true; }
    tyr::geom::ILightmapSamples* createLightmapSamples() override
    {
        samples->addRef();
        return samples.get();
    }
    bool lightmapFinished(tyr::geom::ILightmapSamples* s) override
    {
        if (s) s->release();
        return true;
    }

    std::vector<Triangle> triangles;
    tyr::RefPtr<FixedSamples> samples{new FixedSamples};
    int draws = 0;
};

// The two triangles of the quad a, b, c, d.
std::vector<Triangle> quadTriangles(const tyr::Vec3& a, const tyr::Vec3& b, const tyr::Vec3& c,
                                    const tyr::Vec3& d);
// The 12 triangles of the faces of the axis box.
std::vector<Triangle> boxTriangles(const tyr::Vec3& min, const tyr::Vec3& max);

// The world started with the renderer and tool modules; objects and templates removed after
// each test.
class RayTracerWorld : public worldtest::WorldFixture
{
protected:
    RayTracerWorld();

    // A new object of a TestBox template of that name at the position, with the geometry (or
    // none).
    tyr::world::IObject* place(const std::string& templateName, const tyr::Vec3& position,
                               tyr::geom::IGeometry* geometry);
};
} // namespace raytracertest
