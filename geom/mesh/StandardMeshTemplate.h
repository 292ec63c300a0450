// The StandardMesh template ("vesk.tyr3.geom.GeometryTemplate.StandardMesh", class id
// 0x838f54fd): the geometry template of every static mesh. It reads one ".sm" file on first
// use (path prefix + file name + ".sm", "StandardMesh/" by default; the AI meshes use
// "AIMeshes/") into levels of detail of materials with the renderer's vertex and index
// blocks, shadow LODs, collision meshes and a portal mesh, holds the drawing settings the
// console gives it and makes one StandardMesh geometry per world object.
//
//   GeometryTemplate.create StandardMesh bunker
//   GeometryTemplate.file buildings/bunker        // StandardMesh/buildings/bunker.sm
//   GeometryTemplate.setLodRange 1 100 2 250 3 600
//
// The reading steps are virtual operations of IStandardMeshTemplate so that a derived
// template (the animated meshes) can replace some of them. A file that fails to read
// leaves the template empty and unloaded (never half-read).
#pragma once

#include "geom/mesh/MeshMaterial.h"
#include "geom/mesh/StandardMeshFile.h"
#include "geom/templates/GeometryInterfaces.h"

#include <map>
#include <string>
#include <vector>

namespace vesk::tyr3::io
{
class Stream;
}

namespace vesk::tyr3::rend
{
class ISubShaderBuilder;
class IStandardMeshSubShaderBuilder;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::geom
{
class CollisionBlockReader;
class IPortalPolygons;
class IPortalCrossing;
using IPortalMesh = IPortalPolygons;
using IPortalMeshCollision = IPortalCrossing;

class IStandardMeshTemplate : public IGeometryTemplate
{
public:
    static constexpr u32 IID = 0x43b6c2fe;

    virtual void setFileName(const std::string& name) = 0;
    virtual const std::string& getFileName() = 0;
    virtual u32 getLodCount() = 0;
    // Indexes from 0 to 9; others are refused with a log line.
    virtual void setLodDistance(u32 index, float distance) = 0;
    // 0.0 for an index at or beyond the LOD count.
    virtual float getLodDistance(u32 index) = 0;
    virtual bool reload() = 0;
    virtual void setTextureFadeMaxDist(float distance) = 0;
    virtual float getTextureFadeMaxDist() = 0;
    virtual void setAlphaLodDistance(float distance) = 0;
    virtual float getAlphaLodDistance() = 0;
    virtual void setAlphaTestValue(float value) = 0;
    virtual float getAlphaTestValue() = 0;
    virtual void setTriangleSortLodDistance(float distance) = 0;
    virtual float getTriangleSortLodDistance() = 0;
    virtual void setShadowClusterName(const std::string& name) = 0;
    virtual const std::string& getShadowClusterName() = 0;
    virtual void setHasDynamicShadow(bool on) = 0;
    virtual bool getHasDynamicShadow() = 0;
    virtual void setShadowAmbient(const Vec3& ambient) = 0;
    virtual const Vec3& getShadowAmbient() = 0;
    virtual void setCullFactor(float factor) = 0;
    virtual float getCullFactor() = 0;
    virtual void setPathPrefix(const std::string& prefix) = 0;
    // "StandardMesh/" until a prefix is set.
    virtual const std::string& getPathPrefix() = 0;
    virtual bool load() = 0;
    virtual void unload() = 0;
    // The reading steps, in file order.
    virtual bool readFile(io::Stream* stream) = 0;
    virtual bool loadFile() = 0;
    virtual bool readHeader(CollisionBlockReader& in) = 0;
    virtual bool readCollisionMeshes(CollisionBlockReader& in) = 0;
    virtual bool readLods(CollisionBlockReader& in) = 0;
    virtual bool readLod(CollisionBlockReader& in, MeshLod& lod, u32 index) = 0;
    virtual bool readShadowLods(CollisionBlockReader& in) = 0;
    virtual bool readShadowLod(CollisionBlockReader& in, MeshLod& lod, u32 number) = 0;
    virtual bool readPortalMesh(CollisionBlockReader& in) = 0;
    virtual bool isAnimated() = 0;
    virtual bool loadShaders() = 0;
    // The geometry instance of the template with one reference for the caller, or null.
    virtual IGeometry* createGeometryInstance() = 0;
    // Told by an instance of the template that is going away.
    virtual void instanceEnded(IGeometry* instance) = 0;
};

// The StandardMesh console setting "simplifyMeshes": LODs of static meshes read while it
// is on are merged into one material each.
i32& simplifyMeshesSetting();

// The shader of a material of the mesh file: "StandardMesh/" + file + "/" + material, also for
// AI meshes; a material beginning with "/" names its shader from the root.
std::string meshShaderPath(const std::string& fileName, const std::string& materialName);

// The settings of a new template.
struct MeshTemplateDefaults
{
    static float lodDistance(u32 index) { return 150.0f * float(index); }
    float textureFadeMaxDist = 200.0f;
    float alphaLodDistance = 100.0f;
    float triangleSortLodDistance = 10.0f;
    float alphaTestValue = 0.0f;
    Vec3 shadowAmbient;
    float cullFactor = 0.03f;
    Vec3 scale{1.0f, 1.0f, 1.0f};
};

class StandardMeshTemplate : public RefCounted<IStandardMeshTemplate>
{
public:
    static constexpr u32 ClassId = 0x838f54fd;

