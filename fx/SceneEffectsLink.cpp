// The effects library's part of the world's scene: the sky before the objects, the skid
// marks, the decals, the weather and the lens flares after them, and the sky's sun light direction. Installed when the
// library is linked.
#include "fx/Decals.h"
#include "fx/LensFlare.h"
#include "fx/SkidMarks.h"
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
        skidMarks().draw();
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
    void clearSky() override
    {
        if (Sky* s = sky()) s->closeSky();
    }
};

FxSceneEffects theFxSceneEffects;
// The skid marks take the settings and the wheels' reports from the start.
const bool fxSceneEffectsInstalled = (world::setSceneEffects(&theFxSceneEffects), skidMarks(), true);
} // namespace
} // namespace vesk::tyr3::fx
