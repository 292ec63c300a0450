// The effects library's part of the world's scene: the sky before the objects, the decals,
// the weather and the lens flares after them, and the sky's sun light direction. Installed when the
// library is linked.
#include "fx/Decals.h"
#include "fx/LensFlare.h"
#include "fx/Sky.h"
#include "fx/Weather.h"

#include "world/SceneEffects.h"

namespace vesk::tyr3::fx
{
namespace
{
class FxSceneEffects final : public world::ISceneEffects
{
public:
    void drawSky(rend::IRenderView* view, float frameTime) override
    {
        Sky* s = sky();
        if (!s) return;
        s->update(frameTime);
        s->draw(view);
    }
    void drawAfterWorld(rend::IRenderView* view, float frameTime) override
    {
        if (world::DecalManager* decals = world::decalManager()) decals->draw(0);
        if (Weather* w = weather())
        {
            w->update(frameTime);
            w->draw(view);
        }
        world::lensFlareRegistry().drawAll(view);
    }
    bool getSunLightDirection(Vec3& out) override
    {
        Sky* s = sky();
        if (!s) return false;
        out = s->getSunLightDirection();
        return true;
    }
};

FxSceneEffects theFxSceneEffects;
const bool fxSceneEffectsInstalled = (world::setSceneEffects(&theFxSceneEffects), true);
} // namespace
} // namespace vesk::tyr3::fx
