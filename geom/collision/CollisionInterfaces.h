// The collision and portal interfaces of the geometry: a collision mesh answers where a
// world-space segment first enters it; its data interface serves the raw vertices and
// faces (for the AI's map generation); ISerializable reads and writes the object's own
// stream block, whose class id the owner stores ahead of it:
//
//   u32 classId; streamReadU32(s, &classId);
//   auto* mesh = classRegistry().create<ICollisionMesh>(classId);   // checked by the owner
//   queryInterfaceAs<ISerializable>(mesh)->read(s);
//   if (mesh->intersectSegment(false, world, start, dir, normal, point, dot, depth, &material)) ...
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"
#include "world/GeometryContracts.h"

#include <vector>

namespace vesk::tyr3::io
{
class Stream;
}

namespace vesk::tyr3::geom
{
// A face of the split-plane face tree (32 bytes in files).
struct CollisionFace
{
    Vec3 normal;
    u32 queryMark = 0; // the last tree query that visited the face
    u32 vertices[3] = {};
    u32 material = 0;
};

// Class ids of the collision and portal classes.
constexpr u32 CollisionMeshSimpleClassId = 0xeb97c2fa;
constexpr u32 CollisionMeshGridClassId = 0x62fcc2fe;
constexpr u32 PortalMeshClassId = 0x99c3c2fc;

// Faces of this material are skipped when the caller's material slot holds 0.
constexpr u32 SkippedCollisionMaterial = 90;

// ICollisionMesh and ICollisionMeshData: world/GeometryContracts.h.

class ISerializable : public IBase
{
public:
    static constexpr u32 IID = 0x53ce75fe;

    virtual u32 getClassId() = 0;
    // Reads the object's stream block; false (and a log line) when it is not valid.
    virtual bool read(io::Stream* stream) = 0;
    virtual bool write(io::Stream* stream) = 0;
    virtual bool isSerializable() = 0;
};

class ICollisionGrid : public ICollisionMesh
{
public:
    static constexpr u32 IID = 0x852dc2fd;

    // Interpolate the corner normals of the hit triangle.
    virtual void setSmoothNormals(bool on) = 0;
    virtual bool getSmoothNormals() = 0;
};

// The portal interfaces are the world's contracts (world/GeometryContracts.h).
using IPortalMesh = IPortalPolygons;
using IPortalMeshCollision = IPortalCrossing;
} // namespace vesk::tyr3::geom
