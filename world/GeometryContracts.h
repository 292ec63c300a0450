// The geometry interfaces that world objects hold their geometry component (component id
// 0x492fe0fe) to. The geometry library implements them; they are declared here, below
// it, because the world's drawer, queries, grid and lighting call them:
//
//   auto* g = interfaceCast<geom::IGeometry>(o->getComponent(ComponentId::Geometry, geom::IGeometry::IID));
//   if (g && g->getRenderPass() == geom::RenderPassTranslucent) ...
//   g->render(view, drawContext);
#pragma once

#include <vector>

#include "foundation/BoundingVolumes.h"
#include "foundation/IBase.h"
#include "foundation/MathTypes.h"

namespace vesk::tyr3::geom
{
class IGeometryTemplate;

// Render passes of getRenderPass that the object drawer tells apart: translucent
// geometry is drawn far-first after the opaque, immediate geometry while it is queued.
constexpr i32 RenderPassTranslucent = 2;
constexpr i32 RenderPassImmediate = 8;

// Interfaces the object drawer only asks for; the StandardMesh one also tells that the
// geometry takes a transparency (IGeometry::setAlpha).
constexpr u32 IID_StandardMeshGeometry = 0x282b76ff;
constexpr u32 IID_TreeGeometry = 0xa5c048fc;

class IGeometry : public IBase
{
public:
    static constexpr u32 IID = 0x492fe0fe;
    static constexpr u32 IID_Alias = 0xadcbf4fc;

    // Draws the instance with the transform its object handed it: context is the render
    // view, renderer the draw context (null for the ordinary scene).
    virtual void render(IBase* context, IBase* renderer) = 0;
    // 2 translucent, 8 drawn at once, anything else opaque.
    virtual i32 getRenderPass() = 0;
    virtual bool acceptsRenderer(IBase* renderer) = 0;
    // The template that made the instance (no reference), or null.
    virtual IGeometryTemplate* getTemplate() = 0;
    virtual const BoundingBox& getBoundingBox() = 0;
    virtual float getRadius() = 0;
    // The object's world matrix for the next drawing.
    virtual void setTransform(const Mat4& matrix) = 0;
    virtual void setTransformLocked(bool locked) = 0;
    // Moves the light level towards level (0 shadowed .. 255 lit); a fade of -1 takes it at once.
    virtual void setLightLevel(float level, float fade) = 0;
    // The object's transparency (255 opaque), for the geometries that answer the transparency
    // interface (IID_StandardMeshGeometry); the others keep none.
    virtual void setAlpha(u8) {}
};

class IScalable : public IBase
{
public:
    static constexpr u32 IID = 0xebc881fa;

    virtual void setScale(const Vec3& scale) = 0;
    virtual const Vec3& getScale() = 0;
};

class ICollisionMesh : public IBase
{
public:
    static constexpr u32 IID = 0xb54616fc;

    // The segment start .. start + direction (world) against the mesh placed by the rigid
    // transform. On a hit: the face normal and point in the world, the kind's extra value
    // (the grid and the terrain: direction . normal), the depth of the segment's end behind
    // the face, and the face material when a slot is given (a slot holding 0 on entry asks
    // to skip faces of material 90). True on a hit.
    virtual bool intersectSegment(bool twoSided, const Mat4& transform, const Vec3& start,
                                  const Vec3& direction, Vec3& outNormal, Vec3& outPoint, float& outExtra,
                                  float& outDepth, u32* material) = 0;
    // Whether the segment meets any face, one-sided as intersectSegment(false, ...) answers
    // it, without looking for the nearest hit. The base asks intersectSegment.
    virtual bool meetsSegment(const Mat4& transform, const Vec3& start, const Vec3& direction)
    {
        Vec3 normal, point;
        float extra = 0.0f, depth = 0.0f;
        return intersectSegment(false, transform, start, direction, normal, point, extra, depth, nullptr);
    }
};

// A vertex of a collision mesh file; the fourth word is the material physics reads.
struct CollisionVertex
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    u32 material = 0;

    Vec3 position() const { return {x, y, z}; }
};

// A per-face record of a collision mesh file, served unchanged to the AI.
struct CollisionFaceRecord
{
    u16 vertices[3] = {};
    u16 extra = 0;
};

class ICollisionMeshData : public IBase
{
public:
    static constexpr u32 IID = 0xd0867dfb;

    // Collision levels of detail: only mesh geometries have them.
    virtual void setCollisionLod(i32 level) = 0;
    virtual i32 getCollisionLod() = 0;
    virtual i32 getCollisionLodCount() = 0;
    virtual u32 getVertexCount() = 0;
    virtual const CollisionVertex* getVertices() = 0;
    virtual u32 getFaceCount() = 0;
    virtual const CollisionFaceRecord* getFaces() = 0;
};
// The portal polygons of a portal mesh (or of a standard mesh that carries them), in the
// object's space: the openings between regions that portal-passing objects cross. One
// interface for the world and the geometry (the geometry calls it IPortalMesh).
class IPortalPolygons : public IBase
{
public:
    static constexpr u32 IID = 0xd10dc2fb;

    virtual u32 getPolygonCount() = 0;
    // Polygon and vertex numbers must be in range (callers check getPolygonCount).
    virtual u32 getPolygonVertexCount(u32 polygon) = 0;
    virtual void copyPolygon(u32 polygon, std::vector<Vec3>& out) = 0;
    virtual const Vec3* getPolygonVertex(u32 polygon, u32 vertex) = 0;
};

// Where a segment crosses the portal polygons placed by the object's absolute matrix (the
// geometry calls it IPortalMeshCollision).
class IPortalCrossing : public IBase
{
public:
    static constexpr u32 IID = 0x8048a8fd;

    // The segment pointA .. pointB (forward) or pointB .. pointA against the portal polygons.
    // Forward reports the face whose plane the end lies deepest behind, backward the one
    // it lies least far behind: the polygon's id, its world-space normal, the crossing point
    // and the depth. True on a hit.
    virtual bool intersectSegment(u32& outPolygon, Vec3& outNormal, Vec3& outPoint, float& outDepth,
                                  const Mat4& transform, const Vec3& pointA, const Vec3& pointB,
                                  bool forward) = 0;
};
} // namespace vesk::tyr3::geom
