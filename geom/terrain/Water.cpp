/*
 * Draws a level's water as one shared flat grid, repeated per cell with a second vertex stream of
 * colours taken from the depth of the ground. init lays out the cells, marks those without water
 * as dry, computes the colours of the others and makes the blocks; it reads the current terrain,
 * which must be in place by then. Each frame cull lists the wrapped cell copies in view and draw
 * renders that list. Without render blocks the cells and culling still work, and draw does
 * nothing.
 */
#include "geom/terrain/Water.h"

#include "ENGINE/RendPCDX8/FallbackShader.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererInterfaces.h"
#include "ENGINE/RendPCDX8/ShaderInterfaces.h"
#include "ENGINE/RendPCDX8/SubShaderBuilderInterfaces.h"
#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "geom/terrain/ITerrainTemplate.h"
#include "geom/terrain/PatchTerrain.h"
#include "geom/terrain/TerrainView.h"
#include "world/NullTerrain.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vesk::tyr3::geom
{
namespace
{
// For a mask of n - 1 this is the shift that multiplies by n: 7 gives 3, and 0 gives 0.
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

// Rounds down, so 0.5 becomes 127; values outside 0 to 1 are held to the byte's ends.
u32 waterChannel(float v)
{
    return u32(std::clamp(v * 255.0f, 0.0f, 255.0f));
}

// Colour block clusters are numbered across all waters and levels.
u32 gWaterColourClusters = 0;

void waterPutFloat(std::vector<u8>& out, float v)
{
    u8 bytes[4];
    writeLE32(bytes, std::bit_cast<u32>(v));
    out.insert(out.end(), bytes, bytes + 4);
}
} // namespace

// Each grid square gives two triangles that share a diagonal and are wound the same way. The
// indexes count row by row, the order in which waterGridVertices writes its vertices.
std::vector<u16> waterGridIndexes()
{
    std::vector<u16> out;
    out.reserve(WaterGridIndexCount);
    const auto at = [](u32 row, u32 column) { return u16(row * WaterGridSide + column); };
    for (u32 r = 0; r + 1 < WaterGridSide; ++r)
        for (u32 c = 0; c + 1 < WaterGridSide; ++c)
            out.insert(out.end(),
                       {at(r + 1, c + 1), at(r, c + 1), at(r + 1, c), at(r + 1, c), at(r, c + 1), at(r, c)});
    return out;
}

// A vertex is position, the vector (0, 1, 0) and then one or two texture pairs: 8 floats make 32
// bytes, 10 make 40. The single pair is the plain column and row, while the two pairs have the
// tile factors already multiplied in.
std::vector<u8> waterGridVertices(bool twoPairs, float tile1, float tileN)
{
    std::vector<u8> out;
    out.reserve(WaterGridVertices * (twoPairs ? 40 : 32));
    for (u32 i = 0; i < WaterGridSide; ++i)
        for (u32 j = 0; j < WaterGridSide; ++j)
        {
            for (float v : {16.0f * float(j), 0.0f, 16.0f * float(i), 0.0f, 1.0f, 0.0f})
                waterPutFloat(out, v);
            if (twoPairs)
            {
                for (float v : {tile1 * float(j), tile1 * float(i), tileN * float(j), tileN * float(i)})
                    waterPutFloat(out, v);
            }
            else
            {
                waterPutFloat(out, float(j));
                waterPutFloat(out, float(i));
            }
        }
    return out;
}

// May be null; the callers here test it and go on without it.
rend::IPatchSubShaderBuilder* waterLook()
{
    return rend::getPatchTerrainBuilder();
}

std::string waterShaderName(const std::string& templateFile)
{
    return getDirectory(templateFile, '/') + "WaterShader/WaterVarov";
}

Water::Water()
{
    visible.reserve(128);
}

Water::~Water() = default;

u32 Water::getColourClusterCount()
{
    return gWaterColourClusters;
}

// Everything from an earlier level is dropped before the first check, so a failed call leaves an
// empty water that cull and draw pass over.
bool Water::init(ITerrainTemplate* t, float waterLevel, float waves)
{
    terrainTemplate = t;
    level = waterLevel;
    waveHeight = waves;
    cells.clear();
    visible.clear();
    cellsPerSide = 0;
    gridVertices.reset();
    gridIndexes.reset();
    vertexShader.reset();
    waterShader.reset();
    gridFilled = false;
    if (!t) return false;
    // The culling index masks with n - 1: n is kept a power of two (rounded down) and capped.
    const float sides = t->getWorldSize() * (1.0f / WaterCellSize);
    // The cap is applied before the conversion, which keeps a huge world within the integer's
    // range; less than one whole cell gives 0.
    u32 n = sides >= 1.0f ? u32(std::min(sides, float(MaxWaterCellsPerSide))) : 0;
    // Each step clears the lowest set bit until one is left: 12 (1100) becomes 8 (1000).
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
            // The cell's block record places it: column, row and its centre at the level.
            WaterBlock block;
            resetWaterBlock(block);
            placeWaterBlock(block, j, i, Vec3(WaterCellSize * j + 128.0f, level, WaterCellSize * i + 128.0f),
                            0.0f, 0);
            WaterCell& c = cells[size_t(i) * n + j];
            c.column = block.first;
            c.row = block.second;
            c.transform = block.world;
            // Needs the transform set above, and its answer decides whether colours are needed:
            // dry cells get neither colours nor a block.
            classifyCell(c);
            if (!c.dry) buildColours(c);
        }
    makeRenderBlocks();
    // True even when no render blocks could be made; draw checks for them itself.
    return true;
}

