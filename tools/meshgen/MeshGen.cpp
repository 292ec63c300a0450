// The sample-mesh generator: writes the StandardMesh files of the sample data.
//
//   kv_meshgen <folder>                 writes <folder>/Samples/Cube.sm, Rifle.sm and <folder>/Vehicles/*.sm
//   kv_meshgen --level <folder>         writes the sample level's House, Crate and Tank
//                                       into <folder>/Sample/ (their shaders: the blocks
//                                       of "StandardMesh/Sample/Materials.rs"), each with
//                                       a collision mesh of its boxes, and the samples file
//                                       of the crate's object light map (Crate.samples)
//   kv_meshgen --ai-meshes <folder>     writes their AI meshes, boxes, into <folder>/Sample/:
//                                       House_a1.sm, Crate_a1.sm, Tank_a1.sm (the AI mesh
//                                       compiler turns each into its ".aim")
//
// Cube.sm (version 10): a cube of edge 1 about the origin in three levels of detail (486,
// 216 and 150 vertices, material "cube"), a CollisionMesh.Simple block whose top faces
// carry material 7 and the others material 1, and a one-polygon portal mesh.
// Rifle.sm: the soldier's rifle, a box of 0.06 x 0.1 x 0.8 with a collision box.
// Vehicles/*.sm: the boxes of the sample vehicles (car body and wheel, boat hull, plane
// body and wing), one level each with a collision box of material 1.
#include "geom/collision/CollisionMeshSimple.h"
#include "geom/collision/PortalMesh.h"
#include "geom/mesh/StandardMeshFileWriter.h"
#include "io/MemoryStream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
template <class Mesh> std::string blockOf(Mesh& mesh)
{
    RefPtr<io::MemoryStream> s(io::newMemoryStream());
    mesh.write(s.get());
    return std::string(reinterpret_cast<const char*>(s->getBuffer()), s->getSize());
}

struct PlacedBox
{
    Vec3 centre, half;
    // For a collision box: when not 0, its four sides are cut into upright strips no wider than
    // this. A moving object collides through the segments from its centre to its collision
    // vertices, so a thin obstacle (a tree trunk) is caught only between vertices this close.
    float strip = 0.0f;
};

// Adds the triangle of corners a, b, c facing away from the centre, of the material.
void addOutwardTriangle(std::vector<std::array<u32, 4>>& triangles,
                        const std::vector<CollisionVertex>& corners, u32 a, u32 b, u32 c, const Vec3& centre,
                        u32 material)
{
    // The face normal is (v2 - v1) x (v1 - v0): turn the triangle when it points in.
    const Vec3 v0 = corners[a].position(), v1 = corners[b].position(), v2 = corners[c].position();
    Vec3 n;
    n.cross(v2 - v1, v1 - v0);
    if (n.dot(v0 + v1 + v2 - centre * 3.0f) > 0.0f)
        triangles.push_back({a, b, c, material});
    else
        triangles.push_back({a, c, b, material});
}

