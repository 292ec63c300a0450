/*
 * Collects the meshes queued during a frame into lists and draws them later in batches, and looks
 * after the palette and loading of object light maps. Queueing sorts a mesh by alpha, own field of
 * view and render pass and takes a reference for each list entry; drawing or discarding a list
 * gives the references back and empties it. The draw calls use the context and renderer stored by
 * the latest queueing and set the shared MeshDrawState around the lists. Light maps load only
 * after the palette has been prepared.
 */
#include "geom/mesh/StandardMeshRenderer.h"
#include "geom/mesh/LightmapPalette.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "ENGINE/RendPCDX8/ShaderInterfaces.h"
#include "ENGINE/RendPCDX8/SubShaderBuilderInterfaces.h"
#include "ENGINE/RendPCDX8/TargaTextureHandler.h"
#include "foundation/Log.h"
#include "geom/mesh/StandardMeshGeometry.h"
#include "io/FileHandle.h"
#include "platform/d3d8/Device.h"

#include <algorithm>

namespace vesk::tyr3::geom
{
namespace
{
IBase* meshRendererSingleton = nullptr;

rend::IStandardMeshSubShaderBuilder* findMeshBuilder()
{
    rend::IShaderManager* shaders = rend::getShaderManager();
    return shaders ? queryInterfaceAs<rend::IStandardMeshSubShaderBuilder>(
                         shaders->getSubShaderBuilder("StandardMesh"))
                   : nullptr;
}

// The device's palette 0, or null without a device.
platform::d3d8::Device* paletteDevice()
{
    rend::IRenderer* r = rend::getRenderer();
    return r ? r->getD3DDevice() : nullptr;
}
} // namespace

// Returns the variable itself by reference, so the caller can install or clear the renderer as
// well as read it.
IBase*& meshRendererVariable()
{
    return meshRendererSingleton;
}

IStandardMeshRenderer* meshRenderer()
{
    return queryInterfaceAs<IStandardMeshRenderer>(meshRendererSingleton);
}

// The cast is unchecked: the renderer installed in the variable has to be a StandardMeshRenderer.
StandardMeshRenderer* standardMeshRenderer()
{
    return static_cast<StandardMeshRenderer*>(meshRenderer());
}

// One state for the whole program. Code that changes it for a list has to put it back, since the
// next drawing starts from whatever was left.
MeshDrawState& meshDrawState()
{
    static MeshDrawState state;
    return state;
}

// File names are appended directly to this text, so a directory stored here has to end with its
// separator.
std::string& meshLevelDirectory()
{
    static std::string directory;
    return directory;
}

StandardMeshRenderer::~StandardMeshRenderer()
{
    // Queued meshes still hold a reference each, which has to be given back here.
    clearQueues();
    if (builder) builder->release();
}

IBase* StandardMeshRenderer::queryInterface(u32 iid)
{
    if (iid == IBase::IID || iid == IStandardMeshRenderer::IID)
        return static_cast<IStandardMeshRenderer*>(this);
    if (iid == IReloadNotification::IID) return &reloadPart;
    return nullptr;
}

void StandardMeshRenderer::init()
{
    // A repeated init drops the earlier builder's reference before looking the builder up again.
    if (builder) builder->release();
    builder = findMeshBuilder();
    if (builder) builder->addRef();
}

void StandardMeshRenderer::registerMesh(IBase* mesh)
{
    // No reference is taken; the mesh must unregister before it dies.
    if (mesh) meshes.push_back(mesh);
}

void StandardMeshRenderer::unregisterMesh(IBase* mesh)
{
    auto it = std::find(meshes.begin(), meshes.end(), mesh);
    if (it == meshes.end())
    {
        KV_LOG_ERROR << "Couldn't find StandardMesh in list";
        return;
    }
    meshes.erase(it);
}

void StandardMeshRenderer::queueMesh(StandardMeshGeometry* mesh, IBase* newContext, IBase* newRenderer)
{
    if (!mesh) return;
    // One context and renderer serve all the lists, so the latest queued mesh decides what the
    // whole flush is drawn with.
    context = newContext;
    renderer = newRenderer;
    auto file = [mesh](std::vector<StandardMeshGeometry*>& list)
    {
        // The list owns this reference, so a mesh released by its object before the flush stays
        // alive until it has been drawn.
        mesh->addRef();
        list.push_back(mesh);
    };
    // Alpha is tested first: a mesh with alpha 128 goes to the translucent list even when it has
    // its own field of view.
    if (mesh->getAlpha() < 255)
        file(translucent);
    else if (mesh->getFieldOfView() != -1.0f)
        file(firstPerson);
    else
    {
        file(opaque);
        // A fully opaque mesh of render pass 2 is in both lists, with one reference for each, and
        // is drawn in both flushes.
        if (mesh->getRenderPass() == 2) file(translucent);
    }
}

void StandardMeshRenderer::queueAnimatedMesh(IBase* mesh, IBase* newContext, IBase* newRenderer)
{
    if (!mesh) return;
    context = newContext;
    renderer = newRenderer;
    auto* fov = queryInterfaceAs<IFieldOfView>(mesh);
    mesh->addRef();
    (fov && fov->getFieldOfView() != -1.0f ? animatedFirstPerson : animated).push_back(mesh);
}

void StandardMeshRenderer::releaseList(std::vector<StandardMeshGeometry*>& list)
{
    for (StandardMeshGeometry* g : list)
        g->release();
    list.clear();
}

void StandardMeshRenderer::releaseList(std::vector<IBase*>& list)
{
    for (IBase* g : list)
        g->release();
    list.clear();
}

void StandardMeshRenderer::clearQueues()
{
    discardLists(OpaqueLists | TranslucentLists | FirstPersonLists);
}

// The argument is a set of bits, and the opaque and first-person bits also cover the matching
// animated lists.
void StandardMeshRenderer::discardLists(u32 lists)
{
    if (lists & OpaqueLists)
    {
        releaseList(opaque);
        releaseList(animated);
    }
    if (lists & TranslucentLists) releaseList(translucent);
    if (lists & FirstPersonLists)
    {
        releaseList(firstPerson);
        releaseList(animatedFirstPerson);
    }
}

void StandardMeshRenderer::beginBuilder(IBase* view, bool flag)
{
    // Without a builder the lists still draw, without its batch.
    if (builder) builder->beginBatch(queryInterfaceAs<rend::IRenderView>(view), flag);
}

void StandardMeshRenderer::endBuilder()
{
    if (builder) builder->endBatch();
}

void StandardMeshRenderer::drawList(std::vector<StandardMeshGeometry*>& list, bool setsOpaqueFlag)
{
    MeshDrawState& state = meshDrawState();
    for (StandardMeshGeometry* g : list)
    {
        // The flag is set afresh for each mesh because a list can mix alphas: 255 counts as
        // opaque, 254 does not.
        if (setsOpaqueFlag) state.opaqueObject = g->getAlpha() >= 255;
        g->drawMesh(context, renderer);
    }
    // Returns to true, the value that drawings outside these lists start from, and the list is
    // emptied so that a second flush draws nothing twice.
    if (setsOpaqueFlag) state.opaqueObject = true;
    releaseList(list);
}

void StandardMeshRenderer::drawAnimatedList(std::vector<IBase*>& list)
{
    // Entries without ISkinnedDrawing are passed over but still released with the rest.
    for (IBase* g : list)
        if (auto* skinned = queryInterfaceAs<ISkinnedDrawing>(g)) skinned->renderSkinned(context, renderer);
    releaseList(list);
}

void StandardMeshRenderer::drawFirstPerson(u32)
{
    // The mode has to be in place before the first mesh draws and goes back to 0 at the end. Each
    // non-empty list gets a batch of its own, and an empty one opens none.
    meshDrawState().mode = 2;
    if (!animatedFirstPerson.empty())
    {
        beginBuilder(context, false);
        drawAnimatedList(animatedFirstPerson);
        endBuilder();
    }
    if (!firstPerson.empty())
    {
        beginBuilder(context, false);
        drawList(firstPerson, true);
        endBuilder();
    }
    meshDrawState().mode = 0;
}

void StandardMeshRenderer::drawAnimatedAndOpaque(u32)
{
    meshDrawState().mode = 0;
    if (!animated.empty())
    {
        beginBuilder(context, false);
        drawAnimatedList(animated);
        endBuilder();
    }
    if (!opaque.empty())
    {
        beginBuilder(context, false);
        drawList(opaque, true);
        endBuilder();
    }
}

void StandardMeshRenderer::drawTranslucent(u32)
{
    meshDrawState().mode = 1;
    if (!translucent.empty())
    {
        beginBuilder(context, false);
        drawList(translucent, true);
        endBuilder();
    }
    meshDrawState().mode = 0;
}

void StandardMeshRenderer::drawAllStatic()
{
    // One batch spans all three lists, with only the mode changing between them. The opaque flag
    // is left as the caller set it, and the animated lists are not touched: their meshes stay
    // queued until drawn or discarded.
    beginBuilder(context, true);
    MeshDrawState& state = meshDrawState();
    state.mode = 2;
    drawList(firstPerson, false);
    state.mode = 0;
    drawList(opaque, false);
    state.mode = 1;
    drawList(translucent, false);
    state.mode = 0;
    endBuilder();
}

void StandardMeshRenderer::beginExternalDraw(IBase* view, bool flag)
{
    beginBuilder(view, flag);
}

void StandardMeshRenderer::endExternalDraw()
{
    // Closes what beginExternalDraw opened, so the two must be called in pairs. Everything in the
    // static lists is drawn under the mode the caller has set, before the batch ends.
    drawList(firstPerson, false);
    drawList(opaque, false);
    drawList(translucent, false);
    endBuilder();
}

void StandardMeshRenderer::setVector(u32 index, const Vec3& v)
{
    if (index < 3) vectors[index] = v;
}

const Vec3& StandardMeshRenderer::getVector(u32 index)
{
    // An index past 2 reads the first vector, while setVector ignores such an index.
    return vectors[index < 3 ? index : 0];
}

// ---- object light maps ----

void StandardMeshRenderer::loadLightmapPalette()
{
    const std::string base = meshLevelDirectory() + "ObjectLightmaps/Palette";
    // 256 entries of three bytes, red, green, blue, starting out black.
    palette.assign(768, 0);
    io::FileHandle file;
    // The first successful open decides the format: ".pal" is preferred, and ".act" is tried only
    // when it cannot be opened.
    const PaletteFileKind kind = file.open(base + ".pal", io::OpenExisting, io::Read, 0)
                                     ? PaletteFileKind::Riff
                                     : PaletteFileKind::Act;
    if (file.isOpen() || file.open(base + ".act", io::OpenExisting, io::Read, 0))
    {
        const std::string name = base + (kind == PaletteFileKind::Riff ? ".pal" : ".act");
        std::vector<u8> bytes(paletteFileBytes(kind));
        // The palette is read again when the device is reset: a damaged one is named once.
        const u64 size = file.getSize();
        const bool tell = name != toldPaletteFile || size != toldPaletteSize;
        toldPaletteFile = name;
        toldPaletteSize = size;
        if (tell) notePaletteFileLength(name, size, kind);
        const u32 got = file.read(bytes.data(), u32(bytes.size()));
        if (!decodeLightmapPalette(kind, bytes.data(), got, palette) && tell)
            KV_LOG_ERROR << name << " is cut short";
    }
    else
        for (u32 i = 0; i < 256; ++i)
        {
            // Without a palette file entry i becomes (0, i, i), for example (0, 100, 100) for 100.
            // The red byte keeps its zero from the assign above.
            palette[i * 3 + 1] = u8(i);
            palette[i * 3 + 2] = u8(i);
        }
    if (platform::d3d8::Device* device = paletteDevice())
    {
        platform::d3d8::PaletteEntry entries[256];
        for (u32 i = 0; i < 256; ++i)
            entries[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2], 255};
        device->setPaletteEntries(0, entries);
    }
    // Set even when the fallback colours are in use or there is no device; loadObjectLightmaps
    // only needs the palette to be decided.
    paletteLoaded = true;
}

