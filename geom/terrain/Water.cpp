#include "geom/terrain/Water.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "foundation/Log.h"
#include "geom/terrain/ITerrainTemplate.h"
#include "geom/terrain/TerrainView.h"
#include "world/NullTerrain.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::geom
{
namespace
{
u32 waterBitLength(u32 v)
{
    u32 n = 0;
    while (v)
    {
        ++n;
        v >>= 1;
    }
    return n;
}

u32 waterChannel(float v)
{
    return u32(std::clamp(v * 255.0f, 0.0f, 255.0f));
}
} // namespace

bool Water::init(ITerrainTemplate* t, float waterLevel, float waves)
{
    terrainTemplate = t;
    level = waterLevel;
    waveHeight = waves;
    cells.clear();
    visible.clear();
    cellsPerSide = 0;
    if (!t) return false;
    // The culling index masks with n - 1: n is kept a power of two (rounded down) and capped.
    const float sides = t->getWorldSize() * (1.0f / WaterCellSize);
    u32 n = sides >= 1.0f ? u32(std::min(sides, float(MaxWaterCellsPerSide))) : 0;
    while (n & (n - 1))
        n &= n - 1;
    if (n == 0)
    {
        KV_LOG_ERROR << "Water: a world of " << t->getWorldSize() << " holds no water cell";
        return false;
    }
    cellsPerSide = n;
    cells.resize(size_t(n) * n);
    for (u32 i = 0; i < n; ++i)
        for (u32 j = 0; j < n; ++j)
        {
            WaterCell& c = cells[size_t(i) * n + j];
            c.column = j;
            c.row = i;
            c.transform = Mat4::identity();
            c.transform.rows[3] = Vec4(WaterCellSize * j + 128.0f, level, WaterCellSize * i + 128.0f, 1.0f);
            classifyCell(c);
            if (!c.dry) buildColours(c);
        }
    return true;
}

void Water::classifyCell(WaterCell& cell)
{
    ITerrain& ground = currentTerrainInterface();
    const Vec3 origin = cell.transform.rows[3].xyz();
    cell.dry = true;
    for (u32 i = 0; i < WaterGridSide && cell.dry; ++i)
        for (u32 j = 0; j < WaterGridSide; ++j)
            if (ground.getHeight(origin.x + 16.0f * j, origin.z + 16.0f * i) <= level)
            {
                cell.dry = false;
                break;
            }
}

u32 Water::colourAt(float groundHeight) const
{
    Vec3 colour = shallowColor;
    u32 alpha = u32(std::clamp(waterShallowAlpha, 0, 255));
    if (!(groundHeight > level))
    {
        const float depth = level - groundHeight;
        alpha = u32(std::clamp(std::min(depth / waterAlphaDepth * 255.0f, 255.0f), 0.0f, 255.0f));
        const float t = std::min(depth / waterColorDepth, 1.0f);
        colour = shallowColor + (deepColor - shallowColor) * t;
    }
    return alpha << 24 | waterChannel(colour.x) << 16 | waterChannel(colour.y) << 8 | waterChannel(colour.z);
}

void Water::buildColours(WaterCell& cell)
{
    ITerrain& ground = currentTerrainInterface();
    const Vec3 origin = cell.transform.rows[3].xyz();
    cell.colours.resize(WaterGridVertices);
    for (u32 i = 0; i < WaterGridSide; ++i)
        for (u32 j = 0; j < WaterGridSide; ++j)
            cell.colours[i * WaterGridSide + j] =
                colourAt(ground.getHeight(origin.x + 16.0f * j, origin.z + 16.0f * i));
}

void Water::rebuildColourBlocks()
{
    for (WaterCell& c : cells)
        if (!c.dry) buildColours(c);
}

void Water::setLightDirection(const Vec3& direction)
{
    lightDirection = direction;
}

void Water::cull(rend::IRenderView* view)
{
    visible.clear();
    if (waterAlphaDepth < 0.0f || !view || cellsPerSide == 0) return;
    const u32 mask = cellsPerSide - 1;
    const u32 shift = waterBitLength(mask);
    const float reach = terrainViewReach(view);
    const float r = 2.0f * std::sqrt(waveHeight * waveHeight + 32768.0f);
    const Vec3 camera = view->getCameraMatrix()->rows[3].xyz();
    const rend::ViewFrustum* frustum = view->getFrustum();
    const i32 x0 = i32(std::floor((camera.x - reach) / WaterCellSize)),
              x1 = i32(std::floor((camera.x + reach) / WaterCellSize));
    const i32 z0 = i32(std::floor((camera.z - reach) / WaterCellSize)),
              z1 = i32(std::floor((camera.z + reach) / WaterCellSize));
    for (i32 z = z0; z <= z1; ++z)
        for (i32 x = x0; x <= x1; ++x)
        {
            WaterCell& cell = cells[((u32(z) & mask) << shift) + (u32(x) & mask)];
            if (cell.dry) continue;
            const Vec3 centre((float(x) + 0.5f) * WaterCellSize, level, (float(z) + 0.5f) * WaterCellSize);
            if (frustum && sphereOutsideFrustum(*frustum, centre, r)) continue;
            VisibleWaterCell v{&cell, Mat4::identity()};
            v.transform.rows[3] = Vec4(centre, 1.0f);
            visible.push_back(v);
        }
}

void Water::draw(rend::IRenderView*)
{
    // The surface's render blocks and shader passes are not built yet: the cells are
    // collected and coloured, nothing is drawn.
}
} // namespace vesk::tyr3::geom
