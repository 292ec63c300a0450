// The TreeMesh template ("vesk.tyr3.geom.GeometryTemplate.TreeMesh", class id 318068736):
// one kind of tree. It reads its ".tm" file (TreeMesh/<file>.tm) when its first tree is
// made and gives the data up when the last tree goes; all its trees draw from one vertex
// block and one index block in the block cluster "TreeMesh/<name>/BlockCluster". It holds
// the drawing settings of its trees, the sway settings they share and, when billboards
// are on, the billboard texture "<billboard path>/<name>" of the far trees.
//
//   GeometryTemplate.create TreeMesh Pine
//   GeometryTemplate.file Samples/Pine             // TreeMesh/Samples/Pine.tm
//   GeometryTemplate.billboard 1
//   GeometryTemplate.swayEnable 1
//
// A file that does not read leaves the template as it was and not loaded.
#pragma once

#include "foundation/BoundingVolumes.h"
#include "geom/templates/GeometryInterfaces.h"
#include "geom/tree/TreeMeshFile.h"
#include "geom/tree/TreeSway.h"

#include <string>
#include <vector>

namespace vesk::tyr3::rend
{
class ITexture;
class VertexBlock;
class IndexBlock;
class IVertexShaderProgram;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::geom
{
class TreeGeometry;

// Pixels across and down of one billboard view, and the number of views.
struct TreeBillboardResolution
{
    u32 x = 128, y = 128, z = 8;
    bool operator==(const TreeBillboardResolution&) const = default;
};
// Console form x "/" y "/" z; read as three numbers with one separator character each.
bool readTreeBillboardResolution(const std::string& text, TreeBillboardResolution& value);
void writeTreeBillboardResolution(const TreeBillboardResolution& value, std::string& text);

// A cluster with its texture (one reference once loaded).
struct TreeMeshCluster : TreeClusterRecord
{
    RefPtr<rend::ITexture> texture;
};

class ITreeMeshTemplate : public IGeometryTemplate
{
public:
    static constexpr u32 IID = 0xe1e1e7fb;

    virtual void setFile(const std::string& file) = 0;
    virtual const std::string& getFile() = 0;
    virtual void setAlphaTestDistance(float d) = 0;
    virtual float getAlphaTestDistance() = 0;
    virtual void setBillboard(bool on) = 0;
    virtual bool getBillboard() = 0;
    virtual void setBillboardResolution(const TreeBillboardResolution& r) = 0;
    virtual const TreeBillboardResolution& getBillboardResolution() = 0;
    virtual void setBillboardDistance(float d) = 0;
    virtual float getBillboardDistance() = 0;
    virtual void setColor(const Vec3& c) = 0;
    virtual const Vec3& getColor() = 0;
    virtual void setLightColor(const Vec3& c) = 0;
    virtual const Vec3& getLightColor() = 0;
    virtual void setShadowColor(const Vec3& c) = 0;
    virtual const Vec3& getShadowColor() = 0;
    virtual void setSpecularColor(const Vec3& c) = 0;
    virtual const Vec3& getSpecularColor() = 0;
    virtual void setSpecularPower(float p) = 0;
    virtual float getSpecularPower() = 0;
    virtual void setGradiantFactor(float f) = 0;
    virtual float getGradiantFactor() = 0;
    // Drops the cached billboard texture and, with billboards on, loads it again.
    virtual void reloadBillboardTexture() = 0;
    // Unload and load again; the billboard texture is reloaded too.
    virtual void reload() = 0;
    virtual void setSwayDirection(const Vec2& d) = 0;
    virtual const Vec2& getSwayDirection() = 0;
    virtual void setSwayWindFactor(float v) = 0;
    virtual float getSwayWindFactor() = 0;
    virtual void setSwayRangeDegrees(float v) = 0;
    virtual float getSwayRangeDegrees() = 0;
    virtual void setSwayPeriodSeconds(float v) = 0;
    virtual float getSwayPeriodSeconds() = 0;
    virtual void setSwayForceRangeDegrees(float v) = 0;
    virtual float getSwayForceRangeDegrees() = 0;
    virtual void setSwayForcePeriodSeconds(float v) = 0;
    virtual float getSwayForcePeriodSeconds() = 0;
    virtual void setSwayForceLengthSeconds(float v) = 0;
    virtual float getSwayForceLengthSeconds() = 0;
    virtual void setSwayEnable(bool on) = 0;
    virtual bool getSwayEnable() = 0;
    virtual void setMergeable(bool on) = 0;
    virtual bool getMergeable() = 0;
    virtual void setShadowAmbient(const Vec3& a) = 0;
    virtual const Vec3& getShadowAmbient() = 0;
};

class TreeMesh final : public RefCounted<ITreeMeshTemplate>
{
public:
    static constexpr u32 ClassId = 318068736;