// Runs after the cells are classified and coloured, as it uploads those colours. The grid's
// vertices are not written here but by fillGrid at the first draw.
void Water::makeRenderBlocks()
{
    rend::IRenderer* r = rend::getRenderer();
    if (!r) return;
    const u32 format = useATIWin98Fix ? WaterGridFormatTwoPairs : WaterGridFormat;
    r->beginBlockCluster("WaterGeometry1", 0, 0, "");
    gridVertices.reset(r->createVertexBlock(1, format, WaterGridVertices));
    gridIndexes.reset(r->createIndexBlock(1, 0, WaterGridIndexCount));
    r->endBlockCluster();
    // A renderer without a device gives no blocks: such a water draws nothing.
    if (!gridVertices || !gridIndexes) return;
    // Declares two streams: the grid's layout in the first and the cell's colours in the second,
    // matching the stream numbers 0 and 1 used in draw.
    vertexShader.reset(r->createVertexShader("", {format, WaterColourFormat}));
    if (!vertexShader) KV_LOG_ERROR << "could not create waterColor NULL vertexShader";
    const std::vector<u16> indexes = waterGridIndexes();
    std::vector<u8> bytes(indexes.size() * 2);
    for (size_t i = 0; i < indexes.size(); ++i)
        writeLE16(&bytes[i * 2], indexes[i]);
    if (!gridIndexes->write(bytes.data(), 0, u32(bytes.size())))
    {
        KV_LOG_ERROR << "Water: the grid indexes could not be written";
        // Without indexes draw returns early, so the remaining set-up is skipped.
        gridIndexes.reset();
        return;
    }
    for (WaterCell& c : cells)
        if (!c.dry) buildColourBlock(c);
    if (rend::IShaderManager* shaders = rend::getShaderManager())
    {
        const std::string name = waterShaderName(terrainTemplate->getFileName());
        waterShader.reset(shaders->getShader(name));
        // A name no handler could load gets the manager's solid-colour shader, which sets up
        // none of the water's passes and would smear the grid over the screen: no water.
        if (dynamic_cast<rend::FallbackShader*>(waterShader.get()))
        {
            waterShader.reset();
            if (level != 0.0f)
                KV_LOG_AT(LogWarning) << "Water: no water shader \"" << name << "\"; the water is not drawn";
        }
    }
}

