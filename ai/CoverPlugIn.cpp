/*
 * Turns one object's geometry into cover data and answers lookups on it. buildShape derives the
 * footprint, height, cover value, faces and mesh triangles in one go and then sets shapeBuilt, so
 * the first source wins for good. The lookups go through face(), so before buildShape they find no
 * faces and answer null or 0.
 */
#include "ai/CoverPlugIn.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::ai
{
CoverFace makeCoverFace(std::span<const Vec3> vertices)
{
    CoverFace face;
    if (vertices.size() < 3) return face;
    for (const Vec3& p : vertices)
        face.centre += p;
    face.centre *= 1.0f / f32(vertices.size());
    // Only the first three vertices fix the normal, and reversing their winding flips it.
    face.normal.cross(vertices[2] - vertices[0], vertices[1] - vertices[0]);
    face.normal.normalize();
    // Offsets along the face's horizontal direction.
    const Vec3 t(face.normal.z, 0.0f, -face.normal.x);
    // A level face has no horizontal part in its normal, so t is zero and both extents stay 0.
    for (const Vec3& p : vertices)
    {
        const f32 s = t.dot(p - face.centre);
        if (s > 0.0f) face.rightExtent = std::max(face.rightExtent, s);
        if (s <= 0.0f) face.leftExtent = std::min(face.leftExtent, s);
    }
    return face;
}

void CoverPlugIn::buildShape(const CoverShapeSource& source)
{
    if (shapeBuilt) return;
    const Vec3 size = source.boxMax - source.boxMin;
    // A box of 2 by 3 by 4 has volume 24: with 120 hit points the cover value becomes 0.2, without
    // armour 2400000. A value other than -1 set beforehand is kept.
    const f32 volume = size.x * size.y * size.z;

    Vec3 corners[8];
    boxCorners(source.boxMin, source.boxMax, corners);
    // The footprint takes world corners and keeps them in the object's frame; the box itself
    // is in the geometry's frame.
    Vec3 placed[8];
    for (int i = 0; i < 8; ++i)
        source.transform.transformPoint(corners[i], placed[i]);
    footprint = std::make_unique<AiFootprint>(placed, source.transform);
    // Measured on the untransformed corners, so turning the object does not change the height.
    f32 low = corners[0].y, high = corners[0].y;
    for (const Vec3& c : corners)
    {
        low = std::min(low, c.y);
        high = std::max(high, c.y);
    }
    height = high - low;

    // An armour without hit points counts as none rather than dividing by zero.
    if (coverValue == -1.0f)
        coverValue = source.armourHitPoints && *source.armourHitPoints > 0.0f
                         ? volume / *source.armourHitPoints
                         : volume * 100000.0f;

    faces.clear();
    for (const std::vector<Vec3>& polygon : source.polygons)
        faces.push_back(makeCoverFace(polygon));

    meshTriangles.clear();
    if (!source.geometryTemplateName.empty())
        if (std::optional<std::string> path = aiMeshFileName(source.geometryTemplateName))
            loadAiMesh(*path, meshTriangles);
    // Set even when no mesh file name was found, so that lookup is not repeated.
    shapeBuilt = true;
}

const CoverFace* CoverPlugIn::face(i32 i) const
{
    return i >= 0 && i < getFaceCount() ? &faces[size_t(i)] : nullptr;
}

const Vec3* CoverPlugIn::getFaceCentre(i32 i) const
{
    const CoverFace* f = face(i);
    return f ? &f->centre : nullptr;
}

const Vec3* CoverPlugIn::getFaceNormal(i32 i) const
{
    const CoverFace* f = face(i);
    return f ? &f->normal : nullptr;
}

f32 CoverPlugIn::getFaceRightExtent(i32 i) const
{
    const CoverFace* f = face(i);
    return f ? f->rightExtent : 0.0f;
}

f32 CoverPlugIn::getFaceLeftExtent(i32 i) const
{
    const CoverFace* f = face(i);
    return f ? f->leftExtent : 0.0f;
}
} // namespace vesk::tyr3::ai