    StandardMeshTemplate();
    StandardMeshTemplate(const StandardMeshTemplate&) = delete;
    StandardMeshTemplate& operator=(const StandardMeshTemplate&) = delete;

    IBase* queryInterface(u32 iid) override;

    // IGeometryTemplate
    u32 getClassId() override { return ClassId; }
    void setName(const std::string& name) override;
    const std::string& getName() override { return name; }
    // Loads on first use; null when the file does not load.
    IGeometry* createGeometry() override;

    // IStandardMeshTemplate
    void setFileName(const std::string& n) override { fileName = n; }
    const std::string& getFileName() override { return fileName; }
    u32 getLodCount() override { return u32(lods.size()); }
    void setLodDistance(u32 index, float distance) override;
    float getLodDistance(u32 index) override;
    bool reload() override;
    void setTextureFadeMaxDist(float distance) override;
    float getTextureFadeMaxDist() override { return textureFadeMaxDist; }
    void setAlphaLodDistance(float d) override { alphaLodDistance = d; }
    float getAlphaLodDistance() override { return alphaLodDistance; }
    void setAlphaTestValue(float v) override { alphaTestValue = v; }
    float getAlphaTestValue() override { return alphaTestValue; }
    void setTriangleSortLodDistance(float d) override { triangleSortLodDistance = d; }
    float getTriangleSortLodDistance() override { return triangleSortLodDistance; }
    void setShadowClusterName(const std::string& n) override { shadowClusterName = n; }
    const std::string& getShadowClusterName() override { return shadowClusterName; }
    void setHasDynamicShadow(bool on) override { hasDynamicShadow = on; }
    bool getHasDynamicShadow() override { return hasDynamicShadow; }
    void setShadowAmbient(const Vec3& a) override { shadowAmbient = a; }
    const Vec3& getShadowAmbient() override { return shadowAmbient; }
    void setCullFactor(float f) override { cullFactor = f; }
    float getCullFactor() override { return cullFactor; }
    void setPathPrefix(const std::string& prefix) override;
    const std::string& getPathPrefix() override;
    bool load() override;
    void unload() override;
    bool readFile(io::Stream* stream) override;
    bool loadFile() override;
    bool readHeader(CollisionBlockReader& in) override;
    bool readCollisionMeshes(CollisionBlockReader& in) override;
    bool readLods(CollisionBlockReader& in) override;
    bool readLod(CollisionBlockReader& in, MeshLod& lod, u32 index) override;
    bool readShadowLods(CollisionBlockReader& in) override;
    bool readShadowLod(CollisionBlockReader& in, MeshLod& lod, u32 number) override;
    bool readPortalMesh(CollisionBlockReader& in) override;
    bool isAnimated() override { return false; }
    bool loadShaders() override;
    IGeometry* createGeometryInstance() override;
    void instanceEnded(IGeometry*) override {}

    // IScalable
    void setScale(const Vec3& s) { scale = s; }
    const Vec3& getScale() { return scale; }
    // IConScriptWriter: the create line, the file and the settings that differ from a new
    // template's, so that a saved template comes back as it was.
    bool printScript(io::Stream* out);

