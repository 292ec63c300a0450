/*
 * Keeps a stack of render-state frames for one Direct3D 8 device and leaves out calls that would
 * repeat a value already sent. The unrecorded setters compare with a shadow of what the device
 * last got and send only differences, though matrices, lights and the material go out each time.
 * The recording setters also note the state in the current frame. popStates queues what its frame
 * changed, and applyStates later sends the value from the topmost remaining frame that set it. All
 * of this shares one process-wide CacheStorage; initStates must run before a device is reached,
 * and applyStates acts only while the scene is open.
 */
#include "ENGINE/RendPCDX8/RenderStateCache.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RendererInterfaces.h"
#include "foundation/Log.h"
#include "platform/d3d8/Device.h"

#include <cstring>
#include <ostream>
#include <type_traits>

namespace vesk::tyr3::rend
{
namespace d3d = platform::d3d8;

// Because a frame is trivially copyable, its shader and texture members are plain pointers that
// hold no reference. An object recorded in a frame must therefore stay alive for as long as that
// frame can still be restored.
static_assert(std::is_trivially_copyable_v<StateFrame>, "the shadow is filled byte by byte");

namespace
{
// The whole state of the cache. A value in a frame counts only where that frame's changed flag is
// set; the shadow, by contrast, describes the device whatever frame is current.
struct CacheStorage
{
    StateFrame frames[MaxStateFrames];
    // Number of open frames. While it is above 0, current points at frames[depth - 1]; at depth 0
    // current points at frames[0] too, so the setters have somewhere to write before the first
    // push.
    u32 depth = 0;
    StateFrame* current = &frames[0];
    // Last value sent for each state, compared by the unrecorded setters before they call the
    // device. A device call that bypasses them leaves this out of step, and a later setter may
    // then wrongly skip its call.
    StateFrame shadow;
    // Bound textures are remembered by device handle, apart from the shadow frame, because two
    // ITexture objects can lead to the same handle.
    d3d::BaseTexture* textureShadow[CacheStageCount] = {};
    // Ids waiting for applyStates. An entry counts only while its pendingFlag is set, so
    // cancelling a reset costs one write and leaves a stale entry behind in the list.
    u32 pending[StateCount] = {};
    u32 pendingCount = 0;
    u8 pendingFlag[StateCount] = {};
    // While set, applyStates keeps the queued restores back; the setters still reach the device
    // directly.
    bool locked = false;
    u32 pixelShaderHandle = 0;
    // Set when the chosen pixel shader handle has changed but has not been sent; applyStates sends
    // it.
    bool pixelShaderDirty = false;
    u32 vertexShaderHandle = 0;
    bool softwareVertexProcessing = false;
    bool vertexShaderForced = false;
    d3d::Device* device = nullptr;
    IRenderer* renderer = nullptr;
    bool sceneOpen = false;
    // Pushes refused because the stack was full. Each one swallows one later pop, so pushes and
    // pops stay paired.
    u32 overflowPushes = 0;
    DeviceCallObserver observer = nullptr;
};

// Created on first use and never deleted, so the cache can still be used by destructors that run
// during program exit.
CacheStorage& cache()
{
    static CacheStorage* storage = new CacheStorage;
    return *storage;
}

// Direct3D 8 takes float render states as the raw bits in a 32-bit integer, not as a converted
// number: 1.0f is passed as 0x3F800000, not as 1. The memcpy avoids reading the float through a
// pointer of another type.
u32 floatBits(float f)
{
    u32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The observer is told before the device and also when there is no device, so the sequence of
// calls can be watched without a real one.
void notify(DeviceCall::Kind kind, u32 index, u32 state, u32 value)
{
    if (cache().observer) cache().observer(DeviceCall{kind, index, state, value});
}

void sendRenderState(u32 state, u32 value)
{
    notify(DeviceCall::RenderState, state, 0, value);
    if (cache().device) cache().device->setRenderState(state, value);
}

void sendStageState(u32 stage, u32 state, u32 value)
{
    notify(DeviceCall::StageState, stage, state, value);
    if (cache().device) cache().device->setTextureStageState(stage, state, value);
}

// Copies the matrix element by element without transposing it. The observer gets only the bits of
// m[3].x, which is the x translation in Direct3D's row-vector layout.
void sendTransform(u32 transform, const Mat4& m)
{
    notify(DeviceCall::Transform, transform, 0, floatBits(m[3].x));
    if (!cache().device) return;
    d3d::Matrix matrix;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            matrix.m[r][c] = m[r][c];
    cache().device->setTransform(transform, &matrix);
}

void sendLight(u32 slot, const LightDesc& light)
{
    d3d::Light converted;
    lightDescToDevice(light, converted);
    notify(DeviceCall::Light, slot, 0, converted.type);
    if (cache().device) cache().device->setLight(slot, &converted);
}

void sendPixelShader()
{
    CacheStorage& c = cache();
    notify(DeviceCall::PixelShader, 0, 0, c.pixelShaderHandle);
    if (c.device) c.device->setPixelShader(c.pixelShaderHandle);
    c.pixelShaderDirty = false;
}

// Must run before a stage is used as an index or added to a state id: the arrays hold
// CacheStageCount entries, and an id such as STexture0 + stage would otherwise run on into the ids
// of another state.
bool validStage(u32 stage)
{
    if (stage < CacheStageCount) return true;
    KV_LOG_ERROR << "Render state for texture stage " << stage << " refused: stages 0 to 3 exist";
    return false;
}

bool validSlot(u32 slot)
{
    if (slot < CacheLightCount) return true;
    KV_LOG_ERROR << "Render state for light slot " << slot << " refused: slots 0 to 7 exist";
    return false;
}

// The pending list holds each id with a set flag at most once after this.
void compactPending()
{
    // Drops cancelled entries and repeats, keeping the first entry of each flagged id. Writing in
    // place works because kept never passes i. With the list 5, 7, 5, 9 and only 5 and 9 flagged,
    // the result is 5, 9.
    CacheStorage& c = cache();
    u8 seen[StateCount] = {};
    u32 kept = 0;
    for (u32 i = 0; i < c.pendingCount; ++i)
    {
        u32 id = c.pending[i];
        if (!c.pendingFlag[id] || seen[id]) continue;
        seen[id] = 1;
        c.pending[kept++] = id;
    }
    c.pendingCount = kept;
}

// The callers pass only ids whose flag is clear. Compaction therefore has to run before the flag
// is set: the new id's stale entries go, at most StateCount - 1 others remain, and there is room
// for this one.
void appendPending(u32 id)
{
    CacheStorage& c = cache();
    if (c.pendingCount == StateCount) compactPending();
    c.pendingFlag[id] = 1;
    c.pending[c.pendingCount++] = id;
}

StateFrame& cur()
{
    return *cache().current;
}

StateFrame& shadow()
{
    return cache().shadow;
}

// Steps 1 and 3 of every recording setter; the caller sends and stores.
void cancelReset(u32 id)
{
    // Without this, a restore queued by an earlier popStates would overwrite the newer value at
    // the next applyStates. The list entry stays and is skipped there because its flag is clear.
    cache().pendingFlag[id] = 0;
}

// Answers false when there is no renderer, when the reported version is 0, or when fewer than 96
// constants are supported; exactly 96 is enough.
bool hardwareRunsVertexShaders()
{
    IRenderer* r = cache().renderer;
    return r && r->getVertexShaderVersion() != 0 && r->getSupportedMaxVertexShaderConstants() >= 96;
}

// Tells the renderer and keeps the flag in step with it. Without a renderer only the flag changes.
void switchSoftwareVertexProcessing(bool on)
{
    CacheStorage& c = cache();
    if (c.renderer) c.renderer->setSoftwareVertexProcessing(on);
    c.softwareVertexProcessing = on;
}

// The field is a reference into the shadow, so comparing and storing keep the shadow equal to what
// was sent. The result is true only if a call was made, which the fog setters use to decide
// whether to update their own copy.
bool sendU32(u32& field, u32 value, u32 renderState)
{
    if (field == value) return false;
    field = value;
    sendRenderState(renderState, value);
    return true;
}

// Reduces the value to 0 or 1 before comparing, so after initStates the fill byte 0xDE matches
// neither and the first call goes through.
bool sendBool(u8& field, bool on, u32 renderState)
{
    u8 value = on ? 1 : 0;
    if (field == value) return false;
    field = value;
    sendRenderState(renderState, value);
    return true;
}

bool sendFloat(float& field, float value, u32 renderState)
{
    if (field == value) return false; // a NaN never compares equal, so it is sent every time
    field = value;
    sendRenderState(renderState, floatBits(value));
    return true;
}

bool sendColor(Color32& field, Color32 value, u32 renderState)
{
    if (field == value) return false;
    field = value;
    sendRenderState(renderState, value.value);
    return true;
}

// One differing value resends all three. Changing only the mip filter, for example, still sends
// the minification and magnification filters again.
bool sendTriple(u32 (&field)[3], u32 a, u32 b, u32 c, u32 stage, const u32 (&states)[3])
{
    if (field[0] == a && field[1] == b && field[2] == c) return false;
    field[0] = a;
    field[1] = b;
    field[2] = c;
    sendStageState(stage, states[0], a);
    sendStageState(stage, states[1], b);
    sendStageState(stage, states[2], c);
    return true;
}

// Relies on Direct3D numbering the operation, first argument and second argument of a combine
// consecutively, so opState + 1 and opState + 2 reach the arguments for both colour and alpha. The
// pointers are whole per-stage arrays, and the caller must have checked the stage.
bool sendCombine(u32* ops, u32* arg1s, u32* arg2s, u32 stage, u32 op, u32 arg1, u32 arg2, u32 opState)
{
    if (ops[stage] == op && arg1s[stage] == arg1 && arg2s[stage] == arg2) return false;
    ops[stage] = op;
    arg1s[stage] = arg1;
    arg2s[stage] = arg2;
    sendStageState(stage, opState, op);
    sendStageState(stage, opState + 1, arg1);
    sendStageState(stage, opState + 2, arg2);
    return true;
}

// The order must match the filter and address triples in StateFrame: minification, magnification,
// mip, and u, v, w.
const u32 filterStates[3] = {d3d::TssMinFilter, d3d::TssMagFilter, d3d::TssMipFilter};
const u32 addressStates[3] = {d3d::TssAddressU, d3d::TssAddressV, d3d::TssAddressW};

// Declared here because applyStates calls it, while the definition needs the setters further down.
void restoreState(u32 id, const StateFrame& f);
} // namespace

Color32 Color32::fromVec3(const Vec3& color)
{
    // Clamps each channel and truncates: 0.5 gives 127.5 and so 127, and 1.0 or more gives 255.
    auto channel = [](float v) -> u8
    {
        // Written as a negated comparison so that a NaN also gives 0 and never reaches the cast to
        // u8, where it would be undefined.
        if (!(v > 0.0f)) return 0;
        if (v >= 1.0f) return 255;
        return u8(v * 255.0f);
    };
    return Color32(channel(color.x), channel(color.y), channel(color.z), 255);
}

StateFrame::StateFrame()
{
    // Runs after the members' own constructors and wipes what they set, so the lights, matrices,
    // material and colours are assigned again below. It also zeroes the changed flags and their
    // count, so a new frame records nothing.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    for (LightDesc& light : lights)
        light = LightDesc();
    for (LightDesc& light : lights)
        light.position = light.direction = Vec3();
    world = view = projection = Mat4();
    for (Mat4& m : textureMatrix)
        m = Mat4();
    material = Material();
    blendColor = ambient = fogColor = textureFactor = Color32(0xFFFFFFFFu);
}

// One shared copy of the fog settings. The fog setters update enabled, start and end here when the
// shadow value changes; density and colour are not copied.
RendererFogParams& rendererFogParams()
{
    static RendererFogParams params;
    return params;
}

// ---- frames ----

void RenderStateCache::recordState(u32 id)
{
    // Lists an id once per frame however often it is set, so changedIds cannot outgrow StateCount.
    // Only the mark is made here: the caller must store the value in the current frame, or a later
    // restore would send whatever the field held before.
    if (id >= StateCount) return;
    StateFrame& f = cur();
    if (f.changed[id]) return;
    f.changed[id] = 1;
    f.changedIds[f.changedCount++] = id;
}

void pushStates()
{
    CacheStorage& c = cache();
    if (c.depth >= MaxStateFrames)
    {
        // No frame is opened here, so later setters record into the frame that is already on top,
        // and the matching popStates will not undo them.
        ++c.overflowPushes;
        KV_LOG_ERROR << "pushStates: more than " << MaxStateFrames - 1
                     << " frames open; the frame is merged into the one below";
        return;
    }
    c.current = &c.frames[c.depth];
    ++c.depth;
    // Only the marks are cleared. Values from an earlier use of this slot remain, but nothing
    // reads them until a setter marks the state and writes a new value.
    std::memset(c.current->changed, 0, sizeof c.current->changed);
    c.current->changedCount = 0;
}

// Sends nothing itself; it only queues the states that the popped frame changed. Say the lower
// frame set cull mode 1 and the popped one 2: the device stays at 2 until applyStates sends 1. If
// a setter asks for 3 first, the reset is cancelled and 1 is never sent.
void popStates()
{
    CacheStorage& c = cache();
    // Refused pushes were the innermost ones, so their pops come first and must leave the real
    // frames alone.
    if (c.overflowPushes > 0)
    {
        --c.overflowPushes;
        return;
    }
    // The bottom frame is never popped, because it is the last place where applyStates can find a
    // value to restore.
    if (c.depth <= 1)
    {
        KV_LOG_ERROR << "popStates without a matching pushStates refused";
        return;
    }
    StateFrame& f = *c.current;
    for (u32 i = 0; i < f.changedCount; ++i)
    {
        u32 id = f.changedIds[i];
        if (!c.pendingFlag[id]) appendPending(id);
    }
    --c.depth;
    c.current = &c.frames[c.depth - 1];
}

// Queues one state without popping a frame. After an unrecorded setter has changed the device,
// this brings the recorded value back at the next applyStates.
void scheduleStateReset(u32 id)
{
    if (id >= StateCount) return;
    if (!cache().pendingFlag[id]) appendPending(id);
}

// Sends the queued resets. With the scene closed it returns at once and the queue is kept for a
// later call.
void applyStates()
{
    CacheStorage& c = cache();
    if (!c.sceneOpen) return;
    if (c.locked)
    {
        // The pixel shader still goes out under a lock, because its setters only mark it dirty and
        // this function is what sends it.
        if (c.pixelShaderDirty) sendPixelShader();
        return;
    }
    for (u32 i = 0; i < c.pendingCount; ++i)
    {
        u32 id = c.pending[i];
        if (!c.pendingFlag[id]) continue;
        // Searches from the top frame down for the nearest one that set the state. Frames opened
        // since the pop are searched too. If no frame ever set it, nothing is sent and the device
        // keeps its value.
        for (i32 level = i32(c.depth) - 1; level >= 0; --level)
        {
            const StateFrame& f = c.frames[level];
            if (!f.changed[id]) continue;
            restoreState(id, f);
            break;
        }
        c.pendingFlag[id] = 0; // a second entry of the id is not restored again
    }
    // Has to follow the loop, because restoring SPixelShader only selects the handle and marks it
    // dirty.
    if (c.pixelShaderDirty) sendPixelShader();
    c.pendingCount = 0;
    std::memset(c.pendingFlag, 0, sizeof c.pendingFlag);
}

// Flushes the queue before locking; in the other order applyStates would return early and the
// queued restores would stay unsent during the lock.
void lockStates()
{
    applyStates();
    cache().locked = true;
}

void unlockStates()
{
    cache().locked = false;
}

void initStates()
{
    initStates(getRenderer());
}

void initStates(IRenderer* renderer)
{
    CacheStorage& c = cache();
    // Makes the shadow disagree with ordinary values so that the first setter for each state
    // reaches the device. With a zeroed shadow, switching a state off would look like a repeat and
    // be skipped.
    std::memset(static_cast<void*>(&c.shadow), 0xDE, sizeof c.shadow);
    std::memset(c.pendingFlag, 0, sizeof c.pendingFlag);
    c.pendingCount = 0;
    c.depth = 0;
    c.current = &c.frames[0];
    c.overflowPushes = 0;
    c.pixelShaderHandle = 0;
    c.pixelShaderDirty = false;
    c.vertexShaderHandle = 0;
    // Asks for the interface in the usual way first and falls back to the internal renderer id. If
    // both fail, or the renderer is null, there is no device, and the setters update only the
    // cache and the observer.
    c.renderer = renderer ? queryInterfaceAs<IRenderer>(renderer) : nullptr;
    if (renderer && !c.renderer)
        c.renderer = interfaceCast<IRenderer>(renderer->queryInterface(IID_IRendererInternal));
    c.device = c.renderer ? c.renderer->getD3DDevice() : nullptr;
    // Comes last, since by now the stack is empty, the shadow matches nothing and the device is
    // known.
    setDefaultStates();
}

d3d::Device* getDevice()
{
    return cache().device;
}

// Does nothing unless the given device is the current one, so letting go of an old device cannot
// detach a newer one. Afterwards the setters carry on without device calls.
void forgetDevice(d3d::Device* device)
{
    if (cache().device == device) cache().device = nullptr;
}

void setSceneOpen(bool open)
{
    cache().sceneOpen = open;
}

bool isSceneOpen()
{
    return cache().sceneOpen;
}

void setDeviceCallObserver(DeviceCallObserver observer)
{
    cache().observer = observer;
}

const StateFrame& RenderStateCache::currentFrame()
{
    return cur();
}
const StateFrame& RenderStateCache::frame(u32 index)
{
    // An index past the end gives frame 0 instead of reading outside the array.
    return cache().frames[index < MaxStateFrames ? index : 0];
}
const StateFrame& RenderStateCache::deviceShadow()
{
    return shadow();
}
u32 RenderStateCache::getDepth()
{
    return cache().depth;
}
u32 RenderStateCache::getPendingCount()
{
    return cache().pendingCount;
}
bool RenderStateCache::isPending(u32 id)
{
    // The range test has to come first, as it guards the array access.
    return id < StateCount && cache().pendingFlag[id];
}
bool RenderStateCache::isLocked()
{
    return cache().locked;
}
u32 RenderStateCache::getCurrentVertexShaderHandle()
{
    return cache().vertexShaderHandle;
}
// Changes only the remembered handle and sends nothing. The next setVertexShader compares with it
// and skips the call on a match, so it should be the handle the device really has.
void RenderStateCache::setCurrentVertexShaderHandle(u32 handle)
{
    cache().vertexShaderHandle = handle;
}
bool RenderStateCache::isSoftwareVertexProcessingForced()
{
    return cache().softwareVertexProcessing;
}
// Writes the same flag that setVertexShader reads and changes, but does not tell the renderer,
// unlike switchSoftwareVertexProcessing.
void RenderStateCache::setSoftwareVertexProcessingForced(bool on)
{
    cache().softwareVertexProcessing = on;
}
bool RenderStateCache::isVertexShaderForced()
{
    return cache().vertexShaderForced;
}
void RenderStateCache::setVertexShaderForced(bool on)
{
    cache().vertexShaderForced = on;
}

// ---- shaders ----

bool setVertexShader(IVertexShaderProgram* shader)
{
    // The unrecorded form, also used for restores. It picks hardware or software vertex processing
    // along with the shader, and switches the mode before the handle goes to the device.
    CacheStorage& c = cache();
    c.shadow.vertexShader = shader;
    if (!shader)
    {
        // A null shader sends no handle. If software processing was on only because the hardware
        // cannot run vertex shaders, it is turned off, and the remembered handle is zeroed so that
        // the next shader with a nonzero handle is sent even if it is the same one.
        if (c.softwareVertexProcessing && !hardwareRunsVertexShaders())
        {
            switchSoftwareVertexProcessing(false);
            c.vertexShaderHandle = 0;
        }
        return true;
    }
    u32* handlePointer = shader->getHandlePointer();
    u32 handle = handlePointer ? *handlePointer : 0;
    if (handle == c.vertexShaderHandle) return true;
    c.vertexShaderHandle = handle;
    // A shader with constants needs software processing when the hardware falls short; one without
    // constants turns software processing off again.
    if (shader->getConstantCount() != 0)
    {
        if (!c.softwareVertexProcessing && !hardwareRunsVertexShaders()) switchSoftwareVertexProcessing(true);
    }
    else if (c.softwareVertexProcessing)
    {
        switchSoftwareVertexProcessing(false);
    }
    notify(DeviceCall::VertexShader, 0, 0, handle);
    if (c.device) c.device->setVertexShader(handle);
    return true;
}

void RenderStateCache::setVertexShader(IVertexShaderProgram* shader)
{
    cancelReset(SVertexShader);
    // The rend:: qualifier picks the free, unrecorded function; without it this method would call
    // itself without end.
    rend::setVertexShader(shader);
    recordState(SVertexShader);
    cur().vertexShader = shader;
}

// Only selects the shader; the device call waits for applyStates, so several changes between two
// applies cost one call. A null shader selects handle 0. The result says whether the handle
// changed, not whether it was sent.
bool setPixelShaderUnrecorded(IPixelShaderProgram* shader)
{
    CacheStorage& c = cache();
    u32 handle = shader ? shader->getHandle() : 0;
    if (handle == c.pixelShaderHandle) return false;
    c.pixelShaderHandle = handle;
    c.pixelShaderDirty = true;
    return true;
}

void setPixelShader(IPixelShaderProgram* shader)
{
    cancelReset(SPixelShader);
    RenderStateCache::recordState(SPixelShader);
    cur().pixelShader = shader;
    setPixelShaderUnrecorded(shader);
}

// ---- textures ----

d3d::BaseTexture* getTextureHandle(ITexture* texture)
{
    // Follows views until an object offers a native handle. The limit of 8 objects ends a chain
    // that loops back on itself: a texture behind 7 views is found, one behind 8 gives null. Null
    // also comes back for a null texture or one that is neither native nor a view.
    IBase* object = texture;
    for (int hops = 0; object && hops < 8; ++hops)
    {
        if (INativeTexture* native = queryInterfaceAs<INativeTexture>(object))
        {
            d3d::BaseTexture** handle = native->getNativeHandle();
            return handle ? *handle : nullptr;
        }
        IViewTexture* view = queryInterfaceAs<IViewTexture>(object);
        if (!view) return nullptr;
        object = view->getViewedTexture();
    }
    return nullptr;
}

bool bindTexture(u32 stage, ITexture* texture)
{
    if (!validStage(stage)) return false;
    CacheStorage& c = cache();
    d3d::BaseTexture* handle = getTextureHandle(texture);
    // Compares device handles, not ITexture pointers: a view of the texture already bound costs no
    // call, while a texture whose handle has changed since is sent again.
    if (handle == c.textureShadow[stage]) return false;
    c.textureShadow[stage] = handle;
    if (c.renderer)
    {
        c.renderer->countTextureChange();
        // Adds the size of the texture's width by height to the renderer's count on each change of
        // binding: 32 bits at 256 by 256 is 4 * 256 * 256 = 262144 bytes.
        if (ITexture2D* info = queryInterfaceAs<ITexture2D>(texture))
            c.renderer->addTextureMemoryUsed(info->getBitsPerPixel() / 8 * info->getWidth() *
                                             info->getHeight());
    }
    // A new binding replaces whatever restore was queued for this stage, even when it was not
    // recorded in a frame.
    c.pendingFlag[STexture0 + stage] = 0;
    notify(DeviceCall::Texture, stage, 0, handle ? 1 : 0);
    if (c.device) c.device->setTexture(stage, handle);
    return true;
}

// Records the texture even when bindTexture found the handle already bound, because the frame must
// know the value in order to restore it after an inner frame is popped.
void setTexture(u32 stage, ITexture* texture)
{
    if (!validStage(stage)) return;
    cancelReset(STexture0 + stage);
    bindTexture(stage, texture);
    RenderStateCache::recordState(STexture0 + stage);
    cur().textures[stage] = texture;
}

// Kept in the frame only: neither this function nor a restore makes a device call for it.
void setTexturePalette(u32 stage, u32 palette)
{
    if (!validStage(stage)) return;
    cancelReset(STexturePalette0 + stage);
    RenderStateCache::recordState(STexturePalette0 + stage);
    cur().palettes[stage] = palette;
}

// ---- unrecorded setters ----

bool RenderStateCache::setBlendFunc(u32 source, u32 destination)
{
    StateFrame& s = shadow();
    // The two factors are compared and sent as a pair, so changing one sends both.
    if (s.srcBlend == source && s.destBlend == destination) return false;
    s.srcBlend = source;
    s.destBlend = destination;
    sendRenderState(d3d::RsSrcBlend, source);
    sendRenderState(d3d::RsDestBlend, destination);
    return true;
}
bool setBlendOpUnrecorded(u32 op)
{
    return sendU32(shadow().blendOp, op, d3d::RsBlendOp);
}
bool RenderStateCache::setAlphaBlendEnable(bool on)
{
    return sendBool(shadow().alphaBlendEnable, on, d3d::RsAlphaBlendEnable);
}
// Here the free function is the unrecorded one and the RenderStateCache method records. For alpha
// blending, the depth mode and some others it is the other way round, so check the qualifier
// before calling either.
bool setAlphaTestEnable(bool on)
{
    return sendBool(shadow().alphaTestEnable, on, d3d::RsAlphaTestEnable);
}
bool setAlphaTestRefUnrecorded(u32 ref)
{
    return sendU32(shadow().alphaRef, ref, d3d::RsAlphaRef);
}
bool setAlphaRef(u32 ref)
{
    return setAlphaTestRefUnrecorded(ref);
}
bool setAlphaTestFunc(u32 func)
{
    return sendU32(shadow().alphaFunc, func, d3d::RsAlphaFunc);
}
bool RenderStateCache::setZEnable(u32 mode)
{
    return sendU32(shadow().depthBufferMode, mode, d3d::RsZEnable);
}
bool setDepthWriteEnable(bool on)
{
    return sendBool(shadow().depthWriteEnable, on, d3d::RsZWriteEnable);
}
bool setDepthBiasUnrecorded(u32 bias)
{
    return sendU32(shadow().depthBias, bias, d3d::RsZBias);
}
bool setDepthFuncUnrecorded(u32 func)
{
    return sendU32(shadow().depthFunc, func, d3d::RsZFunc);
}
bool setStencilEnableUnrecorded(bool on)
{
    return sendBool(shadow().stencilEnable, on, d3d::RsStencilEnable);
}
bool setStencilPassOpUnrecorded(u32 op)
{
    return sendU32(shadow().stencilPassOp, op, d3d::RsStencilPass);
}
bool setStencilFuncUnrecorded(u32 func)
{
    return sendU32(shadow().stencilFunc, func, d3d::RsStencilFunc);
}
bool setStencilTestValueUnrecorded(u32 value)
{
    return sendU32(shadow().stencilRef, value, d3d::RsStencilRef);
}
// Matrices are not compared with the shadow, so each call reaches the device, even with the same
// matrix.
bool setWorldMatrixUnrecorded(const Mat4& m)
{
    shadow().world = m;
    sendTransform(d3d::TsWorld, m);
    return true;
}
bool setViewMatrixUnrecorded(const Mat4& m)
{
    shadow().view = m;
    sendTransform(d3d::TsView, m);
    return true;
}
bool setProjectionMatrixUnrecorded(const Mat4& m)
{
    shadow().projection = m;
    sendTransform(d3d::TsProjection, m);
    return true;
}
bool setCullMode(u32 mode)
{
    return sendU32(shadow().cullMode, mode, d3d::RsCullMode);
}
bool setFillModeUnrecorded(u32 mode)
{
    return sendU32(shadow().fillMode, mode, d3d::RsFillMode);
}
bool RenderStateCache::setLightingEnable(bool on)
{
    return sendBool(shadow().lightingEnable, on, d3d::RsLighting);
}
bool setSpecularEnableUnrecorded(bool on)
{
    return sendBool(shadow().specularEnable, on, d3d::RsSpecularEnable);
}
bool setMaterialUnrecorded(const Material& material)
{
    shadow().material = material;
    notify(DeviceCall::SetMaterial, 0, 0, floatBits(material.power));
    if (cache().device) cache().device->setMaterial(&material);
    return true;
}
bool setMaterialSourceUnrecorded(u32 colorIndex, u32 source)
{
    if (colorIndex > 3)
    {
        KV_LOG_ERROR << "Material colour index " << colorIndex << " refused: 0 to 3 exist";
        return false;
    }
    StateFrame& s = shadow();
    // The shadow remembers only the last index and source, not one source per index. Setting index
    // 0, then 1, then 0 again sends three calls even if the sources stay the same.
    if (s.materialColorIndex == colorIndex && s.materialSource == source) return false;
    s.materialColorIndex = colorIndex;
    s.materialSource = source;
    // Direct3D numbers the four material source states consecutively from diffuse, so the index
    // selects diffuse, specular, ambient or emissive.
    sendRenderState(d3d::RsDiffuseMaterialSource + colorIndex, source);
    return true;
}
// Mode 0 is flat and any other value is Gouraud. The shadow keeps the caller's number, so going
// from 1 to 2 sends Gouraud a second time.
bool setShadeModeUnrecorded(u32 mode)
{
    StateFrame& s = shadow();
    if (s.shadeMode == mode) return false;
    s.shadeMode = mode;
    sendRenderState(d3d::RsShadeMode, mode == 0 ? d3d::ShadeFlat : d3d::ShadeGouraud);
    return true;
}
bool setNormalizeNormalsEnableUnrecorded(bool on)
{
    return sendBool(shadow().normalizeNormalsEnable, on, d3d::RsNormalizeNormals);
}
bool setLocalViewerEnableUnrecorded(bool on)
{
    return sendBool(shadow().localViewerEnable, on, d3d::RsLocalViewer);
}
bool setAmbientUnrecorded(Color32 color)
{
    return sendColor(shadow().ambient, color, d3d::RsAmbient);
}
bool RenderStateCache::setColorWrite(u32 mask)
{
    return sendU32(shadow().colorWrite, mask, d3d::RsColorWriteEnable);
}
// Touches only the shadow; there is no device state behind it.
bool setState36Unrecorded(bool on)
{
    u8 value = on ? 1 : 0;
    if (shadow().state36 == value) return false;
    shadow().state36 = value;
    return true;
}
bool setFogEnableUnrecorded(bool on)
{
    if (!sendBool(shadow().fogEnable, on, d3d::RsFogEnable)) return false;
    rendererFogParams().enabled = on;
    return true;
}
// Vertex fog and table fog exclude each other here. Turning the table mode off in the shadow as
// well as on the device matters: a later request for the earlier table mode then counts as a
// change and is sent.
bool setFogVertexModeUnrecorded(u32 mode, bool rangeFog)
{
    StateFrame& s = shadow();
    u8 range = rangeFog ? 1 : 0;
    if (s.fogVertexMode == mode && s.rangeFogEnable == range) return false;
    s.fogTableMode = d3d::FogNone;
    s.fogVertexMode = mode;
    s.rangeFogEnable = range;
    sendRenderState(d3d::RsFogTableMode, d3d::FogNone);
    sendRenderState(d3d::RsFogVertexMode, mode);
    sendRenderState(d3d::RsRangeFogEnable, range);
    return true;
}
bool setFogTableModeUnrecorded(u32 mode)
{
    StateFrame& s = shadow();
    // Asking for FogNone while the table mode is already FogNone returns here and leaves the
    // vertex fog mode as it was.
    if (s.fogTableMode == mode) return false;
    s.fogVertexMode = d3d::FogNone;
    s.fogTableMode = mode;
    sendRenderState(d3d::RsFogVertexMode, d3d::FogNone);
    sendRenderState(d3d::RsFogTableMode, mode);
    return true;
}
bool setFogStartUnrecorded(float value)
{
    if (!sendFloat(shadow().fogStart, value, d3d::RsFogStart)) return false;
    rendererFogParams().start = value;
    return true;
}
bool setFogEndUnrecorded(float value)
{
    if (!sendFloat(shadow().fogEnd, value, d3d::RsFogEnd)) return false;
    rendererFogParams().end = value;
    return true;
}
bool setFogDensityUnrecorded(float value)
{
    return sendFloat(shadow().fogDensity, value, d3d::RsFogDensity);
}
bool setFogColorUnrecorded(Color32 color)
{
    return sendColor(shadow().fogColor, color, d3d::RsFogColor);
}
bool setPointSpriteEnableUnrecorded(bool on)
{
    return sendBool(shadow().pointSpriteEnable, on, d3d::RsPointSpriteEnable);
}
bool setPointSpriteScaleEnableUnrecorded(bool on)
{
    return sendBool(shadow().pointScaleEnable, on, d3d::RsPointScaleEnable);
}
bool setPointSpriteSizeUnrecorded(float value)
{
    return sendFloat(shadow().pointSize, value, d3d::RsPointSize);
}
bool setPointSpriteSizeMinUnrecorded(float value)
{
    return sendFloat(shadow().pointSizeMin, value, d3d::RsPointSizeMin);
}
bool setPointSpriteSizeMaxUnrecorded(float value)
{
    return sendFloat(shadow().pointSizeMax, value, d3d::RsPointSizeMax);
}
bool setPointSpriteScaleAUnrecorded(float value)
{
    return sendFloat(shadow().pointScaleA, value, d3d::RsPointScaleA);
}
bool setPointSpriteScaleBUnrecorded(float value)
{
    return sendFloat(shadow().pointScaleB, value, d3d::RsPointScaleB);
}
bool setPointSpriteScaleCUnrecorded(float value)
{
    return sendFloat(shadow().pointScaleC, value, d3d::RsPointScaleC);
}
// The light is converted and sent on each call without a comparison. Switching the slot on is a
// separate state, set by setLightEnableUnrecorded.
bool setLightUnrecorded(u32 slot, const LightDesc& light)
{
    if (!validSlot(slot)) return false;
    shadow().lights[slot] = light;
    sendLight(slot, light);
    return true;
}
bool setLightEnableUnrecorded(u32 slot, bool on)
{
    if (!validSlot(slot)) return false;
    u8 value = on ? 1 : 0;
    if (shadow().lightEnable[slot] == value) return false;
    shadow().lightEnable[slot] = value;
    notify(DeviceCall::LightEnable, slot, 0, value);
    if (cache().device) cache().device->lightEnable(slot, on);
    return true;
}
bool setTextureFactor(Color32 color)
{
    return sendColor(shadow().textureFactor, color, d3d::RsTextureFactor);
}
bool RenderStateCache::setColorCombineUnrecorded(u32 stage, u32 op, u32 arg1, u32 arg2)
{
    if (!validStage(stage)) return false;
    StateFrame& s = shadow();
    return sendCombine(s.colorOp, s.colorArg1, s.colorArg2, stage, op, arg1, arg2, d3d::TssColorOp);
}
bool RenderStateCache::setAlphaCombineUnrecorded(u32 stage, u32 op, u32 arg1, u32 arg2)
{
    if (!validStage(stage)) return false;
    StateFrame& s = shadow();
    return sendCombine(s.alphaOp, s.alphaArg1, s.alphaArg2, stage, op, arg1, arg2, d3d::TssAlphaOp);
}
bool setTextureFilterUnrecorded(u32 stage, u32 minification, u32 magnification, u32 mip)
{
    if (!validStage(stage)) return false;
    return sendTriple(shadow().filter[stage], minification, magnification, mip, stage, filterStates);
}
bool RenderStateCache::setTextureAddressMode(u32 stage, u32 u, u32 v, u32 w)
{
    if (!validStage(stage)) return false;
    return sendTriple(shadow().address[stage], u, v, w, stage, addressStates);
}
bool setTexCoordIndex(u32 stage, u32 index)
{
    if (!validStage(stage)) return false;
    u32& field = shadow().texCoordIndex[stage];
    if (field == index) return false;
    field = index;
    sendStageState(stage, d3d::TssTexCoordIndex, index);
    return true;
}
bool setTextureTransformFlags(u32 stage, u32 flags)
{
    if (!validStage(stage)) return false;
    u32& field = shadow().textureTransformFlags[stage];
    if (field == flags) return false;
    field = flags;
    sendStageState(stage, d3d::TssTextureTransformFlags, flags);
    return true;
}
// Each stage has its own transform, counted up from TsTexture0. The matrix is sent without a
// comparison, like the world, view and projection matrices.
bool setTextureMatrixUnrecorded(u32 stage, const Mat4& m)
{
    if (!validStage(stage)) return false;
    shadow().textureMatrix[stage] = m;
    sendTransform(d3d::TsTexture0 + stage, m);
    return true;
}
bool RenderStateCache::setTextureMipmapBias(u32 stage, float bias)
{
    if (!validStage(stage)) return false;
    float& field = shadow().mipmapBias[stage];
    if (field == bias) return false;
    field = bias;
    sendStageState(stage, d3d::TssMipMapLodBias, floatBits(bias));
    return true;
}
// Remembered in the shadow only; no device call is made.
bool setLineWidthUnrecorded(float width)
{
    if (shadow().lineWidth == width) return false;
    shadow().lineWidth = width;
    return true;
}

// ---- recording setters ----

namespace
{
// Clears the pending reset, sends, records; the caller stores the frame value.
template <class Send> void recorded(u32 id, Send send)
{
    // Takes any queued reset off first, so the value sent next is not undone by applyStates. The
    // state is marked even when the send was skipped as a repeat, since the frame still has to own
    // the value.
    cancelReset(id);
    send();
    RenderStateCache::recordState(id);
}
} // namespace

void setBlendMode(u32 source, u32 destination)
{
    recorded(SBlendMode, [&] { RenderStateCache::setBlendFunc(source, destination); });
    cur().srcBlend = source;
    cur().destBlend = destination;
}
void setBlendOp(u32 op)
{
    recorded(SBlendOp, [&] { setBlendOpUnrecorded(op); });
    cur().blendOp = op;
}
void setBlendColor(Color32 color)
{
    // The send step is empty, so the blend colour lives only in the frame, and restoring it does
    // nothing on the device.
    recorded(SBlendColor, [] {});
    cur().blendColor = color;
}
void setAlphaBlendEnable(bool on)
{
    recorded(SAlphaBlendEnable, [&] { RenderStateCache::setAlphaBlendEnable(on); });
    cur().alphaBlendEnable = on;
}
void RenderStateCache::setAlphaTestEnable(bool on)
{
    // The rend:: qualifier is needed here and in the other methods that share a name with a free
    // function; without it the method would call itself.
    recorded(SAlphaTestEnable, [&] { rend::setAlphaTestEnable(on); });
    cur().alphaTestEnable = on;
}
void setAlphaTestRef(u32 ref)
{
    recorded(SAlphaTestRef, [&] { setAlphaTestRefUnrecorded(ref); });
    cur().alphaRef = ref;
}
void setAlphaRefRecorded(u32 ref)
{
    setAlphaTestRef(ref);
}
void RenderStateCache::setAlphaTestFunc(u32 func)
{
    recorded(SAlphaTestFunc, [&] { rend::setAlphaTestFunc(func); });
    cur().alphaFunc = func;
}
void setAlphaTestFuncRecorded(u32 func)
{
    // Calls the class method on purpose: the free setAlphaTestFunc would send the value without
    // recording it.
    RenderStateCache::setAlphaTestFunc(func);
}
void setDepthBufferMode(u32 mode)
{
    recorded(SDepthBufferMode, [&] { RenderStateCache::setZEnable(mode); });
    cur().depthBufferMode = mode;
}
void RenderStateCache::setDepthWriteEnable(bool on)
{
    recorded(SDepthWriteEnable, [&] { rend::setDepthWriteEnable(on); });
    cur().depthWriteEnable = on;
}
void setDepthBias(u32 bias)
{
    recorded(SDepthBias, [&] { setDepthBiasUnrecorded(bias); });
    cur().depthBias = bias;
}
void setDepthFunc(u32 func)
{
    recorded(SDepthFunc, [&] { setDepthFuncUnrecorded(func); });
    cur().depthFunc = func;
}
void setStencilEnable(bool on)
{
    recorded(SStencilEnable, [&] { setStencilEnableUnrecorded(on); });
    cur().stencilEnable = on;
}
void setStencilPassOp(u32 op)
{
    recorded(SStencilPassOp, [&] { setStencilPassOpUnrecorded(op); });
    cur().stencilPassOp = op;
}
void setStencilFunc(u32 func)
{
    recorded(SStencilFunc, [&] { setStencilFuncUnrecorded(func); });
    cur().stencilFunc = func;
}
void setStencilTestValue(u32 value)
{
    recorded(SStencilTestValue, [&] { setStencilTestValueUnrecorded(value); });
    cur().stencilRef = value;
}
void setWorldMatrix(const Mat4& m)
{
    recorded(SWorldMatrix, [&] { setWorldMatrixUnrecorded(m); });
    cur().world = m;
}
void setViewMatrix(const Mat4& m)
{
    recorded(SViewMatrix, [&] { setViewMatrixUnrecorded(m); });
    cur().view = m;
}
void setProjectionMatrix(const Mat4& m)
{
    recorded(SProjectionMatrix, [&] { setProjectionMatrixUnrecorded(m); });
    cur().projection = m;
}
void RenderStateCache::setCullMode(u32 mode)
{
    recorded(SCullMode, [&] { rend::setCullMode(mode); });
    cur().cullMode = mode;
}
void setFillMode(u32 mode)
{
    recorded(SFillMode, [&] { setFillModeUnrecorded(mode); });
    cur().fillMode = mode;
}
void setLightingEnable(bool on)
{
    recorded(SLightingEnable, [&] { RenderStateCache::setLightingEnable(on); });
    cur().lightingEnable = on;
}
void setSpecularEnable(bool on)
{
    recorded(SSpecularEnable, [&] { setSpecularEnableUnrecorded(on); });
    cur().specularEnable = on;
}
void setMaterial(const Material& material)
{
    recorded(SMaterial, [&] { setMaterialUnrecorded(material); });
    cur().material = material;
}
void setMaterialSource(u32 colorIndex, u32 source)
{
    // Checked before recorded() so that a refused index neither cancels a queued reset nor marks
    // the frame.
    if (colorIndex > 3)
    {
        setMaterialSourceUnrecorded(colorIndex, source); // logs the refusal
        return;
    }
    recorded(SMaterialSource, [&] { setMaterialSourceUnrecorded(colorIndex, source); });
    cur().materialColorIndex = colorIndex;
    cur().materialSource = source;
}
void setShadeMode(u32 mode)
{
    recorded(SShadeMode, [&] { setShadeModeUnrecorded(mode); });
    cur().shadeMode = mode;
}
void setNormalizeNormalsEnable(bool on)
{
    recorded(SNormalizeNormalsEnable, [&] { setNormalizeNormalsEnableUnrecorded(on); });
    cur().normalizeNormalsEnable = on;
}
void setLocalViewerEnable(bool on)
{
    recorded(SLocalViewerEnable, [&] { setLocalViewerEnableUnrecorded(on); });
    cur().localViewerEnable = on;
}
void setAmbient(Color32 color)
{
    recorded(SAmbient, [&] { setAmbientUnrecorded(color); });
    cur().ambient = color;
}
void setColorWrite(u32 mask)
{
    recorded(SColorWrite, [&] { RenderStateCache::setColorWrite(mask); });
    cur().colorWrite = mask;
}
void setState36(bool on)
{
    recorded(SShadowOnlyFlag, [&] { setState36Unrecorded(on); });
    cur().state36 = on;
}
void setFogEnable(bool on)
{
    recorded(SFogEnable, [&] { setFogEnableUnrecorded(on); });
    cur().fogEnable = on;
}
// The mode and the range flag share one state id, so both must be stored for a restore to bring
// back the pair.
void setFogVertexMode(u32 mode, bool rangeFog)
{
    recorded(SFogVertexMode, [&] { setFogVertexModeUnrecorded(mode, rangeFog); });
    cur().fogVertexMode = mode;
    cur().rangeFogEnable = rangeFog;
}
void setFogTableMode(u32 mode)
{
    recorded(SFogTableMode, [&] { setFogTableModeUnrecorded(mode); });
    cur().fogTableMode = mode;
}
void setFogStart(float value)
{
    recorded(SFogStart, [&] { setFogStartUnrecorded(value); });
    cur().fogStart = value;
}
void setFogEnd(float value)
{
    recorded(SFogEnd, [&] { setFogEndUnrecorded(value); });
    cur().fogEnd = value;
}
void setFogDensity(float value)
{
    recorded(SFogDensity, [&] { setFogDensityUnrecorded(value); });
    cur().fogDensity = value;
}
void setFogColor(Color32 color)
{
    recorded(SFogColor, [&] { setFogColorUnrecorded(color); });
    cur().fogColor = color;
}
void setPointSpriteEnable(bool on)
{
    recorded(SPointSpriteEnable, [&] { setPointSpriteEnableUnrecorded(on); });
    cur().pointSpriteEnable = on;
}
void setPointSpriteScaleEnable(bool on)
{
    recorded(SPointSpriteScaleEnable, [&] { setPointSpriteScaleEnableUnrecorded(on); });
    cur().pointScaleEnable = on;
}
void setPointSpriteSize(float value)
{
    recorded(SPointSpriteSize, [&] { setPointSpriteSizeUnrecorded(value); });
    cur().pointSize = value;
}
void setPointSpriteSizeMin(float value)
{
    recorded(SPointSpriteSizeMin, [&] { setPointSpriteSizeMinUnrecorded(value); });
    cur().pointSizeMin = value;
}
void setPointSpriteSizeMax(float value)
{
    recorded(SPointSpriteSizeMax, [&] { setPointSpriteSizeMaxUnrecorded(value); });
    cur().pointSizeMax = value;
}
void setPointSpriteScaleA(float value)
{
    recorded(SPointSpriteScaleA, [&] { setPointSpriteScaleAUnrecorded(value); });
    cur().pointScaleA = value;
}
void setPointSpriteScaleB(float value)
{
    recorded(SPointSpriteScaleB, [&] { setPointSpriteScaleBUnrecorded(value); });
    cur().pointScaleB = value;
}
void setPointSpriteScaleC(float value)
{
    recorded(SPointSpriteScaleC, [&] { setPointSpriteScaleCUnrecorded(value); });
    cur().pointScaleC = value;
}
void setLight(u32 slot, const LightDesc& light)
{
    // The slot is added to the state id below, so a slot of 8 or more would mark some other state;
    // it is refused before anything is recorded.
    if (!validSlot(slot)) return;
    recorded(SLight + slot, [&] { setLightUnrecorded(slot, light); });
    cur().lights[slot] = light;
}
void setLightEnable(u32 slot, bool on)
{
    if (!validSlot(slot)) return;
    recorded(SLightEnable + slot, [&] { setLightEnableUnrecorded(slot, on); });
    cur().lightEnable[slot] = on;
}
void RenderStateCache::setTextureFactor(Color32 color)
{
    recorded(STextureFactor, [&] { rend::setTextureFactor(color); });
    cur().textureFactor = color;
}
void RenderStateCache::setColorCombine(u32 stage, u32 op, u32 arg1, u32 arg2)
{
    if (!validStage(stage)) return;
    recorded(SColorCombine0 + stage, [&] { setColorCombineUnrecorded(stage, op, arg1, arg2); });
    cur().colorOp[stage] = op;
    cur().colorArg1[stage] = arg1;
    cur().colorArg2[stage] = arg2;
}
void RenderStateCache::setAlphaCombine(u32 stage, u32 op, u32 arg1, u32 arg2)
{
    if (!validStage(stage)) return;
    recorded(SAlphaCombine0 + stage, [&] { setAlphaCombineUnrecorded(stage, op, arg1, arg2); });
    cur().alphaOp[stage] = op;
    cur().alphaArg1[stage] = arg1;
    cur().alphaArg2[stage] = arg2;
}
void setTextureFilter(u32 stage, u32 minification, u32 magnification, u32 mip)
{
    if (!validStage(stage)) return;
    // Each stage has its own id, so a frame that changes the filter of stage 1 leaves the other
    // stages out of its restore.
    recorded(STextureFilter0 + stage,
             [&] { setTextureFilterUnrecorded(stage, minification, magnification, mip); });
    u32* f = cur().filter[stage];
    f[0] = minification;
    f[1] = magnification;
    f[2] = mip;
}
void RenderStateCache::setTexCoordIndex(u32 stage, u32 index)
{
    if (!validStage(stage)) return;
    recorded(STextureCoord0 + stage, [&] { rend::setTexCoordIndex(stage, index); });
    cur().texCoordIndex[stage] = index;
}
void RenderStateCache::setTextureTransformFlags(u32 stage, u32 flags)
{
    if (!validStage(stage)) return;
    recorded(STextureTransform0 + stage, [&] { rend::setTextureTransformFlags(stage, flags); });
    cur().textureTransformFlags[stage] = flags;
}
void setTextureAddressMode(u32 stage, u32 u, u32 v, u32 w)
{
    if (!validStage(stage)) return;
    recorded(STextureAddressMode0 + stage, [&] { RenderStateCache::setTextureAddressMode(stage, u, v, w); });
    u32* a = cur().address[stage];
    a[0] = u;
    a[1] = v;
    a[2] = w;
}
void setTextureMatrix(u32 stage, const Mat4& m)
{
    if (!validStage(stage)) return;
    recorded(STextureMatrix0 + stage, [&] { setTextureMatrixUnrecorded(stage, m); });
    cur().textureMatrix[stage] = m;
}
void setTextureMipmapBias(u32 stage, float bias)
{
    if (!validStage(stage)) return;
    recorded(STextureMipmapBias0 + stage, [&] { RenderStateCache::setTextureMipmapBias(stage, bias); });
    cur().mipmapBias[stage] = bias;
}
void setLineWidth(float width)
{
    recorded(SLineWidth, [&] { setLineWidthUnrecorded(width); });
    cur().lineWidth = width;
}

// ---- restore ----

namespace
{
// Sends the value of one state from the given frame. It uses the unrecorded setters, so a restore
// marks nothing in the current frame, and where the shadow is compared a value already on the
// device costs no call.
void restoreState(u32 id, const StateFrame& f)
{
    // Ids that come in runs are handled before the switch; the distance from the first id gives
    // the slot or stage.
    if (id >= SLight && id < SLight + CacheLightCount)
    {
        setLightUnrecorded(id - SLight, f.lights[id - SLight]);
        return;
    }
    if (id >= SLightEnable && id < SLightEnable + CacheLightCount)
    {
        setLightEnableUnrecorded(id - SLightEnable, f.lightEnable[id - SLightEnable] != 0);
        return;
    }
    // Tests for a run of one id per texture stage. For STextureMatrix0 + 2 the test with
    // STextureMatrix0 succeeds, and the subtraction gives stage 2.
    auto inRun = [id](u32 first) { return id >= first && id < first + CacheStageCount; };
    if (inRun(STexture0))
    {
        // Goes through bindTexture, so the native handle is looked up again at the time of the
        // restore and not taken from when the texture was recorded.
        bindTexture(id - STexture0, f.textures[id - STexture0]);
        return;
    }
    if (inRun(SColorCombine0))
    {
        u32 s = id - SColorCombine0;
        RenderStateCache::setColorCombineUnrecorded(s, f.colorOp[s], f.colorArg1[s], f.colorArg2[s]);
        return;
    }
    if (inRun(SAlphaCombine0))
    {
        u32 s = id - SAlphaCombine0;
        RenderStateCache::setAlphaCombineUnrecorded(s, f.alphaOp[s], f.alphaArg1[s], f.alphaArg2[s]);
        return;
    }
    if (inRun(STexturePalette0)) return; // no device effect
    if (inRun(STextureFilter0))
    {
        u32 s = id - STextureFilter0;
        setTextureFilterUnrecorded(s, f.filter[s][0], f.filter[s][1], f.filter[s][2]);
        return;
    }
    if (inRun(STextureCoord0))
    {
        setTexCoordIndex(id - STextureCoord0, f.texCoordIndex[id - STextureCoord0]);
        return;
    }
    if (inRun(STextureTransform0))
    {
        setTextureTransformFlags(id - STextureTransform0, f.textureTransformFlags[id - STextureTransform0]);
        return;
    }
    if (inRun(STextureAddressMode0))
    {
        u32 s = id - STextureAddressMode0;
        RenderStateCache::setTextureAddressMode(s, f.address[s][0], f.address[s][1], f.address[s][2]);
        return;
    }
    if (inRun(STextureMatrix0))
    {
        setTextureMatrixUnrecorded(id - STextureMatrix0, f.textureMatrix[id - STextureMatrix0]);
        return;
    }
    if (inRun(STextureMipmapBias0))
    {
        RenderStateCache::setTextureMipmapBias(id - STextureMipmapBias0,
                                               f.mipmapBias[id - STextureMipmapBias0]);
        return;
    }
    switch (id)
    {
    case SVertexShader:
        // Inside this free function the name means the unrecorded rend::setVertexShader, not the
        // recording class method.
        setVertexShader(f.vertexShader);
        return;
    case SPixelShader:
        // Only marks the shader dirty if its handle differs; applyStates sends it once its loop is
        // done.
        setPixelShaderUnrecorded(f.pixelShader);
        return;
    case SBlendMode:
        RenderStateCache::setBlendFunc(f.srcBlend, f.destBlend);
        return;
    case SBlendOp:
        setBlendOpUnrecorded(f.blendOp);
        return;
    // Has its own case although nothing is sent, so that it does not fall through to the error
    // below.
    case SBlendColor:
        return;
    case SAlphaBlendEnable:
        RenderStateCache::setAlphaBlendEnable(f.alphaBlendEnable != 0);
        return;
    case SAlphaTestEnable:
        setAlphaTestEnable(f.alphaTestEnable != 0);
        return;
    case SAlphaTestRef:
        setAlphaTestRefUnrecorded(f.alphaRef);
        return;
    case SAlphaTestFunc:
        setAlphaTestFunc(f.alphaFunc);
        return;
    case SDepthBufferMode:
        RenderStateCache::setZEnable(f.depthBufferMode);
        return;
    case SDepthWriteEnable:
        setDepthWriteEnable(f.depthWriteEnable != 0);
        return;
    case SDepthBias:
        setDepthBiasUnrecorded(f.depthBias);
        return;
    case SDepthFunc:
        setDepthFuncUnrecorded(f.depthFunc);
        return;
    case SStencilEnable:
        setStencilEnableUnrecorded(f.stencilEnable != 0);
        return;
    case SStencilPassOp:
        setStencilPassOpUnrecorded(f.stencilPassOp);
        return;
    case SStencilFunc:
        setStencilFuncUnrecorded(f.stencilFunc);
        return;
    case SStencilTestValue:
        setStencilTestValueUnrecorded(f.stencilRef);
        return;
    case SWorldMatrix:
        setWorldMatrixUnrecorded(f.world);
        return;
    case SViewMatrix:
        setViewMatrixUnrecorded(f.view);
        return;
    case SProjectionMatrix:
        setProjectionMatrixUnrecorded(f.projection);
        return;
    case SCullMode:
        setCullMode(f.cullMode);
        return;
    case SFillMode:
        setFillModeUnrecorded(f.fillMode);
        return;
    case SLightingEnable:
        RenderStateCache::setLightingEnable(f.lightingEnable != 0);
        return;
    case SSpecularEnable:
        setSpecularEnableUnrecorded(f.specularEnable != 0);
        return;
    case SMaterial:
        setMaterialUnrecorded(f.material);
        return;
    case SMaterialSource:
        setMaterialSourceUnrecorded(f.materialColorIndex, f.materialSource);
        return;
    case SShadeMode:
        setShadeModeUnrecorded(f.shadeMode);
        return;
    case SNormalizeNormalsEnable:
        setNormalizeNormalsEnableUnrecorded(f.normalizeNormalsEnable != 0);
        return;
    case SLocalViewerEnable:
        setLocalViewerEnableUnrecorded(f.localViewerEnable != 0);
        return;
    case SAmbient:
        setAmbientUnrecorded(f.ambient);
        return;
    case SColorWrite:
        RenderStateCache::setColorWrite(f.colorWrite);
        return;
    case SShadowOnlyFlag:
        setState36Unrecorded(f.state36 != 0);
        return;
    case SFogEnable:
        setFogEnableUnrecorded(f.fogEnable != 0);
        return;
    case SFogVertexMode:
        setFogVertexModeUnrecorded(f.fogVertexMode, f.rangeFogEnable != 0);
        return;
    case SFogTableMode:
        setFogTableModeUnrecorded(f.fogTableMode);
        return;
    case SFogStart:
        setFogStartUnrecorded(f.fogStart);
        return;
    case SFogEnd:
        setFogEndUnrecorded(f.fogEnd);
        return;
    case SFogDensity:
        setFogDensityUnrecorded(f.fogDensity);
        return;
    case SFogColor:
        setFogColorUnrecorded(f.fogColor);
        return;
    case SPointSpriteEnable:
        setPointSpriteEnableUnrecorded(f.pointSpriteEnable != 0);
        return;
    case SPointSpriteScaleEnable:
        setPointSpriteScaleEnableUnrecorded(f.pointScaleEnable != 0);
        return;
    case SPointSpriteSize:
        setPointSpriteSizeUnrecorded(f.pointSize);
        return;
    case SPointSpriteSizeMin:
        setPointSpriteSizeMinUnrecorded(f.pointSizeMin);
        return;
    case SPointSpriteSizeMax:
        setPointSpriteSizeMaxUnrecorded(f.pointSizeMax);
        return;
    case SPointSpriteScaleA:
        setPointSpriteScaleAUnrecorded(f.pointScaleA);
        return;
    case SPointSpriteScaleB:
        setPointSpriteScaleBUnrecorded(f.pointScaleB);
        return;
    case SPointSpriteScaleC:
        setPointSpriteScaleCUnrecorded(f.pointScaleC);
        return;
    case STextureFactor:
        setTextureFactor(f.textureFactor);
        return;
    case SLineWidth:
        setLineWidthUnrecorded(f.lineWidth);
        return;
    // Reached by an id that has neither a run nor a case above. A new state therefore needs a
    // branch here as well as its setters, or its restore only logs this error and the device keeps
    // the popped value.
    default:
        break;
    }
    std::ostringstream name;
    printStateName(name, id);
    KV_LOG_ERROR << "Missing default state " << name.str() << " (" << id << ")";
}
} // namespace
} // namespace vesk::tyr3::rend
