// The StandardMesh renderer (singleton "StandardMeshRenderer", class
// "vesk.tyr3.geom.StandardMeshRenderer.Standard"): knows every mesh geometry that exists,
// collects frame by frame those that ask to be drawn and draws the lists when the frame
// flushes them, each inside one batch of the "StandardMesh" sub-shader builder. It also
// owns the object light maps of all meshes and the light-map palette.
//
//   meshRenderer()->init();                       // once the shader manager has the builder
//   ... the scene walk: geometry->render(view, nullptr) queues each mesh ...
//   meshRenderer()->drawAnimatedAndOpaque(0);
//   meshRenderer()->drawTranslucent(0);
//   meshRenderer()->drawFirstPerson(0);           // after the depth clear
//
// Queued meshes are held by reference until their list is flushed (or the renderer
// clears them), so that an object that goes away in between is never drawn freed.
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"

#include <string>
#include <vector>

namespace vesk::tyr3::rend
{
class IStandardMeshSubShaderBuilder;
class ITextureManager;
class TargaTextureHandler;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::geom
{
class StandardMeshGeometry;

// The reload notification that texture and shader managers also implement.
class IReloadNotification : public IBase
{
public:
    static constexpr u32 IID = 0x3c7b54ff;

    virtual void reloadNotification(const std::string& name, u32 flags) = 0;
};

class IStandardMeshRenderer : public IBase
{
public:
    static constexpr u32 IID = 0x822b03ff;

    virtual void addTime(float dt) = 0;
    virtual float getTime() = 0;
    // Takes the shader manager's "StandardMesh" sub-shader builder.
    virtual void init() = 0;
    virtual void drawFirstPerson(u32 ignored) = 0;
    virtual void drawAnimatedAndOpaque(u32 ignored) = 0;
    virtual void drawTranslucent(u32 ignored) = 0;
    virtual void drawAllStatic() = 0;
    virtual void registerMesh(IBase* mesh) = 0;
    virtual void unregisterMesh(IBase* mesh) = 0;
    virtual void queueMesh(StandardMeshGeometry* mesh, IBase* context, IBase* renderer) = 0;
    // Animated meshes: drawn through their skinned drawing (see queueAnimatedMesh users).
    virtual void queueAnimatedMesh(IBase* mesh, IBase* context, IBase* renderer) = 0;
    virtual void beginExternalDraw(IBase* context, bool flag) = 0;
    virtual void endExternalDraw() = 0;
    virtual void setEnabled(bool on) = 0;
    virtual bool isEnabled() = 0;
    virtual void setSwitch2(bool on) = 0;
    virtual bool getSwitch2() = 0;
    virtual void setSwitch3(bool on) = 0;
    virtual bool getSwitch3() = 0;
    virtual void setFloat1(float v) = 0;
    virtual float getFloat1() = 0;
    virtual void setFloat2(float v) = 0;
    virtual float getFloat2() = 0;
    virtual void setVector(u32 index, const Vec3& v) = 0;
    virtual const Vec3& getVector(u32 index) = 0;
    virtual void setFloatPair(float a, float b) = 0;
    virtual Vec2 getFloatPair() = 0;
    virtual void loadObjectLightmaps() = 0;
    virtual void unloadObjectLightmaps() = 0;
    virtual void loadLightmapPalette() = 0;
};

// An animated mesh the renderer draws through its own skinned drawing.
class ISkinnedDrawing : public IBase
{
public:
    static constexpr u32 IID = 0x1f246124;

    virtual void renderSkinned(IBase* context, IBase* renderer) = 0;
};

class StandardMeshRenderer final : public RefCounted<IStandardMeshRenderer>
{
public:
    static constexpr u32 ClassId = 0x044c881c;

    StandardMeshRenderer() = default;
    StandardMeshRenderer(const StandardMeshRenderer&) = delete;
    StandardMeshRenderer& operator=(const StandardMeshRenderer&) = delete;

    IBase* queryInterface(u32 iid) override;

    void addTime(float dt) override { time += dt; }
    float getTime() override { return time; }
    void init() override;
    void drawFirstPerson(u32) override;
    void drawAnimatedAndOpaque(u32) override;
    void drawTranslucent(u32) override;
    void drawAllStatic() override;
    void registerMesh(IBase* mesh) override;
    void unregisterMesh(IBase* mesh) override;
    void queueMesh(StandardMeshGeometry* mesh, IBase* context, IBase* renderer) override;
    void queueAnimatedMesh(IBase* mesh, IBase* context, IBase* renderer) override;
    void beginExternalDraw(IBase* context, bool flag) override;
    void endExternalDraw() override;
    void setEnabled(bool on) override { enabled = on; }
    bool isEnabled() override { return enabled; }
    void setSwitch2(bool on) override { switch2 = on; }
    bool getSwitch2() override { return switch2; }
    void setSwitch3(bool on) override { switch3 = on; }
    bool getSwitch3() override { return switch3; }
    void setFloat1(float v) override { float1 = v; }
    float getFloat1() override { return float1; }
    void setFloat2(float v) override { float2 = v; }
    float getFloat2() override { return float2; }
    void setVector(u32 index, const Vec3& v) override;
    const Vec3& getVector(u32 index) override;
    void setFloatPair(float a, float b) override { floatPair = Vec2(a, b); }
    Vec2 getFloatPair() override { return floatPair; }
    void loadObjectLightmaps() override;
    void unloadObjectLightmaps() override;
    void loadLightmapPalette() override;