StandardMeshRenderer::LightmapLoading::LightmapLoading(const std::vector<u8>& palette)
{
    textures = rend::getTextureManager();
    // The maps belong to the level's objects, not to the pre-cache list of its textures.
    if (textures) wasRecording = textures->setPreCacheRecording(false);
    rend::IRenderer* r = rend::getRenderer();
    // Palettised maps load as true colour through the light-map palette when the device
    // has no palettised textures.
    convert = textures && r && !r->isTextureFormatSupported(rend::TF_P_8);
    // With native palettised textures nothing more is changed, and the destructor then has only
    // the recording setting to restore.
    if (!convert) return;
    targa = dynamic_cast<rend::TargaTextureHandler*>(textures->getHandler("tga"));
    // The table for the targa handler runs blue, green, red, so the first and third bytes change
    // places.
    for (u32 i = 0; i < 256 && palette.size() >= 768; ++i)
    {
        table[i * 3] = palette[i * 3 + 2];
        table[i * 3 + 1] = palette[i * 3 + 1];
        table[i * 3 + 2] = palette[i * 3];
    }
    // A palette that was never loaded gives the same colours as the fallback of
    // loadLightmapPalette, in this table's order: entry 100 is (100, 100, 0).
    if (palette.size() < 768)
        for (u32 i = 0; i < 256; ++i)
            table[i * 3] = table[i * 3 + 1] = u8(i), table[i * 3 + 2] = 0;
    if (targa)
    {
        // The handler's earlier table is remembered before it is replaced, which is what lets
        // guards nest.
        previousTable = targa->getPalette();
        targa->setPalette(table);
    }
    hadMapping = textures->getFormatSubstitution(rend::TF_P_8, previousMapping);
    textures->setFormatSubstitution(rend::TF_P_8,
                                    r->getPrefer16BitTextures() ? rend::TF_RGB_565 : rend::TF_RGB_888);
}

