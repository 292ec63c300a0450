// The device state: transformations, render and stage states, lights, material, palettes.
#include "platform/d3d8/DeviceInternals.h"

#include "platform/d3d8/Direct3D.h"
#include "platform/d3d8/Formats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::d3d8
{
using namespace detail;

// ---------------------------------------------------------------------------------------------
// State

Result Device::setTransform(uint32_t state, const Matrix* matrix)
{
    // The matrix is copied, so the caller may reuse its own. A stage matrix is found by its
    // distance from TsTexture0: TsTexture0 + 2 goes to textureMatrices_[2]. TsWorld itself is
    // matched before the range above it, which is accepted without being stored.
    if (!matrix) return ErrInvalidCall;
    if (state == TsView)
        view_ = *matrix;
    else if (state == TsProjection)
        projection_ = *matrix;
    else if (state == TsWorld)
        world_ = *matrix;
    else if (state >= TsTexture0 && state < TsTexture0 + MaxTextureStages)
        textureMatrices_[state - TsTexture0] = *matrix;
    else if (state > TsWorld && state <= TsWorld + 255)
        return Ok; // vertex blending matrices: kept by nobody, blending is not drawn
    else
        return fail(ErrInvalidCall, "unknown transform " + std::to_string(state));
    return Ok;
}

Result Device::getTransform(uint32_t state, Matrix* matrix) const
{
    // The blending matrices that setTransform() accepts are refused here, as there is no stored
    // value to return.
    if (!matrix) return ErrInvalidCall;
    if (state == TsView)
        *matrix = view_;
    else if (state == TsProjection)
        *matrix = projection_;
    else if (state == TsWorld)
        *matrix = world_;
    else if (state >= TsTexture0 && state < TsTexture0 + MaxTextureStages)
        *matrix = textureMatrices_[state - TsTexture0];
    else
        return ErrInvalidCall;
    return Ok;
}

Result Device::setRenderState(uint32_t state, uint32_t value)
{
    // The state number is checked because it indexes the array; the value is stored as given,
    // whatever it is.
    if (state >= RenderStateCount) return fail(ErrInvalidCall, "unknown render state");
    renderStates_[state] = value;
    return Ok;
}

Result Device::getRenderState(uint32_t state, uint32_t* value) const
{
    if (state >= RenderStateCount || !value) return ErrInvalidCall;
    *value = renderStates_[state];
    return Ok;
}

Result Device::setTextureStageState(uint32_t stage, uint32_t state, uint32_t value)
{
    // Both numbers index the table and need their own bound. Values are not judged here;
    // validateDevice() looks at the colour and alpha operations later.
    if (stage >= MaxTextureStages || state >= TextureStageStateCount)
        return fail(ErrInvalidCall, "unknown texture stage state");
    stageStates_[stage][state] = value;
    return Ok;
}

Result Device::getTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) const
{
    if (stage >= MaxTextureStages || state >= TextureStageStateCount || !value) return ErrInvalidCall;
    *value = stageStates_[stage][state];
    return Ok;
}

Result Device::setLight(uint32_t index, const Light* light)
{
    if (index >= MaxLights || !light) return fail(ErrInvalidCall, "light index out of range");
    // The range test relies on the light type constants running without gaps from LightPoint to
    // LightDirectional. A refused light leaves the stored one as it was.
    if (light->type < LightPoint || light->type > LightDirectional)
        return fail(ErrInvalidCall, "unknown light type");
    lights_[index] = *light;
    return Ok;
}

Result Device::getLight(uint32_t index, Light* light) const
{
    if (index >= MaxLights || !light) return ErrInvalidCall;
    *light = lights_[index];
    return Ok;
}

Result Device::lightEnable(uint32_t index, bool enable)
{
    // The switch is kept apart from the light's data: setLight() does not turn a light on, and
    // enabling does not ask whether one was set.
    if (index >= MaxLights) return fail(ErrInvalidCall, "light index out of range");
    lightEnabled_[index] = enable;
    return Ok;
}