    TreeMesh();
    TreeMesh(const TreeMesh&) = delete;
    TreeMesh& operator=(const TreeMesh&) = delete;

    IBase* queryInterface(u32 iid) override;

    // IGeometryTemplate
    u32 getClassId() override { return ClassId; }
    void setName(const std::string& n) override { name = n; }
    const std::string& getName() override { return name; }
    // Loads on first use; null when the file does not load.
    IGeometry* createGeometry() override;

    // ITreeMeshTemplate
    void setFile(const std::string& f) override { file = f; }
    const std::string& getFile() override { return file; }
    void setAlphaTestDistance(float d) override { alphaTestDistance = d; }
    float getAlphaTestDistance() override { return alphaTestDistance; }
    void setBillboard(bool on) override;
    bool getBillboard() override { return billboard; }
    void setBillboardResolution(const TreeBillboardResolution& r) override { billboardResolution = r; }
    const TreeBillboardResolution& getBillboardResolution() override { return billboardResolution; }
    void setBillboardDistance(float d) override { billboardDistance = d; }
    float getBillboardDistance() override { return billboardDistance; }
    void setColor(const Vec3& c) override { color = c; }
    const Vec3& getColor() override { return color; }
    void setLightColor(const Vec3& c) override { lightColor = c; }
    const Vec3& getLightColor() override { return lightColor; }
    void setShadowColor(const Vec3& c) override { shadowColor = c; }
    const Vec3& getShadowColor() override { return shadowColor; }
    void setSpecularColor(const Vec3& c) override { specularColor = c; }
    const Vec3& getSpecularColor() override { return specularColor; }
    void setSpecularPower(float p) override { specularPower = p; }
    float getSpecularPower() override { return specularPower; }
    void setGradiantFactor(float f) override { gradiantFactor = f; }
    float getGradiantFactor() override { return gradiantFactor; }
    void reloadBillboardTexture() override;
    void reload() override;
    void setSwayDirection(const Vec2& d) override;
    const Vec2& getSwayDirection() override { return sway.getDirection(); }
    void setSwayWindFactor(float v) override { sway.setWindFactor(v); }
    float getSwayWindFactor() override { return sway.getWindFactor(); }
    void setSwayRangeDegrees(float v) override { sway.setRange(v); }
    float getSwayRangeDegrees() override { return sway.getRange(); }
    void setSwayPeriodSeconds(float v) override { sway.setPeriod(v); }
    float getSwayPeriodSeconds() override { return sway.getPeriod(); }
    void setSwayForceRangeDegrees(float v) override { sway.setForceRange(v); }
    float getSwayForceRangeDegrees() override { return sway.getForceRange(); }
    void setSwayForcePeriodSeconds(float v) override { sway.setForcePeriod(v); }
    float getSwayForcePeriodSeconds() override { return sway.getForcePeriod(); }
    void setSwayForceLengthSeconds(float v) override { sway.setForceLength(v); }
    float getSwayForceLengthSeconds() override { return sway.getForceLength(); }
    void setSwayEnable(bool on) override { swayEnable = on; }
    bool getSwayEnable() override { return swayEnable; }
    void setMergeable(bool on) override { mergeable = on; }
    bool getMergeable() override { return mergeable; }
    void setShadowAmbient(const Vec3& a) override { shadowAmbient = a; }
    const Vec3& getShadowAmbient() override { return shadowAmbient; }