// A box of eight corners, two triangles a side.
void addCornerBox(std::vector<CollisionVertex>& corners, std::vector<std::array<u32, 4>>& triangles,
                  const PlacedBox& b, u32 topMaterial, u32 otherMaterial)
{
    const u32 first = u32(corners.size());
    const Vec3& c = b.centre;
    const Vec3& h = b.half;
    for (u32 i = 0; i < 8; ++i)
        corners.push_back(
            {c.x + ((i & 4) ? h.x : -h.x), c.y + ((i & 2) ? h.y : -h.y), c.z + ((i & 1) ? h.z : -h.z), 0});
    const u32 sides[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (u32 s = 0; s < 6; ++s)
    {
        const u32 material = s == 3 ? topMaterial : otherMaterial; // side 3 has the corners with y = +h
        addOutwardTriangle(triangles, corners, first + sides[s][0], first + sides[s][1], first + sides[s][2],
                           c, material);
        addOutwardTriangle(triangles, corners, first + sides[s][0], first + sides[s][2], first + sides[s][3],
                           c, material);
    }
}

// A box whose sides are cut into upright strips: a ring of points round it at the bottom and
// one at the top, two triangles a strip, the top and the bottom fans round their middles.
void addStripBox(std::vector<CollisionVertex>& corners, std::vector<std::array<u32, 4>>& triangles,
                 const PlacedBox& b, u32 topMaterial, u32 otherMaterial)
{
    const Vec3& c = b.centre;
    const Vec3& h = b.half;
    // The ring: along each side from one corner to the next (x, z in the box's plane).
    const float xs[4] = {-h.x, h.x, h.x, -h.x}, zs[4] = {-h.z, -h.z, h.z, h.z};
    std::vector<std::pair<float, float>> ring;
    for (u32 s = 0; s < 4; ++s)
    {
        const float x0 = xs[s], z0 = zs[s], x1 = xs[(s + 1) % 4], z1 = zs[(s + 1) % 4];
        const float length = std::fabs(x1 - x0) + std::fabs(z1 - z0);
        const u32 pieces = std::max(1u, u32(std::ceil(length / b.strip)));
        for (u32 k = 0; k < pieces; ++k)
        {
            const float f = float(k) / float(pieces);
            ring.emplace_back(x0 + (x1 - x0) * f, z0 + (z1 - z0) * f);
        }
    }
    const u32 n = u32(ring.size());
    const u32 bottom = u32(corners.size()), top = bottom + n, bottomMiddle = top + n,
              topMiddle = bottomMiddle + 1;
    for (float y : {-h.y, h.y})
        for (const auto& [x, z] : ring)
            corners.push_back({c.x + x, c.y + y, c.z + z, 0});
    corners.push_back({c.x, c.y - h.y, c.z, 0});
    corners.push_back({c.x, c.y + h.y, c.z, 0});
    for (u32 k = 0; k < n; ++k)
    {
        const u32 next = (k + 1) % n;
        addOutwardTriangle(triangles, corners, bottom + k, bottom + next, top + next, c, otherMaterial);
        addOutwardTriangle(triangles, corners, bottom + k, top + next, top + k, c, otherMaterial);
        addOutwardTriangle(triangles, corners, topMiddle, top + k, top + next, c, topMaterial);
        addOutwardTriangle(triangles, corners, bottomMiddle, bottom + next, bottom + k, c, otherMaterial);
    }
}

// Boxes as collision triangles facing out: those of each box's top (+y) side of topMaterial.
bool setCollisionBoxes(CollisionMeshSimple& mesh, const std::vector<PlacedBox>& boxes, u32 topMaterial,
                       u32 otherMaterial)
{
    std::vector<CollisionVertex> corners;
    std::vector<std::array<u32, 4>> triangles;
    for (const PlacedBox& b : boxes)
        if (b.strip > 0.0f)
            addStripBox(corners, triangles, b, topMaterial, otherMaterial);
        else
            addCornerBox(corners, triangles, b, topMaterial, otherMaterial);
    return mesh.setTriangles(corners, triangles);
}

// A collision block of boxes.
MeshObjectSpec collisionBoxes(const std::vector<PlacedBox>& boxes, u32 topMaterial, u32 otherMaterial)
{
    RefPtr<CollisionMeshSimple> collision(new CollisionMeshSimple);
    setCollisionBoxes(*collision, boxes, topMaterial, otherMaterial);
    return MeshObjectSpec{CollisionMeshSimpleClassId, blockOf(*collision)};
}

MeshFileSpec sampleCube()
{
    MeshFileSpec spec;
    spec.boxMin = Vec3(-0.5f, -0.5f, -0.5f);
    spec.boxMax = Vec3(0.5f, 0.5f, 0.5f);
    for (u32 divisions : {8u, 5u, 4u})
        spec.lods.push_back({boxMaterial("cube", Vec3(0.5f, 0.5f, 0.5f), divisions)});
    spec.collisionMeshes.push_back(collisionBoxes({{Vec3(), Vec3(0.5f, 0.5f, 0.5f)}}, 7, 1));
    RefPtr<PortalMesh> portal(new PortalMesh);
    portal->setPolygons(
        {{{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}}});
    spec.portal = MeshObjectSpec{PortalMeshClassId, blockOf(*portal)};
    return spec;
}

// Adds an axis box of half size h about centre c to a material of the 0x411 vertex.
void addBox(MeshMaterialSpec& material, const Vec3& c, const Vec3& h, u32 divisions)
{
    MeshMaterialSpec box = boxMaterial(material.shaderName, h, divisions);
    const u32 first = material.vertexCount();
    for (std::size_t v = 0; v + 32 <= box.vertices.size(); v += 32)
    {
        float p[3];
        std::memcpy(p, &box.vertices[v], sizeof p);
        p[0] += c.x;
        p[1] += c.y;
        p[2] += c.z;
        std::memcpy(&box.vertices[v], p, sizeof p);
    }
    material.vertices.insert(material.vertices.end(), box.vertices.begin(), box.vertices.end());
    for (u16 i : box.indexes)
        material.indexes.push_back(u16(first + i));
}

// A mesh of boxes, one material per shader, a second, coarser level of detail, a shadow
// level of all its boxes that the dynamic shadows draw, and a collision mesh (of material 1
// unless another is given), which the physics, the aim rays and the rounds hit: the boxes
// given, or without them the drawn boxes.
// Widens lo and hi to hold the box.
void growBounds(Vec3& lo, Vec3& hi, const PlacedBox& b)
{
    lo = Vec3(std::min(lo.x, b.centre.x - b.half.x), std::min(lo.y, b.centre.y - b.half.y),
              std::min(lo.z, b.centre.z - b.half.z));
    hi = Vec3(std::max(hi.x, b.centre.x + b.half.x), std::max(hi.y, b.centre.y + b.half.y),
              std::max(hi.z, b.centre.z + b.half.z));
}

MeshFileSpec boxesMesh(const std::vector<std::pair<std::string, std::vector<PlacedBox>>>& parts,
                       std::vector<PlacedBox> collision = {}, u32 collisionMaterial = 1)
{
    MeshFileSpec spec;
    MeshMaterialSpec shadow;
    shadow.shaderName = "shadow";
    for (const auto& [shader, boxes] : parts)
        for (const PlacedBox& b : boxes)
            addBox(shadow, b.centre, b.half, 1);
    spec.hasShadowLods = true;
    spec.shadowLods = {{shadowMaterial(shadow)}};
    Vec3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    for (u32 divisions : {4u, 1u})
    {
        MeshLodSpec lod;
        for (const auto& [shader, boxes] : parts)
        {
            MeshMaterialSpec material;
            material.shaderName = shader;
            for (const PlacedBox& b : boxes)
            {
                addBox(material, b.centre, b.half, divisions);
                growBounds(lo, hi, b);
            }
            lod.push_back(std::move(material));
        }
        spec.lods.push_back(std::move(lod));
    }
    spec.boxMin = lo;
    spec.boxMax = hi;
    if (collision.empty())
        for (const auto& [shader, boxes] : parts)
            collision.insert(collision.end(), boxes.begin(), boxes.end());
    spec.collisionMeshes.push_back(collisionBoxes(collision, collisionMaterial, collisionMaterial));
    return spec;
}

// Shaders of the level's meshes, named from the data folder: "StandardMesh/Sample/Materials/<block>".
std::string levelShader(const std::string& block)
{
    return "/StandardMesh/Sample/Materials/" + block;
}

// The sample meshes' boxes, shared by the drawn meshes and the AI meshes.
const PlacedBox HouseWalls{{0, 2, 0}, {4, 2, 3}};
const PlacedBox HouseRoofFront{{0, 4.4f, -1.6f}, {4.3f, 0.4f, 1.7f}};
const PlacedBox HouseRoofBack{{0, 5.0f, 0.3f}, {4.3f, 0.35f, 1.6f}};
const PlacedBox CrateBox{{0, 0.6f, 0}, {0.6f, 0.6f, 0.6f}};
const PlacedBox TankHull{{0, 1.2f, 0}, {1.5f, 0.5f, 3.4f}};
const PlacedBox TankTurret{{0, 2.1f, -0.3f}, {1.0f, 0.4f, 1.3f}};
const PlacedBox TankLeftTrack{{-1.7f, 0.55f, 0}, {0.45f, 0.55f, 3.5f}};
const PlacedBox TankRightTrack{{1.7f, 0.55f, 0}, {0.45f, 0.55f, 3.5f}};
const PlacedBox TankGun{{0, 2.15f, 2.6f}, {0.12f, 0.12f, 1.9f}};

// A house of 8 x 6 x 4 m with a roof of two slabs, standing on y = 0, and a portal in its
// door (normal out of the house: walking in enters it).
MeshFileSpec sampleHouse()
{
    MeshFileSpec spec = boxesMesh({{levelShader("Bricks"), {HouseWalls}},
                                   {levelShader("Roof"), {HouseRoofFront, HouseRoofBack}},
                                   {levelShader("Planks"), {{{0, 1.1f, 3.02f}, {0.6f, 1.1f, 0.05f}}}}});
    RefPtr<PortalMesh> door(new PortalMesh);
    door->setPolygons({{{-0.6f, 0.0f, 3.0f}, {-0.6f, 2.2f, 3.0f}, {0.6f, 2.2f, 3.0f}, {0.6f, 0.0f, 3.0f}}});
    spec.portal = MeshObjectSpec{PortalMeshClassId, blockOf(*door)};
    return spec;
}

// A crate of edge 1.2 m standing on y = 0, drawn with an object light map: its first level
// only, each side in a 12 x 12 texel tile of the light map whose samples file it ships with.
struct LightmappedMesh
{
    MeshFileSpec spec;
    std::string samples;
};

LightmappedMesh sampleCrate()
{
    LightmappedMesh crate{boxesMesh({{levelShader("Planks"), {CrateBox}}}), {}};
    crate.spec.firstLodOnly = 1;
    crate.samples = addLightmapLayout(crate.spec.lods.front().front(), 4, 12);
    return crate;
}

// A tank-like vehicle of boxes: hull, tracks, turret and gun, 7 m long along z. It collides
// as one box round hull and tracks, its sides in strips of 0.1 m (so that at least two of its
// vertices' segments cross the thinnest sample trunk, 0.25 m), with the turret and the gun on top,
// all of the level's heavy armour (material 21), which the rounds that strike it meet.
constexpr u32 HeavyArmourMaterial = 21;

MeshFileSpec sampleTank()
{
    return boxesMesh({{levelShader("Camouflage"), {TankHull, TankTurret}},
                      {levelShader("Steel"), {TankLeftTrack, TankRightTrack, TankGun}}},
                     {{{0, 0.85f, 0}, {2.15f, 0.85f, 3.5f}, 0.1f}, TankTurret, TankGun}, HeavyArmourMaterial);
}

// A box of the given half extents: one level, its collision box all of material 1.
MeshFileSpec vehicleBox(const char* material, const Vec3& half)
{
    MeshFileSpec spec;
    spec.boxMin = -half;
    spec.boxMax = half;
    spec.lods.push_back({boxMaterial(material, half, 2)});
    spec.collisionMeshes.push_back(collisionBoxes({{Vec3(), half}}, 1, 1));
    return spec;
}

// The AI mesh of a sample mesh: its boxes as one plain level and as the collision mesh that
// the AI reads.
MeshFileSpec sampleAiMesh(const std::vector<PlacedBox>& boxes)
{
    MeshFileSpec out;
    MeshMaterialSpec material;
    material.shaderName = "ai";
    Vec3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    for (const PlacedBox& b : boxes)
    {
        addBox(material, b.centre, b.half, 1);
        growBounds(lo, hi, b);
    }
    out.boxMin = lo;
    out.boxMax = hi;
    out.lods.push_back({std::move(material)});
    out.collisionMeshes.push_back(collisionBoxes(boxes, 1, 1));
    return out;
}

bool writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--ai-meshes")
    {
        // The boxes of the sample level's house, crate and tank that the AI sees.
        const std::pair<const char*, std::vector<PlacedBox>> meshes[] = {
            {"House", {HouseWalls, HouseRoofFront, HouseRoofBack}},
            {"Crate", {CrateBox}},
            {"Tank", {TankHull, TankTurret, TankLeftTrack, TankRightTrack}}};
        const std::filesystem::path folder = std::filesystem::path(argv[2]) / "Sample";
        for (const auto& [name, boxes] : meshes)
        {
            const std::filesystem::path sm = folder / (std::string(name) + "_a1.sm");
            if (!writeFile(sm, writeStandardMeshFile(sampleAiMesh(boxes))))
            {
                std::fprintf(stderr, "kv_meshgen: could not write the AI mesh %s\n", name);
                return 1;
            }
        }
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--level")
    {
        const std::filesystem::path folder = std::filesystem::path(argv[2]) / "Sample";
        const LightmappedMesh crate = sampleCrate();
        const std::pair<const char*, std::string> files[] = {
            {"House.sm", writeStandardMeshFile(sampleHouse())},
            {"Crate.sm", writeStandardMeshFile(crate.spec)},
            {"Crate.samples", crate.samples},
            {"Tank.sm", writeStandardMeshFile(sampleTank())}};
        for (const auto& [name, bytes] : files)
            if (!writeFile(folder / name, bytes))
            {
                std::fprintf(stderr, "kv_meshgen: could not write %s\n", (folder / name).c_str());
                return 1;
            }
        return 0;
    }
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: kv_meshgen <folder> | --level <level folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    struct Output
    {
        std::filesystem::path path;
        MeshFileSpec spec;
    };
    // The sizes the vehicle scripts of data/Objects/Vehicles are tuned for.
    const Output outputs[] = {
        {folder / "Samples" / "Cube.sm", sampleCube()},
        // The soldier's rifle: thin enough that a crouching or lying soldier's eye stays out of it.
        {folder / "Samples" / "Rifle.sm", vehicleBox("rifle", Vec3(0.03f, 0.05f, 0.4f))},
        {folder / "Vehicles" / "CarBody.sm", vehicleBox("car_body", Vec3(1.0f, 0.4f, 2.0f))},
        {folder / "Vehicles" / "CarWheel.sm", vehicleBox("car_wheel", Vec3(0.15f, 0.35f, 0.35f))},
        {folder / "Vehicles" / "BoatHull.sm", vehicleBox("boat_hull", Vec3(2.0f, 0.5f, 4.0f))},
        {folder / "Vehicles" / "PlaneBody.sm", vehicleBox("plane_body", Vec3(0.6f, 0.5f, 3.0f))},
        {folder / "Vehicles" / "PlaneWing.sm", vehicleBox("plane_wing", Vec3(2.5f, 0.05f, 1.0f))},
    };
    for (const Output& o : outputs)
        if (!writeFile(o.path, writeStandardMeshFile(o.spec)))
        {
            std::fprintf(stderr, "kv_meshgen: could not write %s\n", o.path.c_str());
            return 1;
        }
    return 0;
}
