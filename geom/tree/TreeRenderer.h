// The tree renderer (singleton "TreeRenderer", class "vesk.tyr3.geom.TreeRenderer.Standard"):
// knows every tree geometry, keeps the sway clock and the program-wide tree settings, and
// draws the trees of one view together. Each visible tree asks to be drawn (queueTree);
// by its distance the renderer shows it as its mesh, its billboard, or both while one
// fades into the other. A batch is drawn when the view changes or the frame ends it
// (flush): billboards first, then meshes. It also photographs a template's billboard
// views into "<billboard path>/<name>.tga" (createBillboards).
//
//   treeRenderer()->addTime(dt);                      // once per frame
//   ... tree->render(view, nullptr) queues each visible tree ...
//   treeRenderer()->flush(true);                      // end of the frame's scene
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"

#include <string>
#include <vector>

namespace vesk::tyr3::rend
{
class IRenderView;
class ITexture;
class ITexture2D;
class VertexBlock;
class IVertexShaderProgram;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::geom
{
class TreeGeometry;
class TreeMesh;

class ITreeRenderer : public IBase
{
public:
    static constexpr u32 IID = 0xb80b79fc;

    virtual void init() = 0;
    // Draws the batch (true) or empties it without drawing.
    virtual void flush(bool draw) = 0;
    virtual void addTree(TreeGeometry* tree) = 0;
    virtual void removeTree(TreeGeometry* tree) = 0;
    virtual void queueTree(TreeGeometry* tree, rend::IRenderView* view, IBase* renderer) = 0;
    virtual void addTime(float seconds) = 0;
    virtual float getTime() = 0;
    virtual void setEnable(bool on) = 0;
    virtual bool getEnable() = 0;
    virtual void setSpritesEnable(bool on) = 0;
    virtual bool getSpritesEnable() = 0;
    virtual void setSwayEnable(bool on) = 0;
    virtual bool getSwayEnable() = 0;
    virtual void setSwayForceEnable(bool on) = 0;
    virtual bool getSwayForceEnable() = 0;
    virtual void setSwayDistance(float d) = 0;
    virtual float getSwayDistance() = 0;
    virtual void setSwayFadeScale(float s) = 0;
    virtual float getSwayFadeScale() = 0;
    // Also recomputes every tree's sprite gradient.
    virtual void setLightDirection(const Vec3& d) = 0;
    virtual const Vec3& getLightDirection() = 0;
    virtual void setBillboardPath(const std::string& path) = 0;
    virtual const std::string& getBillboardPath() = 0;
    virtual void setBillboardDistanceScale(float s) = 0;
    virtual float getBillboardDistanceScale() = 0;
    virtual void setBillboardFadeScale(float s) = 0;
    virtual float getBillboardFadeScale() = 0;
    virtual void createBillboards(TreeMesh* tree) = 0;
    // Also recomputes every tree's billboard colour.
    virtual void setBillboardLightScale(const Vec3& s) = 0;
    virtual const Vec3& getBillboardLightScale() = 0;
    virtual void setUseNewBillboardFadeFunc(bool on) = 0;
    virtual bool getUseNewBillboardFadeFunc() = 0;
    virtual void setMipmapBias(float b) = 0;
    virtual float getMipmapBias() = 0;
    virtual void setTextureLodBias(float b) = 0;
    virtual float getTextureLodBias() = 0;
};

// A far tree and the alpha its billboard is drawn with.
struct BillboardItem
{
    TreeGeometry* tree = nullptr;
    u8 alpha = 0;
};

// What queueTree decides for one tree: billboard fade (0..1), mesh fade, mesh drawn.
struct TreeFade
{
    float billboard = 0.0f;
    float mesh = 1.0f;
    bool drawMesh = true;
    bool drawBillboard = false;
};
// D the billboard distance, F its fade width, d the tree's (field-of-view scaled) distance.
TreeFade treeBillboardFade(float D, float F, float d, bool newFunction);

// The sway weight of a tree at squared distance d2 for sway distance D and fade scale k:
// 1 up to D x sqrt(1 - k^2), 0 at D.
float treeSwayWeight(float d2, float D, float fadeScale);

// The ordering of a cluster to draw for a view-angle fraction.
u32 treeOrderingFor(float fraction, u32 orderingCount);

// Undoes the colour pass's blending over black of one captured view (alpha 0 where the
// tree covers nothing) and copies it into columns i x (atlas width / n) of the atlas.
// Both are 32-bit (blue, green, red, alpha) images; pitches in bytes.
void copyViewToAtlas(u8* atlas, u32 atlasWidth, u32 atlasHeight, i32 atlasPitch, u8* view, u32 viewWidth,
                     u32 viewHeight, i32 viewPitch, u32 i, u32 n);

class TreeRenderer final : public RefCounted<ITreeRenderer>
{
public:
    static constexpr u32 ClassId = 0xa18554fc;