Result Device::getLightEnable(uint32_t index, bool* enable) const
{
    if (index >= MaxLights || !enable) return ErrInvalidCall;
    *enable = lightEnabled_[index];
    return Ok;
}

Result Device::setMaterial(const Material* material)
{
    if (!material) return ErrInvalidCall;
    material_ = *material;
    return Ok;
}

Result Device::getMaterial(Material* material) const
{
    if (!material) return ErrInvalidCall;
    *material = material_;
    return Ok;
}

Result Device::setPaletteEntries(uint32_t palette, const PaletteEntry* entries)
{
    if (!entries || palette >= 4096) return fail(ErrInvalidCall, "palette number out of range");
    // The list grows up to the number asked for. Setting palette 5 first creates 0 to 5, with
    // default entries and stamp 0 in 0 to 4. Both arrays grow together because they share the
    // index.
    if (palette >= palettes_.size())
    {
        palettes_.resize(palette + 1, std::vector<PaletteEntry>(256));
        paletteStamps_.resize(palette + 1, 0);
    }
    // Exactly 256 entries are read, so the caller's array must hold that many.
    std::copy(entries, entries + 256, palettes_[palette].begin());
    // A fresh stamp is given on each set, even for equal entries. Whoever remembers a stamp can
    // see that a palette was written again without comparing its colours.
    paletteStamps_[palette] = nextPaletteStamp_++;
    return Ok;
}

Result Device::getPaletteEntries(uint32_t palette, PaletteEntry* entries) const
{
    if (!entries || palette >= palettes_.size()) return ErrInvalidCall;
    // The caller's array needs room for 256 entries.
    std::copy(palettes_[palette].begin(), palettes_[palette].end(), entries);
    return Ok;
}

Result Device::setCurrentTexturePalette(uint32_t palette)
{
    if (palette >= palettes_.size()) return fail(ErrInvalidCall, "palette was never set");
    currentPalette_ = palette;
    return Ok;
}

Result Device::getCurrentTexturePalette(uint32_t* palette) const
{
    if (!palette) return ErrInvalidCall;
    *palette = currentPalette_;
    return Ok;
}

const PaletteEntry* Device::palette(uint32_t number) const
{
    // The pointer leads to the stored entries, not to a copy: a later setPaletteEntries() for the
    // same number changes what it shows.
    return number < palettes_.size() ? palettes_[number].data() : nullptr;
}

uint64_t Device::paletteStamp(uint32_t number) const
{
    // 0 means that no entries were given, be it for a number past the end or for a palette created
    // to fill a gap.
    return number < paletteStamps_.size() ? paletteStamps_[number] : 0;
}

Result Device::validateDevice(uint32_t* passes)
{
    // The pass count is written before the checks, so it reads 1 even when an operation is
    // refused.
    if (!passes) return ErrInvalidCall;
    *passes = 1;
    for (uint32_t s = 0; s < MaxTextureStages; ++s)
    {
        uint32_t op = stageStates_[s][TssColorOp];
        // The first stage with a disabled colour operation ends the chain. With stage 1 disabled,
        // whatever stages 2 and up hold is not looked at.
        if (op == TopDisable) break;
        // The bounds rely on the numeric order of the operation constants; the two bump mapping
        // operations are refused by name as well.
        if (op == TopBumpEnvMap || op == TopBumpEnvMapLuminance || op < TopDisable || op > TopLerp)
            return fail(ErrUnsupportedColorOperation,
                        "texture operation " + std::to_string(op) + " is not drawn by this layer");
        // A disabled alpha operation passes, since TopDisable is the lower bound, and unlike the
        // colour one it does not end the loop.
        uint32_t aop = stageStates_[s][TssAlphaOp];
        if (aop == TopBumpEnvMap || aop == TopBumpEnvMapLuminance || aop < TopDisable || aop > TopLerp)
            return fail(ErrUnsupportedAlphaOperation,
                        "texture alpha operation " + std::to_string(aop) + " is not drawn by this layer");
    }
    return Ok;
}
} // namespace platform::d3d8
