// The Cover plug-in of an AI template: how much protection an object of the template offers
// and what it looks like to the AI (footprint, height, one record per collision face, the
// triangles of its AI mesh file). Learned once, from the first object whose cover is set up,
// and shared by every object of the template afterwards.
//
//   CoverShapeSource source{boxMin, boxMax, transform, armour, polygons, "Sample/House"};
//   cover->buildShape(source);   // once; later calls change nothing
#pragma once

#include "ai/AITemplatePlugIn.h"
#include "ai/AiHelpers.h"
#include "ai/AiMeshFile.h"

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vesk::tyr3::ai
{
// One face of an object's collision geometry as cover sees it.
struct CoverFace
{
    f32 rightExtent = 0.0f; // >= 0
    f32 leftExtent = 0.0f;  // <= 0
    Vec3 centre;
    Vec3 normal;
};

// The first object's data that the shape is learned from.
struct CoverShapeSource
{
    Vec3 boxMin; // the object's geometry box
    Vec3 boxMax;
    Mat4 transform = Mat4::identity();           // the object's world transform
    std::optional<f32> armourHitPoints;          // none: the object has no armour part
    std::span<const std::vector<Vec3>> polygons; // its collision faces, in geometry order
    std::string_view geometryTemplateName;       // empty: no geometry template
};

// The face record of a polygon of at least three vertices.
CoverFace makeCoverFace(std::span<const Vec3> vertices);

class CoverPlugIn final : public AITemplatePlugIn
{
public:
    AiPlugInType getType() const override { return AiPlugInType::Cover; }
    // An AiCoverInstance (AiCoverInstance.cpp).
    AiPlugInInstance* createInstance(AiUnit* unit, AITemplate* aiTemplate) override;

    // Learns the shape once; later calls change nothing.
    void buildShape(const CoverShapeSource& source);

    // Face i of the shape; null (extents 0) outside the faces learned.
    const Vec3* getFaceCentre(i32 i) const;
    const Vec3* getFaceNormal(i32 i) const;
    f32 getFaceRightExtent(i32 i) const;
    f32 getFaceLeftExtent(i32 i) const;
    i32 getFaceCount() const { return i32(faces.size()); }

    const AiFootprint* getFootprint() const { return footprint.get(); }
    f32 getHeight() const { return height; }
    bool isShapeBuilt() const { return shapeBuilt; }
    const std::vector<AiMeshTriangle>& getMeshTriangles() const { return meshTriangles; }

    f32 coverValue = -1.0f; // -1: not set, computed by buildShape
    f32 transparency = 0.0f;

private:
    const CoverFace* face(i32 i) const;

    std::unique_ptr<AiFootprint> footprint;
    f32 height = 0.0f;
    bool shapeBuilt = false;
    std::vector<CoverFace> faces;
    std::vector<AiMeshTriangle> meshTriangles;
};
} // namespace vesk::tyr3::ai