    TreeRenderer() = default;
    TreeRenderer(const TreeRenderer&) = delete;
    TreeRenderer& operator=(const TreeRenderer&) = delete;

    IBase* queryInterface(u32 iid) override;

    void init() override;
    void flush(bool draw) override;
    void addTree(TreeGeometry* tree) override { trees.push_back(tree); }
    void removeTree(TreeGeometry* tree) override;
    void queueTree(TreeGeometry* tree, rend::IRenderView* view, IBase* renderer) override;
    void addTime(float seconds) override { time += seconds; }
    float getTime() override { return time; }
    void setEnable(bool on) override { enable = on; }
    bool getEnable() override { return enable; }
    void setSpritesEnable(bool on) override { spritesEnable = on; }
    bool getSpritesEnable() override { return spritesEnable; }
    void setSwayEnable(bool on) override { swayEnable = on; }
    bool getSwayEnable() override { return swayEnable; }
    void setSwayForceEnable(bool on) override { swayForceEnable = on; }
    bool getSwayForceEnable() override { return swayForceEnable; }
    void setSwayDistance(float d) override { swayDistance = d; }
    float getSwayDistance() override { return swayDistance; }
    void setSwayFadeScale(float s) override { swayFadeScale = s; }
    float getSwayFadeScale() override { return swayFadeScale; }
    void setLightDirection(const Vec3& d) override;
    const Vec3& getLightDirection() override { return lightDirection; }
    void setBillboardPath(const std::string& path) override { billboardPath = path; }
    const std::string& getBillboardPath() override { return billboardPath; }
    void setBillboardDistanceScale(float s) override { billboardDistanceScale = s; }
    float getBillboardDistanceScale() override { return billboardDistanceScale; }
    void setBillboardFadeScale(float s) override { billboardFadeScale = s; }
    float getBillboardFadeScale() override { return billboardFadeScale; }
    void createBillboards(TreeMesh* tree) override;
    void setBillboardLightScale(const Vec3& s) override;
    const Vec3& getBillboardLightScale() override { return billboardLightScale; }
    void setUseNewBillboardFadeFunc(bool on) override { useNewBillboardFadeFunc = on; }
    bool getUseNewBillboardFadeFunc() override { return useNewBillboardFadeFunc; }
    void setMipmapBias(float b) override { mipmapBias = b; }
    float getMipmapBias() override { return mipmapBias; }
    void setTextureLodBias(float b) override { textureLodBias = b; }
    float getTextureLodBias() override { return textureLodBias; }

    // Draws the batch so far (nothing without a batch view).
    void drawQueued();
    // Draws and empties the billboard queue.
    void drawBillboards(rend::IRenderView* view);

    bool isInitialised() const { return initialised; }
    const std::vector<TreeGeometry*>& getTrees() const { return trees; }
    const std::vector<BillboardItem>& getBillboardQueue() const { return billboardQueue; }
    const std::vector<TreeGeometry*>& getMeshQueue() const { return meshQueue; }
    // Billboards drawn and texture bindings made by the last drawBillboards.
    u32 lastBillboardsDrawn = 0;
    u32 lastBillboardBinds = 0;

private:
    ~TreeRenderer() override;

    std::string billboardPath;
    Vec3 lightDirection{0.0f, -1.0f, 0.0f};
    std::vector<TreeGeometry*> trees; // no references
    std::vector<BillboardItem> billboardQueue;
    std::vector<TreeGeometry*> meshQueue;
    // The batch's view and renderer object, held until the batch is drawn or discarded.
    RefPtr<rend::IRenderView> batchView;
    RefPtr<IBase> batchRenderer;
    bool initialised = false;
    bool enable = true;
    bool spritesEnable = true;
    bool swayEnable = false;
    bool swayForceEnable = true;
    float swayDistance = 40.0f;
    float swayFadeScale = 0.7f;
    float billboardDistanceScale = 1.0f;
    float billboardFadeScale = 0.5f;
    float time = 0.0f;
    Vec3 billboardLightScale{0.5f, 0.5f, 0.5f};
    bool useNewBillboardFadeFunc = true;
    float mipmapBias = 0.0f;
    float textureLodBias = 1.9f;
};

// The program-wide tree renderer (null until the geometry module made it).
ITreeRenderer* treeRenderer();
// The concrete renderer behind treeRenderer(), or null.
TreeRenderer* standardTreeRenderer();
// The singleton's variable, filled by the class registry.
IBase*& treeRendererVariable();

// The TreeMesh templates of the geometries of the object manager's objects (those in its
// collision grid and those outside it), each once, in the order they are met.
std::vector<TreeMesh*> worldTreeMeshes();
// The billboards of every tree of the world: each template of worldTreeMeshes() has the
// tree renderer make its billboards. Not inside a frame's scene: it takes the render target.
void createWorldTreeBillboards();
} // namespace vesk::tyr3::geom