// The old block goes first, so any failure leaves the cell without one and draw skips it. Cells
// whose colours were not built are turned away by the size test.
void Water::buildColourBlock(WaterCell& cell)
{
    cell.colourBlock.reset();
    rend::IRenderer* r = rend::getRenderer();
    if (!r || cell.colours.size() != WaterGridVertices) return;
    r->beginBlockCluster("WaterColorBlock" + std::to_string(++gWaterColourClusters), 0, 0, "");
    cell.colourBlock.reset(r->createVertexBlock(1, WaterColourFormat, WaterGridVertices));
    r->endBlockCluster();
    if (!cell.colourBlock) return;
    u8 bytes[WaterGridVertices * 4];
    for (u32 i = 0; i < WaterGridVertices; ++i)
        writeLE32(&bytes[i * 4], cell.colours[i]);
    // A block that cannot be written is dropped: the cell is not drawn rather than drawn stale.
    if (!cell.colourBlock->write(bytes, 0, sizeof bytes))
    {
        KV_LOG_ERROR << "Water: a colour block could not be written";
        cell.colourBlock.reset();
    }
}

// Needs gridVertices, which draw checks beforehand. The tile factors are baked into the vertices,
// and draw does not call this again while gridFilled is set.
void Water::fillGrid()
{
    // The layout follows the block made by init, whatever the switch says now.
    const bool twoPairs = gridVertices->getVertexFormat() == WaterGridFormatTwoPairs;
    float tile1 = 1.0f, tileN = 1.0f;
    if (rend::IPatchSubShaderBuilder* look = twoPairs ? waterLook() : nullptr)
    {
        tile1 = look->getTileLayer1();
        tileN = look->getTileNormalmap();
    }
    const std::vector<u8> bytes = waterGridVertices(twoPairs, tile1, tileN);
    if (!gridVertices->write(bytes.data(), 0, u32(bytes.size())))
    {
        KV_LOG_ERROR << "Water: the grid vertices could not be written";
        // gridFilled stays false, so this draw shows nothing and the next one tries again.
        return;
    }
    gridFilled = true;
}

// A cell is wet as soon as one sample lies at or below the level; clearing dry also ends the outer
// loop.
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

// Opacity and colour deepen separately, each over its own depth. With waterAlphaDepth 100 and
// waterColorDepth 200, ground 50 below the level gets alpha 127 and a colour a quarter of the way
// to deepColor. Ground above the level takes the shallow colour and waterShallowAlpha.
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
    // Alpha sits in the top byte, then x, y and z: alpha 127 with colour (1, 0.5, 0) gives
    // 0x7FFF7F00.
    return alpha << 24 | waterChannel(colour.x) << 16 | waterChannel(colour.y) << 8 | waterChannel(colour.z);
}

// Samples row by row like the grid vertices, so that entry k colours vertex k when the two streams
// are drawn together.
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

// Recomputes colours from the present ground and settings, but keeps the dry marks as they are: a
// dry cell stays without water here.
void Water::rebuildColourBlocks()
{
    for (WaterCell& c : cells)
        if (!c.dry)
        {
            buildColours(c);
            if (gridVertices) buildColourBlock(c);
        }
}

void Water::setLightDirection(const Vec3& direction)
{
    lightDirection = direction;
    if (rend::IPatchSubShaderBuilder* look = waterLook()) look->setLightDirection(direction);
}

