// The sample-mesh generator: writes the StandardMesh files of the sample data.
//
//   kv_meshgen <folder>      writes <folder>/Samples/Cube.sm and <folder>/Vehicles/*.sm
//
// Cube.sm (version 10): a cube of edge 1 about the origin in three levels of detail (486,
// 216 and 150 vertices, material "cube"), a CollisionMesh.Simple block whose top faces
// carry material 7 and the others material 1, and a one-polygon portal mesh.
// Vehicles/*.sm: the boxes of the sample vehicles (car body and wheel, boat hull, plane
// body and wing), one level each with a collision box of material 1.
#include "geom/collision/CollisionMeshSimple.h"
#include "geom/collision/PortalMesh.h"
#include "geom/mesh/StandardMeshFileWriter.h"
#include "io/MemoryStream.h"

#include <array>
#include <cstdio>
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

// The box as collision triangles facing out: the two of the top (+y) side of topMaterial.
bool setCollisionBox(CollisionMeshSimple& mesh, const Vec3& h, u32 topMaterial, u32 otherMaterial)
{
    std::vector<CollisionVertex> corners;
    for (u32 i = 0; i < 8; ++i)
        corners.push_back({(i & 4) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 1) ? h.z : -h.z, 0});
    const u32 sides[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    std::vector<std::array<u32, 4>> triangles;
    for (u32 s = 0; s < 6; ++s)
    {
        const u32 material = s == 3 ? topMaterial : otherMaterial; // side 3 has the corners with y = +h
        for (const std::array<u32, 3>& t : {std::array<u32, 3>{sides[s][0], sides[s][1], sides[s][2]},
                                            std::array<u32, 3>{sides[s][0], sides[s][2], sides[s][3]}})
        {
            // The face normal is (v2 - v1) x (v1 - v0): turn the triangle when it points in.
            const Vec3 v0 = corners[t[0]].position(), v1 = corners[t[1]].position(),
                       v2 = corners[t[2]].position();
            Vec3 n;
            n.cross(v2 - v1, v1 - v0);
            if (n.dot(v0 + v1 + v2) > 0.0f)
                triangles.push_back({t[0], t[1], t[2], material});
            else
                triangles.push_back({t[0], t[2], t[1], material});
        }
    }
    return mesh.setTriangles(corners, triangles);
}

MeshFileSpec sampleCube()
{
    MeshFileSpec spec;
    spec.boxMin = Vec3(-0.5f, -0.5f, -0.5f);
    spec.boxMax = Vec3(0.5f, 0.5f, 0.5f);
    for (u32 divisions : {8u, 5u, 4u})
        spec.lods.push_back({boxMaterial("cube", Vec3(0.5f, 0.5f, 0.5f), divisions)});
    RefPtr<CollisionMeshSimple> collision(new CollisionMeshSimple);
    setCollisionBox(*collision, Vec3(0.5f, 0.5f, 0.5f), 7, 1);
    spec.collisionMeshes.push_back(MeshObjectSpec{CollisionMeshSimpleClassId, blockOf(*collision)});
    RefPtr<PortalMesh> portal(new PortalMesh);
    portal->setPolygons(
        {{{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}}});
    spec.portal = MeshObjectSpec{PortalMeshClassId, blockOf(*portal)};
    return spec;
}

// A box of the given half extents: one level, its collision box all of material 1.
MeshFileSpec vehicleBox(const char* material, const Vec3& half)
{
    MeshFileSpec spec;
    spec.boxMin = -half;
    spec.boxMax = half;
    spec.lods.push_back({boxMaterial(material, half, 2)});
    RefPtr<CollisionMeshSimple> collision(new CollisionMeshSimple);
    setCollisionBox(*collision, half, 1, 1);
    spec.collisionMeshes.push_back(MeshObjectSpec{CollisionMeshSimpleClassId, blockOf(*collision)});
    return spec;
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
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: kv_meshgen <folder>\n");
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
