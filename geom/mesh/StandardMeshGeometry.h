// The StandardMesh geometry: one per world object that shows a StandardMesh template. It
// holds what differs per object (placement, scale, bounding box, object alpha, light level,
// own field of view, object light map) and borrows the rest (levels of detail, materials,
// blocks, collision and portal meshes) from its template. In the ordinary scene it queues
// itself on the StandardMeshRenderer, which draws it later with the shared mesh drawing;
// other renderers (shadows, the light-map tracer) have it draw at once.
//
//   IGeometry* g = meshTemplate->createGeometry();      // registered with the renderer
//   g->setTransform(objectMatrix);                      // the object keeps the matrix alive
//   g->render(view, nullptr);                           // queued, drawn at the flush
//   queryInterfaceAs<ICollisionMesh>(g)->intersectSegment(...);   // the template's meshes
#pragma once

#include "geom/collision/CollisionInterfaces.h"
#include "geom/mesh/MeshDrawing.h"
#include "geom/mesh/MeshInterfaces.h"
#include "geom/templates/GeometryInterfaces.h"
#include "geom/templates/GeometryPools.h"

#include <string>
#include <vector>

namespace vesk::tyr3::rend
{
class ITexture;
}

namespace vesk::tyr3::geom
{
class StandardMeshTemplate;

class StandardMeshGeometry : public RefCounted<IGeometry>
{
public:
    explicit StandardMeshGeometry(StandardMeshTemplate* meshTemplate);
    StandardMeshGeometry(const StandardMeshGeometry&) = delete;
    StandardMeshGeometry& operator=(const StandardMeshGeometry&) = delete;
    // Instances come from the StandardMesh instance pool.
    KV_POOLED_GEOMETRY_RECORD(StandardMeshGeometry, GeometryPool::StandardMeshInstances)

    IBase* queryInterface(u32 iid) override;

    // IGeometry
    void render(IBase* context, IBase* renderer) override;
    i32 getRenderPass() override;
    bool acceptsRenderer(IBase* renderer) override;
    IGeometryTemplate* getTemplate() override;
    const BoundingBox& getBoundingBox() override { return box; }
    float getRadius() override { return radius; }
    void setTransform(const Mat4& matrix) override;
    void setTransformLocked(bool locked) override { transformLocked = locked; }
    void setLightLevel(float level, float fade) override;
    // Mesh operations.
    bool reload();
    void setAlpha(u8 value) override { alpha = value; }
    u8 getAlpha() const { return alpha; }
    void loadLightmap();
    void unloadLightmap();

    // IScalable
    void setScale(const Vec3& scale);
    const Vec3& getScale() { return scale; }

    // IFieldOfView
    void setFieldOfView(float value);
    float getFieldOfView() const { return fieldOfView; }

    // ILightmapTarget
    bool usesObjectLightmaps();
    ILightmapSamples* createLightmapSamples();
    bool lightmapFinished(ILightmapSamples* samples);
    // The object light map's file name for the object's place now.
    std::string lightmapFileName();

    // IConScriptWriter
    bool printScript(io::Stream* out);

    // The shared drawing of the mesh (the renderer's flush runs it).
    void drawMesh(IBase* context, IBase* renderer);
    // The level to draw for the view: the chosen one, 0 with an own field of view, else by
    // distance with the renderer's LOD percent times lodPercentFactor (v = 0 for the
    // first two). Level -1: no renderer.
    MeshLodChoice chooseLod(IBase* context, float lodPercentFactor);

    StandardMeshTemplate* getMeshTemplate() const { return meshTemplate; }
    const Mat4& getTransform() const { return *transform; }
    const Mat4& getScaledWorld() const { return scaledWorld; }
    bool isScaled() const { return scaled; }
    float getLargestScale() const { return largestScale; }
    float getLightLevel() const { return lightLevel; }
    const Mat4& getOwnProjection() const { return ownProjection; }
    rend::ITexture* getObjectLightmap() const { return objectLightmap; }
    // -1: chosen by distance.
    i32 chosenLod = -1;
    // The level the last normal drawing used (-1: none yet or not drawn).
    i32 lastDrawnLod = -1;

protected:
    ~StandardMeshGeometry() override;

