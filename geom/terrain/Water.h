// The water surface of a patch terrain: a flat surface at the template's water level made
// of square cells 256 world units on a side, repeating beyond the terrain's edges. Every
// cell that reaches down to the water level gets vertex colours worked out from the water
// depth under each of its 17 x 17 vertices (shallow colour to deep colour, alpha rising
// from the shore); cells whose ground lies wholly above the water are dry and never drawn.
// Each frame the terrain has the water collect the cells its view sees and draw them: one
// shared 17 x 17 grid (stream 0) with each cell's colours (stream 1), through the water
// shader's passes and the look of the terrain's "PatchTerrain" sub-shader builder.
//
//   water.init(&patchTemplate, 70.0f, 0.0f);     // classifies the cells, builds colours
//   water.cull(view);                             // this frame's visible cells
//   water.draw(view);
#pragma once

#include "ENGINE/RendPCDX8/Blocks.h"
#include "foundation/IBase.h"
#include "foundation/MathTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::rend
{
class IRenderView;
class IShader;
class IVertexShaderProgram;
class IPatchSubShaderBuilder;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::geom
{
class ITerrainTemplate;

constexpr float WaterCellSize = 256.0f;
constexpr u32 WaterGridSide = 17;
constexpr u32 WaterGridVertices = WaterGridSide * WaterGridSide;
// Most cells per side a water makes (a world of 1 048 576 units).
constexpr u32 MaxWaterCellsPerSide = 4096;
constexpr u32 WaterGridIndexCount = 1536;
// Vertex formats: the grid (position, normal, one coordinate pair; with the second layout a
// second pair) and the colour stream.
constexpr u32 WaterGridFormat = 0x411;
constexpr u32 WaterGridFormatTwoPairs = 0x2411;
constexpr u32 WaterColourFormat = 0x40;

// The 1536 indexes of the grid's 16 x 16 quads as a triangle list.
std::vector<u16> waterGridIndexes();
// The 17 x 17 grid vertices in the given layout (little-endian floats): position (16 j, 0,
// 16 i), normal (0, 1, 0), then (j, i) or, with two pairs, (tile1 j, tile1 i) and
// (tileN j, tileN i).
std::vector<u8> waterGridVertices(bool twoPairs, float tile1, float tileN);
// The water look of the terrain: the shader manager's "PatchTerrain" builder, or null.
rend::IPatchSubShaderBuilder* waterLook();
// The water shader's name beside the template file: its folder (cut at the last '/' or '\')
// followed by "WaterShader/WaterVarov".
std::string waterShaderName(const std::string& templateFile);

struct WaterCell
{
    u32 column = 0, row = 0;
    Mat4 transform = Mat4::identity();
    bool dry = true;
    // The 289 colours (ARGB) in grid vertex order; empty for a dry cell.
    std::vector<u32> colours;
    // The same colours on the renderer; null for a dry cell or without a renderer.
    RefPtr<rend::VertexBlock> colourBlock;
};

struct VisibleWaterCell
{
    WaterCell* cell = nullptr;
    Mat4 transform = Mat4::identity();
};

class Water
{
public:
    Water();
    ~Water();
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
    // Render blocks and shaders made by init (null without a renderer).
    rend::VertexBlock* getGridVertices() const { return gridVertices.get(); }
    rend::IndexBlock* getGridIndexes() const { return gridIndexes.get(); }
    rend::IShader* getWaterShader() const { return waterShader.get(); }
    rend::IVertexShaderProgram* getVertexShader() const { return vertexShader.get(); }
    u32 getIndexCount() const { return WaterGridIndexCount; }
    bool isGridFilled() const { return gridFilled; }
    // The number of the last colour block cluster ("WaterColorBlock<n>"), counted process-wide.
    static u32 getColourClusterCount();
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
    void buildColourBlock(WaterCell& cell);
    void makeRenderBlocks();
    void fillGrid();

    ITerrainTemplate* terrainTemplate = nullptr;
    float level = 0.0f;
    float waveHeight = 0.0f;
    u32 cellsPerSide = 0;
    std::vector<WaterCell> cells;
    std::vector<VisibleWaterCell> visible;
    Vec3 lightDirection;
    RefPtr<rend::VertexBlock> gridVertices;
    RefPtr<rend::IndexBlock> gridIndexes;
    RefPtr<rend::IVertexShaderProgram> vertexShader;
    RefPtr<rend::IShader> waterShader;
    // Each water fills its own grid block on its first draw.
    bool gridFilled = false;
};
} // namespace vesk::tyr3::geom