// Walks the square of cell positions within reach of the camera and maps each onto the stored
// cells, so the water repeats beyond the world's edge. The list points into cells, and init clears
// both together. A negative waterAlphaDepth switches the water off.
void Water::cull(rend::IRenderView* view)
{
    visible.clear();
    if (waterAlphaDepth < 0.0f || !view || cellsPerSide == 0) return;
    const u32 mask = cellsPerSide - 1;
    const u32 shift = waterBitLength(mask);
    const float reach = terrainViewReach(view);
    // 32768 is 128² + 128², the squared distance from a cell's centre to its corner at the half
    // width of 128 used in init. Twice the root leaves a margin: without waves the radius is about
    // 362.
    const float r = 2.0f * std::sqrt(waveHeight * waveHeight + 32768.0f);
    const Vec3 camera = view->getCameraMatrix()->rows[3].xyz();
    const rend::ViewFrustum* frustum = view->getFrustum();
    // floor, not a plain conversion, keeps positions left of the origin apart: -0.5 belongs to
    // cell -1, not 0.
    const i32 x0 = i32(std::floor((camera.x - reach) / WaterCellSize)),
              x1 = i32(std::floor((camera.x + reach) / WaterCellSize));
    const i32 z0 = i32(std::floor((camera.z - reach) / WaterCellSize)),
              z1 = i32(std::floor((camera.z + reach) / WaterCellSize));
    for (i32 z = z0; z <= z1; ++z)
        for (i32 x = x0; x <= x1; ++x)
        {
            // With 8 cells per side the mask is 7 and the shift 3: position x = -1, z = -3 wraps
            // to column 7, row 5, which is entry 47.
            WaterCell& cell = cells[((u32(z) & mask) << shift) + (u32(x) & mask)];
            if (cell.dry) continue;
            const Vec3 centre((float(x) + 0.5f) * WaterCellSize, level, (float(z) + 0.5f) * WaterCellSize);
            if (frustum && sphereOutsideFrustum(*frustum, centre, r)) continue;
            // The matrix is kept per copy because one cell can be listed at several unwrapped
            // positions in the same frame.
            VisibleWaterCell v{&cell, Mat4::identity()};
            v.transform.rows[3] = Vec4(centre, 1.0f);
            visible.push_back(v);
        }
}

// Draws what the last cull listed. All early returns come before beginFrame, so it is always
// paired with endFrame when there is a builder.
void Water::draw(rend::IRenderView* view)
{
    if (visible.empty()) return;
    rend::IRenderer* r = rend::getRenderer();
    // Without the grid, its declaration or the shader nothing is drawn (a device-less
    // renderer, or a failed set-up that init logged).
    if (!r || !gridVertices || !gridIndexes || !vertexShader || !waterShader) return;
    if (!gridFilled) fillGrid();
    if (!gridFilled) return;
    rend::IPatchSubShaderBuilder* look = waterLook();
    if (look) look->beginFrame(view);
    rend::recording::setVertexShader(vertexShader.get());
    // The two-stream declaration stays on the device while the cells draw.
    const bool wasForced = rend::RenderStateCache::isVertexShaderForced();
    rend::RenderStateCache::setVertexShaderForced(true);
    const u32 passes = waterShader->getPassCount();
    for (u32 pass = 0; pass < passes; ++pass)
    {
        waterShader->beginPass(pass);
        // The grid is bound again in each pass, and only once a cell with a colour block turns up;
        // after that just stream 1 and the world matrix change from cell to cell.
        bool gridBound = false;
        for (const VisibleWaterCell& v : visible)
        {
            if (!v.cell->colourBlock) continue;
            if (!gridBound)
            {
                r->setVertexBlock(gridVertices.get(), 0);
                r->setIndexBlock(gridIndexes.get(), 0);
                gridBound = true;
            }
            r->setVertexBlock(v.cell->colourBlock.get(), 1);
            rend::setWorldMatrix(v.transform);
            r->drawIndexedPrimitive(rend::PK_TriangleList, 0, WaterGridIndexCount / 3);
        }
        waterShader->endPass(pass);
    }
    // Puts back the earlier value instead of false, so that forcing set by a caller outlasts the
    // water.
    rend::RenderStateCache::setVertexShaderForced(wasForced);
    rend::recording::setVertexShader(nullptr);
    if (look) look->endFrame();
}
} // namespace vesk::tyr3::geom
