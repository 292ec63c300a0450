#include "geom/terrain/RoamTerrain.h"

#include "foundation/FloatText.h"
#include "foundation/Log.h"
#include "geom/terrain/RoamTerrainGeometry.h"
#include "world/ObjectTemplate.h"

#include <new>

namespace vesk::tyr3::geom
{
IBase* RoamTerrain::queryInterface(u32 iid)
{
    switch (iid)
    {
    case IBase::IID:
    case IID_TemplateKind:
    case IGeometryTemplate::IID:
    case ITerrainTemplate::IID:
        return static_cast<ITerrainTemplate*>(this);
    case IConScriptWriter::IID:
        return &writer;
    default:
        return nullptr;
    }
}

void RoamTerrain::setWorldSize(float v)
{
    // Values beyond what an int holds (and NaN) leave the size as it was.
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return;
    worldSize = i32(v);
}

IGeometry* RoamTerrain::createGeometry()
{
    RefPtr<RoamTerrainGeometry> terrain(new (std::nothrow) RoamTerrainGeometry(*this));
    if (!terrain) return nullptr;
    // Its files (height map, tiles, material map) are the level's content: a damaged one
    // leaves the level without this terrain.
    ContentFileScope reading(getFileName());
    if (!terrain->load())
    {
        KV_LOG_ERROR << "RoamTerrain " << name << ": the terrain could not be loaded";
        return nullptr;
    }
    auto* g = queryInterfaceAs<IGeometry>(static_cast<ITerrain*>(terrain.get()));
    g->addRef();
    return g;
}

std::string RoamTerrain::scriptText()
{
    std::string s;
    const auto line = [&s](const char* key, const std::string& value)
    { s += std::string("GeometryTemplate.") + key + " " + value + "\n"; };
    line("create RoamTerrain", name);
    line("file", fileName);
    line("targetTriCount", std::to_string(targetTriCount));
    // The other settings as well, so that a saved terrain keeps them.
    line("materialMap", materialMap);
    line("materialSize", std::to_string(materialSize));
    line("worldSize", std::to_string(worldSize));
    line("yScale", floatText(yScale));
    line("texBaseName", texBaseName);
    line("detailTexName", detailTexName);
    line("detailTexScale", floatText(detailTexScale));
    line("texOffsetX", std::to_string(texOffsetX));
    line("texOffsetY", std::to_string(texOffsetY));
    line("waterLevel", floatText(waterLevel));
    line("waveHeight", floatText(waveHeight));
    if (!waterTexName.empty()) line("waterTexName", waterTexName);
    line("waterTexScale",
         floatText(waterTexScale.x) + "/" + floatText(waterTexScale.y) + "/" + floatText(waterTexScale.z));
    line("seaFloorLevel", floatText(seaFloorLevel));
    return s;
}

bool RoamTerrain::printScript(io::Stream* out)
{
    return world::writeScriptText(out, scriptText());
}
} // namespace vesk::tyr3::geom