StandardMeshRenderer::LightmapLoading::~LightmapLoading()
{
    if (convert)
    {
        if (targa) targa->setPalette(previousTable);
        // With no earlier substitution the format is mapped to itself, which leaves palettised
        // textures as they are.
        textures->setFormatSubstitution(rend::TF_P_8, hadMapping ? previousMapping : u32(rend::TF_P_8));
    }
    if (textures) textures->setPreCacheRecording(wasRecording);
}

void StandardMeshRenderer::loadObjectLightmaps()
{
    // Runs once until unloadObjectLightmaps clears the flag. Before the palette is ready it does
    // nothing and can be called again.
    if (lightmapsLoaded || !paletteLoaded) return;
    const LightmapLoading loading(palette);
    // Walks a copy of the list, so a mesh registering or unregistering during the loop cannot
    // upset the iteration. Meshes that are not StandardMesh geometries are skipped.
    for (IBase* mesh : std::vector<IBase*>(meshes))
        if (StandardMeshGeometry* g = asStandardMeshGeometry(mesh)) g->loadLightmap();
    lightmapsLoaded = true;
}

void StandardMeshRenderer::unloadObjectLightmaps()
{
    if (!lightmapsLoaded) return;
    for (IBase* mesh : std::vector<IBase*>(meshes))
        if (StandardMeshGeometry* g = asStandardMeshGeometry(mesh)) g->unloadLightmap();
    lightmapsLoaded = false;
}

void StandardMeshRenderer::ReloadPart::reloadNotification(const std::string&, u32)
{
    rend::IRenderer* r = rend::getRenderer();
    // Palettised maps take their colours from the device's palette, so that palette has to be
    // filled again.
    if (r && r->isTextureFormatSupported(rend::TF_P_8))
        owner.loadLightmapPalette();
    else
        owner.loadObjectLightmaps();
}
} // namespace vesk::tyr3::geom
