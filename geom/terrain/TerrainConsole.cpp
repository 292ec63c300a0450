// The terrain's console: the terrain settings of the active geometry template
// ("GeometryTemplate"), the shadow and texture settings of the current terrain ("Terrain")
// and the colours of its water and the water layers of the terrain shader ("Water"). Each
// member finds its target at every call and is inactive while there is none.
#include "ENGINE/RendPCDX8/SubShaderBuilderInterfaces.h"
#include "console/ConsoleBinding.h"
#include "geom/templates/GeometryConsole.h"
#include "geom/templates/GeometryTemplateManager.h"
#include "geom/terrain/ITerrainTemplate.h"
#include "geom/terrain/PatchTerrain.h"
#include "geom/terrain/Water.h"
#include "world/NullTerrain.h"

#include <algorithm>

namespace vesk::tyr3::geom
{
namespace
{
// Null when there is no manager or when the active template is not a terrain template; the members
// that depend on it then go inactive through hasTerrainTemplate.
ITerrainTemplate* activeTerrainTemplate()
{
    IGeometryTemplateManager* m = geometryTemplateManager();
    return m ? queryInterfaceAs<ITerrainTemplate>(m->getActive()) : nullptr;
}

PatchTerrain* activePatchTerrain()
{
    ITerrainTemplate* t = activeTerrainTemplate();
    // The class id is compared first because static_cast checks nothing itself. A terrain template
    // of another class yields null here while activeTerrainTemplate still finds it, so only the
    // settings special to PatchTerrain drop out.
    return t && t->getClassId() == PatchTerrain::ClassId ? static_cast<PatchTerrain*>(t) : nullptr;
}

ITerrain* currentTerrainTarget()
{
    // This is the terrain now in the world, found independently of the active template; the two
    // can belong to different terrains.
    return queryInterfaceAs<ITerrain>(getCurrentTerrain());
}

Water* currentWater()
{
    ITerrain* t = currentTerrainTarget();
    // Null both without a terrain and for a terrain that has no water, so one test of the result
    // covers both cases.
    return t ? t->getWater() : nullptr;
}

// These predicates guard the accessors below, which dereference their target without a test of
// their own. A new member must therefore be paired with the predicate that looks up the same
// target its getter and setter use.
bool hasTerrainTemplate()
{
    return activeTerrainTemplate() != nullptr;
}
bool hasPatchTerrain()
{
    return activePatchTerrain() != nullptr;
}
bool hasCurrentTerrain()
{
    return currentTerrainTarget() != nullptr;
}
bool hasCurrentWater()
{
    return currentWater() != nullptr;
}
bool hasWaterLook()
{
    // Independent of currentWater: the layer settings can be active while the colour settings are
    // not, and the other way round.
    return waterLook() != nullptr;
}

// The first word of a console string argument.
std::string terrainFirstWord(const std::string& text)
{
    // Only spaces and tabs separate words. "  sea  blue" gives "sea", and a text of nothing but
    // blanks gives an empty string.
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    // When no blank follows the word, find_first_of returns npos; npos - start is still longer
    // than what remains, and substr stops at the end of the text.
    return text.substr(start, text.find_first_of(" \t", start) - start);
}

// The members down to mergeLightmaps belong to this object and edit the active template.
KV_CONSOLE_OBJECT(terrainTemplateFront, geometryKindConsoleMethods, "GeometryTemplate",
                  io::ConsoleAccess::Full);

// For names. Get and Set are pasted in as ITerrainTemplate members, so they must exist there. The
// setter keeps the first word only: "my map" is stored as "my", and a name with a blank in it
// cannot be set from here.
#define KV_TERRAIN_TEXT(member, Get, Set)                                                                    \
    KV_CONSOLE_PROPERTY(                                                                                     \
        terrainTemplateFront, member, []() -> std::string { return activeTerrainTemplate()->Get(); },        \
        [](std::string v) { activeTerrainTemplate()->Set(terrainFirstWord(v)); },                            \
        {.active = &hasTerrainTemplate})
// For numbers and vectors. The value goes to the setter as the console gives it; any limit on it
// has to be kept by the template. Type is both the getter's result and the setter's argument.
#define KV_TERRAIN_VALUE(member, Type, Get, Set)                                                             \
    KV_CONSOLE_PROPERTY(                                                                                     \
        terrainTemplateFront, member, []() -> Type { return activeTerrainTemplate()->Get(); },               \
        [](Type v) { activeTerrainTemplate()->Set(v); }, {.active = &hasTerrainTemplate})

// The quoted string is the name the console knows, the other arguments are C++ members. Renaming
// an accessor leaves console scripts alone; changing the string does not.
KV_TERRAIN_TEXT("file", getFileName, setFileName);
KV_TERRAIN_TEXT("materialMap", getMaterialMap, setMaterialMap);
KV_TERRAIN_VALUE("materialSize", i32, getMaterialSize, setMaterialSize);
KV_TERRAIN_TEXT("texBaseName", getTexBaseName, setTexBaseName);
KV_TERRAIN_TEXT("detailTexName", getDetailTexName, setDetailTexName);
KV_TERRAIN_VALUE("detailTexScale", float, getDetailTexScale, setDetailTexScale);
KV_TERRAIN_VALUE("texOffsetX", i32, getTexOffsetX, setTexOffsetX);
KV_TERRAIN_VALUE("texOffsetY", i32, getTexOffsetY, setTexOffsetY);
KV_TERRAIN_VALUE("targetTriCount", i32, getTargetTriCount, setTargetTriCount);
KV_TERRAIN_VALUE("worldSize", float, getWorldSize, setWorldSize);
KV_TERRAIN_VALUE("yScale", float, getYScale, setYScale);
KV_TERRAIN_VALUE("waterLevel", float, getWaterLevel, setWaterLevel);
KV_TERRAIN_VALUE("waveHeight", float, getWaveHeight, setWaveHeight);
KV_TERRAIN_TEXT("waterTexName", getWaterTexName, setWaterTexName);
KV_TERRAIN_VALUE("waterTexScale", Vec3, getWaterTexScale, setWaterTexScale);
KV_TERRAIN_VALUE("seaFloorLevel", float, getSeaFloorLevel, setSeaFloorLevel);
KV_TERRAIN_VALUE("shadowPrecision", float, getShadowPrecision, setShadowPrecision);
// Spelled out because the macros above reach only ITerrainTemplate, and these two settings exist
// on PatchTerrain. They need the narrower hasPatchTerrain: with hasTerrainTemplate the accessor
// could dereference null for another class of terrain template.
KV_CONSOLE_PROPERTY(
    terrainTemplateFront, "lodDistance", []() -> float { return activePatchTerrain()->getLodDistance(); },
    [](float v) { activePatchTerrain()->setLodDistance(v); }, {.active = &hasPatchTerrain});
KV_CONSOLE_PROPERTY(
    terrainTemplateFront, "cullBackFaces", []() -> bool { return activePatchTerrain()->getCullBackFaces(); },
    [](bool v) { activePatchTerrain()->setCullBackFaces(v); }, {.active = &hasPatchTerrain});
// An action, not a setting: it has no value to read back, and each call runs the merge on the
// active template with the two numbers in the order scale, threshold.
KV_CONSOLE_METHOD(terrainTemplateFront, "mergeLightmaps",
                  [](float scale, float threshold)
                  { activeTerrainTemplate()->mergeLightmaps(scale, threshold); },
                  {.active = &hasTerrainTemplate});

// From here the target is the current terrain itself, so these members work without any active
// template.
KV_CONSOLE_OBJECT(terrainFront, geometryKindConsoleMethods, "Terrain", io::ConsoleAccess::Full);

// The counterpart of KV_TERRAIN_VALUE for the current terrain, guarded by hasCurrentTerrain to
// match the target it dereferences.
#define KV_TERRAIN_SETTING(member, Type, Get, Set)                                                           \
    KV_CONSOLE_PROPERTY(                                                                                     \
        terrainFront, member, []() -> Type { return currentTerrainTarget()->Get(); },                        \
        [](Type v) { currentTerrainTarget()->Set(v); }, {.active = &hasCurrentTerrain})

KV_TERRAIN_SETTING("debugRLEenabled", bool, getDebugRleEnabled, setDebugRleEnabled);
KV_TERRAIN_SETTING("shadowAmbient", Vec3, getShadowAmbient, setShadowAmbient);
KV_TERRAIN_SETTING("shadowBorderFadeTime", float, getShadowBorderFadeTime, setShadowBorderFadeTime);
KV_TERRAIN_SETTING("shadowSamplingCullY", float, getShadowSamplingCullY, setShadowSamplingCullY);
KV_TERRAIN_SETTING("shadowStaticObjectsCullBox", Vec3, getShadowStaticObjectsCullBox,
                   setShadowStaticObjectsCullBox);
KV_TERRAIN_SETTING("textureLodFactor", float, getTextureLodFactor, setTextureLodFactor);

// The template of the current terrain (none while the null terrain, which draws nothing, is
// current).
ITerrainTemplate* currentTerrainTemplate()
{
    // Two steps that can each end in null: the current terrain has to be a geometry, and that
    // geometry's template has to be a terrain template.
    auto* g = queryInterfaceAs<IGeometry>(getCurrentTerrain());
    return g ? queryInterfaceAs<ITerrainTemplate>(g->getTemplate()) : nullptr;
}
bool hasCurrentTerrainTemplate()
{
    return currentTerrainTemplate() != nullptr;
}

// The same name also exists on "GeometryTemplate", but there it edits the active template and here
// the template of the current terrain. The value is kept in the template, not in the terrain, and
// both names reach one value when the two templates are the same.
KV_CONSOLE_PROPERTY(
    terrainFront, "detailTexName",
    []() -> std::string { return currentTerrainTemplate()->getDetailTexName(); },
    [](std::string v) { currentTerrainTemplate()->setDetailTexName(terrainFirstWord(v)); },
    {.active = &hasCurrentTerrainTemplate});
// Guarded by the template predicate, not by hasCurrentTerrain: a current terrain without a terrain
// template leaves these members inactive while the shadow settings still work.
KV_CONSOLE_PROPERTY(
    terrainFront, "detailTexScale", []() -> float { return currentTerrainTemplate()->getDetailTexScale(); },
    [](float v) { currentTerrainTemplate()->setDetailTexScale(v); }, {.active = &hasCurrentTerrainTemplate});
KV_CONSOLE_PROPERTY(
    terrainFront, "waterTexScale", []() -> Vec3 { return currentTerrainTemplate()->getWaterTexScale(); },
    [](Vec3 v) { currentTerrainTemplate()->setWaterTexScale(v); }, {.active = &hasCurrentTerrainTemplate});

// This object fronts two targets: the colours and depths go to the current terrain's water, the
// layers further down to waterLook(). Each group has its own predicate.
KV_CONSOLE_OBJECT(waterFront, geometryKindConsoleMethods, "Water", io::ConsoleAccess::Full);

// Colour settings rebuild the water's colours at once.
#define KV_WATER_COLOUR(member, Type, field)                                                                 \
    KV_CONSOLE_PROPERTY(                                                                                     \
        waterFront, member, []() -> Type { return currentWater()->field; },                                  \
        [](Type v)                                                                                           \
        {                                                                                                    \
            currentWater()->field = v;                                                                       \
            currentWater()->rebuildColourBlocks();                                                           \
        },                                                                                                   \
        {.active = &hasCurrentWater})

// The last argument names a data member of Water, which is written directly. That is why the macro
// has to call rebuildColourBlocks itself: no setter is there to do it.
KV_WATER_COLOUR("deepColor", Vec3, deepColor);
KV_WATER_COLOUR("shallowColor", Vec3, shallowColor);
// A second name for shallowColor; setting either one changes what both return.
KV_WATER_COLOUR("Color", Vec3, shallowColor);
KV_WATER_COLOUR("waterAlphaDepth", float, waterAlphaDepth);
KV_WATER_COLOUR("waterColorDepth", float, waterColorDepth);
KV_CONSOLE_PROPERTY(
    waterFront, "waterShallowAlpha",
    []() -> float { return float(currentWater()->waterShallowAlpha) * 0.003921569f; },
    [](float v)
    {
        // Clamped before the cast, so 2.0 becomes 255 and -1.0 becomes 0, and the conversion to
        // i32 stays in range.
        currentWater()->waterShallowAlpha = i32(std::clamp(v * 255.0f, 0.0f, 255.0f));
        currentWater()->rebuildColourBlocks();
    },
    {.active = &hasCurrentWater});
// Only stores the flag. It is written out because KV_WATER_COLOUR would also rebuild the colours.
KV_CONSOLE_PROPERTY(
    waterFront, "useATIWin98Fix", []() -> bool { return currentWater()->useATIWin98Fix; },
    [](bool v) { currentWater()->useATIWin98Fix = v; }, {.active = &hasCurrentWater});

// The water layers: the terrain shader's own settings.
#define KV_WATER_LAYER(member, Type, Get, Set)                                                               \
    KV_CONSOLE_PROPERTY(                                                                                     \
        waterFront, member, []() -> Type { return waterLook()->Get(); },                                     \
        [](Type v) { waterLook()->Set(v); }, {.active = &hasWaterLook})
// Texture names for the layers, cut to their first word like the template's names.
#define KV_WATER_LAYER_TEXT(member, Get, Set)                                                                \
    KV_CONSOLE_PROPERTY(                                                                                     \
        waterFront, member, []() -> std::string { return waterLook()->Get(); },                              \
        [](std::string v) { waterLook()->Set(terrainFirstWord(v)); }, {.active = &hasWaterLook})

KV_WATER_LAYER("scrollLayer1", float, getScrollLayer1, setScrollLayer1);
KV_WATER_LAYER("scrollLayer2", float, getScrollLayer2, setScrollLayer2);
KV_WATER_LAYER("scrollNormalmap", float, getScrollNormalmap, setScrollNormalmap);
// Directions are passed on as typed; nothing here brings them to unit length.
KV_WATER_LAYER("scrollDirection1", Vec2, getScrollDirection1, setScrollDirection1);
KV_WATER_LAYER("scrollDirection2", Vec2, getScrollDirection2, setScrollDirection2);
KV_WATER_LAYER("scrollDirectionNormalmap", Vec2, getScrollDirectionNormalmap, setScrollDirectionNormalmap);
KV_WATER_LAYER("lightDirection", Vec3, getLightDirection, setLightDirection);
KV_WATER_LAYER("tileLayer1", float, getTileLayer1, setTileLayer1);
KV_WATER_LAYER("tileLayer2", float, getTileLayer2, setTileLayer2);
KV_WATER_LAYER("tileNormalmap", float, getTileNormalmap, setTileNormalmap);
KV_WATER_LAYER("addBlendEnable", bool, getAddBlendEnable, setAddBlendEnable);
KV_WATER_LAYER("specularEnable", bool, getSpecularEnable, setSpecularEnable);
KV_WATER_LAYER("envMapEnable", bool, getEnvMapEnable, setEnvMapEnable);
KV_WATER_LAYER("specularColor", Vec3, getSpecularColor, setSpecularColor);
KV_WATER_LAYER("envmapColor", Vec3, getEnvmapColor, setEnvmapColor);
KV_WATER_LAYER("specularStreakFactor", float, getSpecularStreakFactor, setSpecularStreakFactor);
// Reading returns whatever name waterLook() holds; the cut to one word happens only on setting.
KV_WATER_LAYER_TEXT("texLayer1", getTexLayer1, setTexLayer1);
KV_WATER_LAYER_TEXT("texLayer2", getTexLayer2, setTexLayer2);
KV_WATER_LAYER_TEXT("normalmap", getNormalmap, setNormalmap);
} // namespace
} // namespace vesk::tyr3::geom