    // IScalable
    void setScale(const Vec3& s) { scale = s; }
    const Vec3& getScale() { return scale; }
    // IConScriptWriter: the create line, the file and the settings that differ from a new
    // template's, so that a saved template comes back as it was.
    bool printScript(io::Stream* out);

    // Reads the file into the loaded data; true when loaded afterwards.
    bool load();
    // Gives up the loaded data (the arrays, boxes and billboard texture stay).
    void unload();
    // Told by a tree going away; answers the trees left (0 unloads the template).
    u32 removeGeometry(TreeGeometry* tree);

    // What the trees, their drawing and the renderer read.
    bool isLoaded() const { return loaded; }
    u32 getOrderingCount() const { return orderingCount; }
    const BoundingBox& getBoundingBox() const { return box; }
    const BoundingBox& getCrownBox() const { return crownBox; }
    const Vec3& getBillboardHalfSize() const { return billboardHalfSize; }
    const std::vector<TreeMeshCluster>& getPart(u32 part) const { return parts[part]; }
    const std::vector<u8>& getVertexData() const { return vertexData; }
    const std::vector<u16>& getIndexData() const { return indexData; }
    rend::VertexBlock* getVertexBlock() const { return vertexBlock.get(); }
    rend::IndexBlock* getIndexBlock() const { return indexBlock.get(); }
    rend::IVertexShaderProgram* getSpriteShader() const { return spriteShader.get(); }
    rend::IVertexShaderProgram* getSpriteFogShader() const { return spriteFogShader.get(); }
    rend::ITexture* getBillboardTexture() const { return billboardTexture.get(); }
    TreeSwayParams& getSwayParams() { return sway; }
    // Pushes act only while this and the renderer's force switch are on.
    bool getSwayForceSwitch() const { return swayForceSwitch; }
    const std::vector<TreeGeometry*>& getInstances() const { return instances; }
    u32 getCollisionLodCount() const { return u32(collisionMeshes.size()); }
    ICollisionMesh* getCollisionMesh(u32 lod) const;
    ICollisionMeshData* getCollisionMeshData(u32 lod) const;
    u32 getCollisionLod() const { return collisionLod; }
    // False (log line) when lod is not below the LOD count.
    bool setCollisionLod(u32 lod);
    // The name of the billboard texture: billboard path + "/" + name.
    std::string billboardTextureName() const;

private:
    ~TreeMesh() override;
    void loadBillboardTexture();
    void createBlocks();

    std::vector<TreeGeometry*> instances; // no references
    std::vector<TreeMeshCluster> parts[TreeMeshPartCount];
    BoundingBox box, crownBox;
    Vec3 billboardHalfSize;
    bool loaded = false;
    std::string name, file;
    u32 orderingCount = 1;
    float alphaTestDistance = 10000.0f;
    float billboardDistance = 10000.0f;
    bool billboard = false;
    TreeBillboardResolution billboardResolution;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    Vec3 color{1.0f, 1.0f, 1.0f};
    Vec3 lightColor{1.0f, 1.0f, 1.0f};
    Vec3 shadowColor{0.3f, 0.3f, 0.3f};
    Vec3 specularColor{0.2f, 0.2f, 0.0f};
    float specularPower = 10.0f;
    float gradiantFactor = 1.0f;
    bool mergeable = false;
    Vec3 shadowAmbient;
    TreeSwayParams sway;
    bool swayDirectionSet = false;
    bool swayForceSwitch = true;
    bool swayEnable = false;
    std::vector<u8> vertexData;
    std::vector<u16> indexData;
    RefPtr<rend::VertexBlock> vertexBlock;
    RefPtr<rend::IndexBlock> indexBlock;
    RefPtr<rend::IVertexShaderProgram> spriteShader;
    RefPtr<rend::IVertexShaderProgram> spriteFogShader;
    RefPtr<rend::ITexture> billboardTexture;
    u32 collisionLod = 0;
    std::vector<RefPtr<ICollisionMesh>> collisionMeshes;

    ScalablePart<TreeMesh> scalable{*this};
    ScriptWriterPart<TreeMesh> writer{*this};
};
} // namespace vesk::tyr3::geom