    // The palette given to the device (red, green, blue per entry).
    const std::vector<u8>& getPalette() const { return palette; }
    bool isPaletteLoaded() const { return paletteLoaded; }
    bool areLightmapsLoaded() const { return lightmapsLoaded; }
    std::size_t getRegisteredCount() const { return meshes.size(); }
    std::size_t getOpaqueCount() const { return opaque.size(); }
    std::size_t getTranslucentCount() const { return translucent.size(); }
    std::size_t getFirstPersonCount() const { return firstPerson.size(); }
    rend::IStandardMeshSubShaderBuilder* getBuilder() const { return builder; }
    // Empties the frame lists without drawing them.
    void clearQueues();
    enum ListSet : u32
    {
        OpaqueLists = 1,      // opaque and animated
        TranslucentLists = 2, // translucent
        FirstPersonLists = 4, // first-person and animated first-person
    };
    // Empties the named lists without drawing them.
    void discardLists(u32 lists);

    // While it lives, the texture manager records no names for its pre-cache list, and
    // palettised light maps load as true colour through the palette when the device has no
    // palettised textures (the Targa handler's table, the texture manager's format mapping
    // and its recording are put back afterwards).
    class LightmapLoading
    {
    public:
        explicit LightmapLoading(const std::vector<u8>& palette);
        ~LightmapLoading();
        LightmapLoading(const LightmapLoading&) = delete;
        LightmapLoading& operator=(const LightmapLoading&) = delete;

    private:
        rend::ITextureManager* textures = nullptr;
        rend::TargaTextureHandler* targa = nullptr;
        bool convert = false;
        bool wasRecording = false;
        const u8* previousTable = nullptr;
        u32 previousMapping = 0;
        bool hadMapping = false;
        u8 table[768] = {};
    };

private:
    ~StandardMeshRenderer() override;

    class ReloadPart final : public IReloadNotification
    {
    public:
        explicit ReloadPart(StandardMeshRenderer& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        void reloadNotification(const std::string&, u32) override;

    private:
        StandardMeshRenderer& owner;
    };

    void beginBuilder(IBase* context, bool flag);
    void endBuilder();
    void drawList(std::vector<StandardMeshGeometry*>& list, bool setsOpaqueFlag);
    void drawAnimatedList(std::vector<IBase*>& list);
    static void releaseList(std::vector<StandardMeshGeometry*>& list);
    static void releaseList(std::vector<IBase*>& list);

    float time = 0.0f;
    Vec3 vectors[3];
    Vec2 floatPair{8000.0f, 10000.0f};
    std::vector<IBase*> meshes; // every registered mesh, no references
    // Frame lists: one reference per entry until the flush.
    std::vector<StandardMeshGeometry*> opaque, translucent, firstPerson;
    std::vector<IBase*> animated, animatedFirstPerson;
    IBase* context = nullptr; // of the last queued mesh, no reference
    IBase* renderer = nullptr;
    bool enabled = true, switch2 = true, switch3 = true;
    float float1 = 40.0f, float2 = 1.0f;
    rend::IStandardMeshSubShaderBuilder* builder = nullptr; // one reference
    bool lightmapsLoaded = false;
    bool paletteLoaded = false;
    std::vector<u8> palette;
    // The palette file last read and its length: its damage is not told again.
    std::string toldPaletteFile;
    u64 toldPaletteSize = 0;
    ReloadPart reloadPart{*this};
};

// The program-wide mesh renderer (null until the geometry module made it).
IStandardMeshRenderer* meshRenderer();
// The concrete renderer behind meshRenderer(), or null.
StandardMeshRenderer* standardMeshRenderer();
// The singleton's variable, filled by the class registry.
IBase*& meshRendererVariable();

// Module-level state of the mesh drawing.
struct MeshDrawState
{
    i32 mode = 0; // 0 opaque list, 1 translucent list, 2 first-person list
    bool objectAlpha = false;
    bool shaded = false;
    bool opaqueObject = true;
    i32 collisionDebugIndex = -1; // console drawCollisionLods
};
MeshDrawState& meshDrawState();

// The level directory the object light maps live under (the current game's); empty
// until the game names one.
std::string& meshLevelDirectory();
} // namespace vesk::tyr3::geom
