// The water surface of a patch terrain: a flat surface at the template's water level made
// of square cells 256 world units on a side, repeating beyond the terrain's edges. Every
// cell that reaches down to the water level gets vertex colours worked out from the water
// depth under each of its 17 x 17 vertices (shallow colour to deep colour, alpha rising
// from the shore); cells whose ground lies wholly above the water are dry and never drawn.
// Each frame the terrain has the water collect the cells its view sees.
//
//   water.init(&patchTemplate, 70.0f, 0.0f);     // classifies the cells, builds colours
//   water.cull(view);                             // this frame's visible cells
#pragma once

#include "foundation/MathTypes.h"

#include <memory>
#include <vector>

namespace vesk::tyr3::rend
{
class IRenderView;
class VertexBlock;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::geom
{
class ITerrainTemplate;

constexpr float WaterCellSize = 256.0f;
constexpr u32 WaterGridSide = 17;
constexpr u32 WaterGridVertices = WaterGridSide * WaterGridSide;
// Most cells per side a water makes (a world of 1 048 576 units).
constexpr u32 MaxWaterCellsPerSide = 4096;

struct WaterCell
{
    u32 column = 0, row = 0;
    Mat4 transform = Mat4::identity();
    bool dry = true;
    // The 289 colours (ARGB) in grid vertex order; empty for a dry cell.
    std::vector<u32> colours;
};

struct VisibleWaterCell
{
    WaterCell* cell = nullptr;
    Mat4 transform = Mat4::identity();
};

class Water
{
public:
    Water() = default;
    Water(const Water&) = delete;
    Water& operator=(const Water&) = delete;

    // Makes the cells of the template's world (a power of two of cells per side, capped),
    // classifies them against the current terrain and builds their colours.
    bool init(ITerrainTemplate* terrainTemplate, float level, float waveHeight);
    // This frame's visible cells (none while waterAlphaDepth is negative).
    void cull(rend::IRenderView* view);
    const std::vector<VisibleWaterCell>& getVisibleCells() const { return visible; }
    // Draws this frame's cells with the water shader; nothing without a renderer.
    void draw(rend::IRenderView* view);
    // Builds the colours of every wet cell again from the settings of now.
    void rebuildColourBlocks();
    void setLightDirection(const Vec3& direction);
    float getWaterLevel() const { return level; }
    void setWaterLevel(float value) { level = value; }
    u32 getCellsPerSide() const { return cellsPerSide; }
    const WaterCell* getCell(u32 column, u32 row) const { return &cells[row * cellsPerSide + column]; }

    // The colour of a vertex over ground at height h (ARGB).
    u32 colourAt(float groundHeight) const;

    Vec3 deepColor{0.3f, 0.3f, 0.3f};
    Vec3 shallowColor{1.0f, 1.0f, 1.0f};
    float waterAlphaDepth = 1.7f;
    i32 waterShallowAlpha = 0;
    float waterColorDepth = 5.0f;
    bool useATIWin98Fix = false;

private:
    void classifyCell(WaterCell& cell);
    void buildColours(WaterCell& cell);

    ITerrainTemplate* terrainTemplate = nullptr;
    float level = 0.0f;
    float waveHeight = 0.0f;
    u32 cellsPerSide = 0;
    std::vector<WaterCell> cells;
    std::vector<VisibleWaterCell> visible;
    Vec3 lightDirection;
};
} // namespace vesk::tyr3::geom
