/*
 * Holds the scene's colours, view distance and fog range, and derives the AI view distance from
 * them. setViewDistance lays out a fresh fog range; the two fog setters then move one end within
 * limits and, on an AI level, pass the result on to the AI settings.
 */
#include "KVMainNewRend/GraphicsSettings.h"

#include "KVMainNewRend/services/AISettingsService.h"
#include "KVMainNewRend/services/GameService.h"

#include "ENGINE/RendPCDX8/RenderView.h"

#include <algorithm>
#include <cmath>

namespace kv
{
using namespace vesk::tyr3;

u32 packColor(const Vec3& color)
{
    // The mask wraps and does not clamp: 1.5 becomes 382 and is kept as 126.
    auto byte = [](f32 component) { return u32(i32(component * 255.0f)) & 0xFFu; };
    return (byte(color.x) << 16) | (byte(color.y) << 8) | byte(color.z);
}

Vec3 unpackColor(u32 packed)
{
    return {f32((packed >> 16) & 0xFF) / 255.0f, f32((packed >> 8) & 0xFF) / 255.0f,
            f32(packed & 0xFF) / 255.0f};
}

Vec3 sunLightDirection(const Vec3& sky)
{
    constexpr f32 epsilon = 1.1920929e-7f;
    Vec3 d = sky;
    const f32 s = d.lengthSquared();
    if (std::fabs(s - 1.0f) <= epsilon)
    {
    }
    else if (std::fabs(s) <= epsilon)
        d = Vec3();
    else
        d *= 1.0f / std::sqrt(s);
    return -d;
}

GraphicsSettings::GraphicsSettings()
{
    sunLight.type = 0;
    sunLight.diffuse = {1.0f, 1.0f, 1.0f};
    sunLight.specular = {1.0f, 1.0f, 1.0f};
    sunLight.ambient = {0.0f, 0.0f, 0.0f};
    sunLight.range = 1000.0f;
}

void GraphicsSettings::setViewDistance(f32 distance, const std::vector<u32>& localPlayers)
{
    viewDistance = distance;
    if (IGameService* game = currentGame())
        for (u32 id : localPlayers)
            if (IPlayer* player = game->getPlayer(id))
                if (rend::IRenderView* view = player->getRenderView()) view->setFarPlane(distance);
    const f32 q = distance * 0.25f;
    // At a distance of 200 the fog still runs from 50 to 200; beyond that both ends move 50
    // nearer.
    if (q <= 50.0f)
    {
        fogStart = q;
        fogEnd = distance;
    }
    else
    {
        fogStart = q - 50.0f;
        fogEnd = distance - 50.0f;
    }
}

void GraphicsSettings::setFogStart(f32 value)
{
    // Written as a negated test so that NaN is refused too.
    if (!(value < viewDistance && value < fogEnd)) return;
    fogStart = value;
    updateAiDistance();
}

void GraphicsSettings::setFogEnd(f32 value)
{
    if (!(value < viewDistance)) return;
    fogEnd = value;
    updateAiDistance();
}

f32 aiViewDistanceFor(f32 v, f32 start, f32 end)
{
    const f32 high = std::max(end, v);
    const f32 low = std::min(start, v);
    f32 x = v - 0.33f * (high - low);
    // For v = 500 and fog 75 to 500 the result is 359.75. For v = 100 and fog 0 to 300 it would be
    // 1, so the floor of 50 applies.
    if (v / 2.0f > x) x = v / 2.0f;
    return x;
}

void GraphicsSettings::updateAiDistance()
{
    IGameService* game = currentGame();
    if (!game || !game->isAiLevel()) return;
    aiSettings().setViewDistance(aiViewDistanceFor(viewDistance, fogStart, fogEnd));
}
} // namespace kv