    void rebuildScaledWorld();

    StandardMeshTemplate* meshTemplate; // one reference
    BoundingBox box;
    float radius = 0.0f;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    float largestScale = 1.0f;
    u8 alpha = 255;
    bool transformLocked = false;
    const Mat4* transform;
    bool scaled = false;
    Mat4 scaledWorld = Mat4::identity();
    float fieldOfView = -1.0f;
    Mat4 ownProjection = Mat4::identity();
    float lightLevel = 255.0f;
    float lightLevelStart = 255.0f;
    rend::ITexture* objectLightmap = nullptr; // one reference

private:
    class CollisionPart final : public InterfacePart<ICollisionMesh, StandardMeshGeometry>
    {
    public:
        using InterfacePart::InterfacePart;
        bool intersectSegment(bool twoSided, const Mat4& transform, const Vec3& start, const Vec3& direction,
                              Vec3& outNormal, Vec3& outPoint, float& outExtra, float& outDepth,
                              u32* material) override;
        bool meetsSegment(const Mat4& transform, const Vec3& start, const Vec3& direction) override;

    private:
        // The template's mesh of its current collision level; null without one.
        ICollisionMesh* currentMesh() const;
    };
    class CollisionDataPart final : public InterfacePart<ICollisionMeshData, StandardMeshGeometry>
    {
    public:
        using InterfacePart::InterfacePart;
        void setCollisionLod(i32 level) override;
        i32 getCollisionLod() override;
        i32 getCollisionLodCount() override;
        u32 getVertexCount() override;
        const CollisionVertex* getVertices() override;
        u32 getFaceCount() override;
        const CollisionFaceRecord* getFaces() override;

    private:
        ICollisionMeshData* current();
    };
    class PortalPart final : public InterfacePart<IPortalMesh, StandardMeshGeometry>
    {
    public:
        using InterfacePart::InterfacePart;
        u32 getPolygonCount() override;
        u32 getPolygonVertexCount(u32 polygon) override;
        void copyPolygon(u32 polygon, std::vector<Vec3>& out) override;
        const Vec3* getPolygonVertex(u32 polygon, u32 vertex) override;
    };
    class PortalCollisionPart final : public InterfacePart<IPortalMeshCollision, StandardMeshGeometry>
    {
    public:
        using InterfacePart::InterfacePart;
        bool intersectSegment(u32& outPolygon, Vec3& outNormal, Vec3& outPoint, float& outDepth,
                              const Mat4& transform, const Vec3& pointA, const Vec3& pointB,
                              bool forward) override;
    };
    class FieldOfViewPart final : public InterfacePart<IFieldOfView, StandardMeshGeometry>
    {
    public:
        using InterfacePart::InterfacePart;
        void setFieldOfView(float value) override { owner.setFieldOfView(value); }
        float getFieldOfView() override { return owner.getFieldOfView(); }
    };
    class LightmapPart final : public InterfacePart<ILightmapTarget, StandardMeshGeometry>
    {
    public:
        using InterfacePart::InterfacePart;
        bool usesObjectLightmaps() override { return owner.usesObjectLightmaps(); }
        ILightmapSamples* createLightmapSamples() override { return owner.createLightmapSamples(); }
        bool lightmapFinished(ILightmapSamples* samples) override { return owner.lightmapFinished(samples); }
    };

    ScalablePart<StandardMeshGeometry> scalable{*this};
    CollisionPart collision{*this};
    CollisionDataPart collisionData{*this};
    PortalPart portal{*this};
    PortalCollisionPart portalCollision{*this};
    FieldOfViewPart fieldOfViewPart{*this};
    LightmapPart lightmapPart{*this};
    ScriptWriterPart<StandardMeshGeometry> writer{*this};
};

// A new geometry of the template with one reference for the caller, registered with the
// StandardMeshRenderer; null ("mem err" logged) without a record of the instance pool.
IGeometry* createStandardMeshGeometry(StandardMeshTemplate* meshTemplate);
// The geometry behind a StandardMesh geometry's IGeometry (no reference), or null.
StandardMeshGeometry* asStandardMeshGeometry(IBase* geometry);
} // namespace vesk::tyr3::geom