    // What the instances and their drawing read.
    bool isLoaded() const { return loaded; }
    u32 getVersion() const { return version; }
    u8 getFirstLodOnly() const { return firstLodOnly; }
    const BoundingBox& getBoundingBox() const { return box; }
    float getRadius() const { return radius; }
    i32 getRenderPass() const { return renderPass; }
    float getTextureFadeInverseSquare() const { return textureFadeInverseSquare; }
    const std::vector<MeshLod>& getLods() const { return lods; }
    const std::vector<MeshLod>& getShadowLods() const { return shadowLods; }
    const std::map<u32, std::map<u32, MeshMaterial>>& getLodMaterialTable() const { return lodMaterialTable; }
    // The raw table of ten distances.
    float lodDistanceEntry(u32 index) const { return index < MaxMeshLods ? lodDistances[index] : 0.0f; }
    // Collision meshes, one per collision level of detail, with their data interfaces.
    u32 getCollisionMeshCount() const { return u32(collisionMeshes.size()); }
    ICollisionMesh* getCollisionMesh(u32 index) const;
    ICollisionMeshData* getCollisionMeshData(u32 index) const;
    // The collision level of detail all instances share.
    i32 getCollisionLod() const { return collisionLod; }
    void setCollisionLodEntry(i32 lod) { collisionLod = lod; }
    IPortalMesh* getPortalMesh() const { return portalMesh; }
    IPortalMeshCollision* getPortalCollision() const { return portalCollision; }
    rend::IStandardMeshSubShaderBuilder* getSubShaderBuilder() const { return subShaderBuilder; }
    // Debug blocks of the collision mesh drawing, kept per template.
    CollisionDebugBlocks& getCollisionDebugBlocks() { return collisionDebug; }

protected:
    ~StandardMeshTemplate() override;

    // The type name of the template's create line, and lines of its own kind after it.
    virtual const char* scriptTypeName() const { return "StandardMesh"; }
    virtual void appendKindScript(std::string&) const {}
    // Drops everything a read put in the template (a failed read leaves nothing half-read).
    void clearFileData();
    void finishLod(MeshLod& lod);
    // Merges the LOD into one material; false (the LOD keeps its materials, with blocks)
    // when its materials cannot share one vertex block.
    bool mergeLod(MeshLod& lod);
    void releaseCollisionMeshes();
    void releasePortalMesh();

    std::string name;
    std::string fileName;
    std::string pathPrefix;
    bool hasPathPrefix = false;
    u32 version = 0;
    bool loaded = false;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    BoundingBox box;
    float radius = 0.0f;
    i32 renderPass = 1;
    float textureFadeMaxDist = 200.0f;
    float textureFadeInverseSquare = 1.0f / 40000.0f;
    std::vector<MeshLod> lods;
    std::vector<MeshLod> shadowLods;
    bool hasDynamicShadow = false;
    std::map<u32, std::map<u32, MeshMaterial>> lodMaterialTable;
    float lodDistances[MaxMeshLods] = {};
    u8 firstLodOnly = 0;
    float alphaLodDistance = 100.0f;
    float triangleSortLodDistance = 10.0f;
    float alphaTestValue = 0.0f;
    Vec3 shadowAmbient;
    float cullFactor = 0.03f;
    std::string shadowClusterName;
    std::string creationConsoleText;
    u32 creationClusterValue = 0;
    std::vector<ICollisionMesh*> collisionMeshes;       // one reference each
    std::vector<ICollisionMeshData*> collisionMeshData; // one reference each, parallel
    i32 collisionLod = 0;
    IPortalMesh* portalMesh = nullptr;                               // one reference
    IPortalMeshCollision* portalCollision = nullptr;                 // one reference
    rend::IStandardMeshSubShaderBuilder* subShaderBuilder = nullptr; // one reference
    CollisionDebugBlocks collisionDebug;
    bool booked = false;

    // Reader state of one read: the skip flag, the vertex count of the last material.
    bool skipLods = false;
    u32 lastVertexCount = 0;

    ScalablePart<StandardMeshTemplate> scalable{*this};
    ScriptWriterPart<StandardMeshTemplate> writer{*this};

    class FilePart final : public InterfacePart<IGeometryFileTemplate, StandardMeshTemplate>
    {
    public:
        using InterfacePart::InterfacePart;
        bool setFileName(const std::string& n) override
        {
            owner.setFileName(n);
            return true;
        }
    };
    FilePart filePart{*this};
};

// The memory-statistics category of mesh templates and instances.
constexpr const char* StandardMeshStatisticsCategory = "StandardMeshTemplate";
} // namespace vesk::tyr3::geom
