// Videos played full screen in place of the frame: a queue of files, the front one fed to
// its video texture and drawn over the whole screen each frame its picture changes, ended
// by its last frame or by a key once its minimum showing time has passed.
#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/FrameLoop.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/MenuService.h"

#include "ENGINE/RendPCDX8/BinkTexture.h"
#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "foundation/Log.h"
#include "platform/d3d8/Types.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace kv
{
using namespace vesk::tyr3;
namespace d3d = platform::d3d8;

namespace
{
// Transformed position with 1/w, colour and one texture coordinate: 28 bytes.
constexpr u32 videoVertexFormat = 1092;
constexpr u32 videoVertexBytes = 28;
// A frame slower than this reports itself late to the video.
constexpr f64 lateVideoFrameSeconds = 0.035;
// The position of the last video frame drawn (4711: none yet).
f64 lastDrawnVideoPosition = 4711.0;
} // namespace

void GraphicsSide::queueVideo(const std::string& file, f32 minimumSeconds)
{
    videoQueue.push_back(QueuedVideo{file, nullptr, f64(minimumSeconds)});
}

void GraphicsSide::endFrontVideo(rend::IRenderer* renderer)
{
    QueuedVideo& front = videoQueue.front();
    if (front.texture) front.texture->release();
    if (rend::ITextureManager* textures = rend::getTextureManager()) textures->unload(front.file);
    videoQueue.pop_front();
    if (videoQueue.empty() && renderer) renderer->setVSyncEnabled(false, false);
}

bool GraphicsSide::fillVideoVertices(rend::IRenderer& renderer, const Vec4& quad)
{
    // A static block, filled once: another quad takes a new block.
    releaseVideoVertexBlock();
    renderer.beginBlockCluster("binkVertexBlock", 0, 0, "");
    videoVertexBlock = renderer.createVertexBlock(rend::BF_Static, videoVertexFormat, 6);
    renderer.endBlockCluster();
    if (!videoVertexBlock)
    {
        KV_LOG_ERROR << "could not create the video vertex block";
        return false;
    }
    void* data = nullptr;
    if (!videoVertexBlock->lock(&data, 0, 0) || !data)
    {
        KV_LOG_ERROR << "could not lock vb";
        return false;
    }
    // Two triangles over the screen: (screen x, y : texture u, v).
    const f32 w = quad.x, h = quad.y, u = quad.z, v = quad.w;
    const f32 corners[6][4] = {{0, 0, 0, 0}, {w, 0, u, 0}, {w, h, u, v},
                               {0, 0, 0, 0}, {w, h, u, v}, {0, h, 0, v}};
    u8* out = static_cast<u8*>(data);
    for (const auto& c : corners)
    {
        const f32 position[4] = {c[0], c[1], 0.0f, 1.0f};
        const u32 colour = 0xFFFFFFFFu;
        const f32 uv[2] = {c[2], c[3]};
        std::memcpy(out, position, sizeof position);
        std::memcpy(out + 16, &colour, 4);
        std::memcpy(out + 20, uv, sizeof uv);
        out += videoVertexBytes;
    }
    videoVertexBlock->unlock(true);
    videoQuad = quad;
    return true;
}

bool GraphicsSide::updateVideo()
{
    f64 now = frameClock();
    if (videoQueue.empty() || !setup.graphicsEnabled) return false;
    QueuedVideo& front = videoQueue.front();
    if (suspended)
    {
        if (front.texture) front.texture->setVolume(rend::BinkTexture::controlPause);
        return false;
    }
    rend::IRenderer* renderer = rend::getRenderer();
    if (!renderer || !renderer->getD3DDevice())
    {
        // Nothing can show it: drop it rather than hold every frame on it.
        KV_LOG_AT(LogWarning) << "video " << front.file << " skipped: no display device";
        endFrontVideo(renderer);
        return true;
    }
    if (setup.graphics && setup.graphics->isFullscreen() && !renderer->getVSyncEnabled())
    {
        renderer->setVSyncEnabled(true, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        now = frameClock();
    }
    if (!front.texture)
    {
        frameLoopState().keyPressed = false;
        rend::ITextureManager* textures = rend::getTextureManager();
        rend::ITexture* texture = textures ? textures->getTexture(front.file) : nullptr;
        front.texture = queryInterfaceAs<rend::IBinkTexture>(texture);
        if (front.texture) front.texture->addRef();
        if (texture) texture->release();
        if (!front.texture)
        {
            KV_LOG_AT(LogWarning) << "video " << front.file << " skipped: it cannot be played";
            videoQueue.pop_front();
            if (videoQueue.empty()) renderer->setVSyncEnabled(false, false);
            return true;
        }
        front.keyTime = now + front.keyTime; // from now on the earliest time a key may end it
    }
    const i32 percent = setup.menu ? setup.menu->getMasterVolume() : 100;
    front.texture->setVolume(f32(percent) / 100.0f);

    rend::IViewTexture* frames = queryInterfaceAs<rend::IViewTexture>(front.texture);
    if (!frames) KV_LOG_ERROR << "error texture proxy on bink";
    rend::ITexture* frameTexture = frames ? frames->getViewedTexture() : nullptr;

    const f64 position = front.texture->getPlayPosition();
    if (position == lastDrawnVideoPosition) return true; // nothing new to show
    lastDrawnVideoPosition = position;
    if (position >= 1.0)
    {
        endFrontVideo(renderer);
        return true;
    }

    const rend::DisplayModeRecord* shown = renderer->getCurrentDisplayMode();
    const rend::DisplayModeRecord mode = shown ? *shown : rend::DisplayModeRecord{};
    const u32 textureWidth = front.texture->getWidth(), textureHeight = front.texture->getHeight();
    const Vec4 quad{f32(mode.width), f32(mode.height),
                    textureWidth ? f32(front.texture->getVideoWidth()) / f32(textureWidth) : 1.0f,
                    textureHeight ? f32(front.texture->getVideoHeight()) / f32(textureHeight) : 1.0f};
    // Made on the first video frame; made again only for a video of other proportions or
    // another screen size, whose picture would otherwise be cut or padded.
    if (!videoVertexBlock || quad.x != videoQuad.x || quad.y != videoQuad.y || quad.z != videoQuad.z ||
        quad.w != videoQuad.w)
        fillVideoVertices(*renderer, quad);

    renderer->setViewport(0, 0, mode.width, mode.height);
    renderer->clear(rend::CF_Target | rend::CF_Depth, settings.fogColor.value, 1.0f, 0);
    renderer->beginScene();
    if (suspended) return true;
    rend::pushStates();
    rend::recording::setDepthBufferMode(d3d::ZbFalse);
    rend::recording::setColorCombine(0, d3d::TopModulate, d3d::TaTexture, d3d::TaDiffuse);
    rend::recording::setAlphaCombine(0, d3d::TopDisable, d3d::TaTexture, d3d::TaDiffuse);
    rend::recording::setAlphaBlendEnable(false);
    rend::recording::setAlphaTestEnable(false);
    rend::recording::setTexture(0, frameTexture);
    if (videoVertexBlock)
    {
        renderer->setVertexBlock(videoVertexBlock, 0);
        renderer->drawPrimitive(rend::PK_TriangleList, 0, 2);
    }
    rend::popStates();
    // The device lets go of the picture now: the video texture may end before the next draw.
    rend::applyStates();
    renderer->endScene();
    renderer->present();

    const f64 later = frameClock();
    if (frameLoopState().keyPressed && later >= front.keyTime)
    {
        endFrontVideo(renderer); // the key byte stays set
        return true;
    }
    frameLoopState().keyPressed = false;
    if (later - now > lateVideoFrameSeconds) front.texture->setVolume(rend::BinkTexture::controlLateFrame);
    return true;
}
} // namespace kv
