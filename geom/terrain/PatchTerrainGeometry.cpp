/*
 * Loads a height map as a square grid of 16-sample cells and 64-sample tiles, answers height,
 * normal, material, light and segment queries on it, and draws it with less detail further away.
 * The queries and draws read sizes and scales that load derives, so a successful load comes first.
 * A draw advances the cell caches' frame, collects the cells in view into per-tile lists, picks
 * each cell's edge pattern and fills it, then draws tile by tile and empties the lists. Cell
 * coordinates wrap at the map's edge, so the drawn ground repeats beyond it, while material and
 * light queries stop there.
 */
#include "geom/terrain/PatchTerrainGeometry.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "geom/templates/GeometryModule.h"
#include "geom/templates/GeometryTextures.h"
#include "geom/terrain/TerrainCell.h"
#include "geom/terrain/TerrainMapFiles.h"
#include "geom/terrain/TerrainView.h"
#include "io/FileHandle.h"
#include "io/GamePathCheck.h"
#include "platform/d3d8/Types.h"
#include "world/NullTerrain.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace vesk::tyr3::geom
{
namespace
{
namespace d3d = platform::d3d8;

// Height samples along one side of a tile, which makes 4 x 4 cells of 16 samples. load refuses
// smaller maps, so there is at least one tile.
constexpr i32 TileSamples = 64;
// getLightAt decodes a texture only when its format equals this, because it reads 8-byte blocks
// directly.
constexpr u32 BC1Format = 12;

bool terrainIsPowerOfTwo(u32 v)
{
    // Zero needs its own test, since 0 & (0 - 1) is 0 as well. 64 & 63 gives 0 and passes; 96 & 95
    // gives 64 and fails.
    return v && !(v & (v - 1));
}

u32 terrainLog2(u32 v)
{
    // Finds the smallest s with 1 << s at least v: 16 gives 4, and both 0 and 1 give 0. For a
    // power of two, shifting by s is then an exact multiplication or division.
    u32 s = 0;
    while ((1u << s) < v)
        ++s;
    return s;
}
} // namespace

std::string terrainFolderOf(const std::string& name)
{
    // The separator stays on the result so that a name can be appended directly:
    // "Levels/Hills/heightmap" gives "Levels/Hills/". Backslashes count only in a name without any
    // forward slash, and a bare name gives an empty folder.
    size_t cut = name.rfind('/');
    if (cut == std::string::npos) cut = name.rfind('\\');
    return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

// Decodes the 4 x 4 texels of one BC1 block and returns their mean luminance. Channels are shifted
// up without filling the low bits, so an all-white block gives about 250.4 rather than 255.
float bc1BlockBrightness(const u8 block[8])
{
    const u32 c0 = u32(block[0]) | u32(block[1]) << 8, c1 = u32(block[2]) | u32(block[3]) << 8;
    float palette[4][3];
    const auto expand = [](u32 c, float* out)
    {
        // Red and blue have 5 bits and reach 248; green has 6 bits and reaches 252.
        out[0] = float((c >> 11 & 31) << 3);
        out[1] = float((c >> 5 & 63) << 2);
        out[2] = float((c & 31) << 3);
    };
    expand(c0, palette[0]);
    expand(c1, palette[1]);
    for (int i = 0; i < 3; ++i)
    {
        // The two blended colours lie a third of the way from either end, cut to whole numbers:
        // ends of 248 and 0 give 165 and 82.
        palette[2][i] = std::floor((2 * palette[0][i] + palette[1][i]) / 3);
        palette[3][i] = std::floor((palette[0][i] + 2 * palette[1][i]) / 3);
    }
    float sum[3] = {};
    for (int t = 0; t < 16; ++t)
    {
        // Bytes 4 to 7 each hold a row of four 2-bit indices, lowest bits first. Texel 6 is in
        // byte 5, shifted down by 4.
        const u32 index = (block[4 + t / 4] >> (2 * (t % 4))) & 3;
        for (int i = 0; i < 3; ++i)
            sum[i] += palette[index][i];
    }
    // 0.0625 is 1/16, turning the sums over 16 texels into means before the channel weights add up
    // to 1.
    return 0.30f * sum[0] * 0.0625f + 0.59f * sum[1] * 0.0625f + 0.11f * sum[2] * 0.0625f;
}

// The template is read long after construction, by load, the height queries and drawing, so a
// reference is added to keep it alive.
PatchTerrainGeometry::PatchTerrainGeometry(PatchTerrain& t) : terrainTemplate(&t)
{
    t.addRef();
    for (u32 code : ValidCellCodes)
    {
        auto pattern = std::make_unique<PatchCellGeometry>();
        pattern->build(code);
        // patterns owns the pattern and patternByCode keeps a plain pointer to it. The pointer
        // must be taken before the move below, which leaves the local empty.
        patternByCode[patternSlot(code)] = pattern.get();
        patterns[code] = std::move(pattern);
    }
}

PatchTerrainGeometry::~PatchTerrainGeometry()
{
    // clear keeps the default texture, so that a reload which finds no new one can go on using it;
    // its reference is therefore given back separately.
    clear();
    if (defaultTexture) defaultTexture->release();
}

IBase* PatchTerrainGeometry::queryInterface(u32 iid)
{
    switch (iid)
    {
    case IBase::IID:
    case ITerrain::IID:
        // This is the same pointer that load makes current and clear compares with, so the cast
        // path must stay the same in all three.
        return static_cast<ITerrain*>(this);
    case IGeometry::IID:
    case IGeometry::IID_Alias:
        return &geometry;
    case ITerrainIntersect::IID:
        return &intersect;
    case ILightSampling::IID:
        return &lightSampling;
    default:
        return nullptr;
    }
}

// Runs at the start of load and in the destructor, so it has to work on a terrain that never
// loaded and when repeated. With no cells and no tiles left, the drawing methods and getLightAt
// return early.
void PatchTerrainGeometry::clear()
{
    // Only this terrain leaves the current slot: a newer terrain stays current.
    if (getCurrentTerrain() == static_cast<IBase*>(static_cast<ITerrain*>(this))) setCurrentTerrain(nullptr);
    cellsPerSide = cellMask = cellShift = tilesPerSide = tileShift = samplesPerTile = 0;
    tileWidthX = tileWidthZ = worldSize = 0;
    heightScale = spacing = inverseSpacing = inverseSamplesPerTile = 0.0f;
    materialMap.clear();
    materialSize = 0;
    // Cache entries and cells point at each other, through owner and entries, so the caches and
    // batches are reset before the cells are destroyed.
    for (PatchCellCache& c : caches)
        c.init(CellSize, 0, 0);
    batches.clear();
    cells.clear();
    tiles.reset();
    // The list links tiles inside the array just freed, so its head must not outlive it.
    tileList = nullptr;
    if (detailTexture) detailTexture->release();
    detailTexture = nullptr;
}

// The terrain becomes current only after the last step that can fail. A failed load therefore
// leaves it out of the current slot, though some of its fields may already be set.
bool PatchTerrainGeometry::load()
{
    clear();
    PatchTerrain& t = *terrainTemplate;
    // Held by reference so that the second query below sees whatever the registration put there.
    // An editable height map already in the slot is reused and loaded over.
    IBase*& slot = heightMapVariable();
    if (!queryInterfaceAs<IEditableHeightMap>(slot))
        classRegistry().setSingletonClass("HeightMap", HeightMap::ClassId);
    auto* editable = queryInterfaceAs<IEditableHeightMap>(slot);
    if (!editable)
    {
        KV_LOG_ERROR << "PatchTerrain: no height map to load " << t.getFileName() << " into";
        return false;
    }
    // The per-user copy the terrain editor saved comes first.
    if (!editable->load(io::perUserReadPath(t.getFileName(), ".raw"))) return false;
    IHeightMap* map = queryInterfaceAs<IHeightMap>(slot);
    // This reference is for heightMap, which keeps the map beyond this call.
    map->addRef();
    heightMap.reset(map);
    // The width alone sets the size of the square grid. A negative width becomes 0, which the
    // power-of-two test then refuses.
    const u32 n = u32(std::max(map->getWidth(), 0));
    // Cells and tiles are indexed with masks and shifts, which match division and remainder only
    // for powers of two.
    if (!terrainIsPowerOfTwo(n) || n < u32(TileSamples))
    {
        KV_LOG_ERROR << "PatchTerrain: a height map of " << n << " samples per side is smaller than a tile";
        return false;
    }
    const float size = t.getWorldSize();
    // Written as a negated range so that NaN is refused too. The lower bound keeps the integer
    // spacing at 1 or more, and with it the inverse finite; the upper bound keeps the conversion
    // to u32 in range.
    if (!(size >= float(n) && size < 1073741824.0f))
    {
        KV_LOG_ERROR << "PatchTerrain: a world size of " << size << " is below one unit per sample";
        return false;
    }
    // The factor is 1/256. With a y scale of 0.6, a sample of 25600 stands 60 units high and the
    // top sample of 65535 about 153.6.
    heightScale = t.getYScale() * 0.00390625f;
    worldSize = u32(size);
    // The division is between integers, so the spacing is a whole number of units: 1024 over 256
    // samples gives 4, and 1000 gives 3.
    spacing = float(worldSize / n);
    inverseSpacing = 1.0f / spacing;
    materialSize = t.getMaterialSize();
    // For 256 samples per side this gives 16 cells, mask 15 and shift 4, then 4 tiles, shift 2 and
    // 64 samples per tile.
    cellsPerSide = n >> 4;
    cellMask = cellsPerSide - 1;
    cellShift = terrainLog2(cellsPerSide);
    tilesPerSide = n / TileSamples;
    tileShift = terrainLog2(tilesPerSide);
    samplesPerTile = n >> tileShift;
    tileWidthX = u32(getWorldSizeX() / float(tilesPerSide));
    tileWidthZ = u32(getWorldSizeZ() / float(tilesPerSide));
    // There is one cache per level of detail, and collectCells looks up a cell of level l in
    // caches[l].
    for (i32 l = 0; l < 4; ++l)
        caches[l].init(CellSize, 64, l);
    cells.assign(size_t(cellsPerSide) * cellsPerSide, PatchCell{});
    textureLodFactor = 1900.0f;
    inverseSamplesPerTile = 1.0f / float(samplesPerTile);
    bounds.min = Vec3();
    bounds.max = Vec3(float(worldSize), heightScale * 65535.0f, float(worldSize));

    detailTexture = requestTextureWithEveryLevel(t.getDetailTexName());
    for (u32 z = 0; z < cellsPerSide; ++z)
        for (u32 x = 0; x < cellsPerSide; ++x)
        {
            // The record only carries the result over to the cell. The cell's highestY later
            // decides whether it lies too deep under water to be drawn, and its centre and radius
            // serve culling and level choice.
            TerrainPatch b;
            resetPatchRecord(b);
            computePatchBounds(b, *map, i32(x), i32(z), spacing, heightScale, n);
            PatchCell& c = cells[size_t(z) * cellsPerSide + x];
            c.centre = b.centre;
            c.radius = b.radius;
            c.highestY = b.highestY;
            c.lowestY = b.lowestY;
        }

    // Tiles: a border of texOffset tiles on each side stays untextured.
    const i32 count = i32(tilesPerSide);
    i32 firstX, endX, firstZ, endZ;
    litTileRange(count, t.getTexOffsetX(), firstX, endX);
    litTileRange(count, t.getTexOffsetY(), firstZ, endZ);
    tiles = std::make_unique<TerrainTile[]>(size_t(count) * size_t(count));
    // The shadow bits of the last light-map merge, which writes them into the per-user copy.
    const std::string shadowBits = io::perUserReadPath(shadowBitsFileName(t.getTexBaseName()));
    io::FileHandle shadowFile;
    // A file that cannot be opened is no error; the tiles then go without shadow records. The
    // records have no index and are read in the order of this loop, textured tiles only, so
    // changing the loop would pair them with the wrong tiles.
    bool shadowsReadable = shadowFile.open(shadowBits, io::OpenExisting, io::Read, 0);
    for (i32 z = 0; z < count; ++z)
        for (i32 x = 0; x < count; ++x)
        {
            TerrainTile& tile = tiles[size_t(z) * size_t(count) + size_t(x)];
            // Texture names count from the first textured tile. With 16 tiles and a border of 4,
            // tile 4 is number 0 and tile 11 is number 7.
            const i32 tx = x - firstX, tz = z - firstZ;
            if (tx < 0 || tz < 0 || x >= endX || z >= endZ)
            {
                // Border tiles still need their origin, because their cells are drawn as well; a
                // tile without a texture gets the default one.
                tile.setupTile(u32(TileSamples * x), u32(TileSamples * z), "");
                continue;
            }
            tile.setupTile(u32(TileSamples * x), u32(TileSamples * z),
                           terrainTileName(t.getTexBaseName(), tx, tz));
            // A broken record leaves the rest of the file unread: its place is lost.
            if (!shadowsReadable) continue;
            ContentFileScope reading(shadowBits);
            if (!tile.readShadowBits(*shadowFile.getStream())) shadowsReadable = false;
        }
    shadowFile.close();
    if (!loadMaterialMap()) return false;

    // Not finding the default texture does not fail the load, and one kept from an earlier load is
    // released only when a new one replaces it.
    if (rend::ITextureManager* textures = rend::getTextureManager())
        if (rend::ITexture* d =
                textures->getTexture(terrainFolderOf(t.getFileName()) + "Textures/terrainDefault"))
        {
            if (defaultTexture) defaultTexture->release();
            defaultTexture = d;
        }
    // Cells are drawn in sample coordinates with raw heights, and this matrix scales them to world
    // units.
    worldTransform = Mat4::identity();
    worldTransform.rows[0].x = spacing;
    worldTransform.rows[1].y = heightScale;
    worldTransform.rows[2].z = spacing;
    setCurrentTerrain(static_cast<ITerrain*>(this));
    water.init(&t, t.getWaterLevel(), t.getWaveHeight());
    return true;
}

// A missing file counts as success and leaves the map empty, so getMaterial answers 0 everywhere.
// Only a file whose size does not suit the material size fails the load; a read that stops early
// keeps the rows before it.
bool PatchTerrainGeometry::loadMaterialMap()
{
    PatchTerrain& t = *terrainTemplate;
    io::FileHandle file;
    if (!file.open(t.getMaterialMap() + ".raw", io::OpenExisting, io::Read, 0)) return true;
    const i32 side = t.getMaterialSize();
    if (!materialMapFits(side, file.getSize()))
    {
        KV_LOG_ERROR << "PatchTerrain: the material map " << t.getMaterialMap() << ".raw of "
                     << file.getSize() << " bytes does not hold " << side << " x " << side << " materials";
        return false;
    }
    materialSize = side;
    // An integer division again: 1024 units over 256 materials gives 4 per texel. With more
    // materials than units both this and the inverse are 0, and getMaterial reads the first texel
    // everywhere.
    materialTexel = float(worldSize / u32(side));
    inverseMaterialTexel = materialTexel > 0.0f ? 1.0f / materialTexel : 0.0f;
    // Rows after a short read stay 0.
    materialMap.assign(size_t(side) * size_t(side) / 2, 0);
    // The file has one byte per material, while the packed map has two materials per byte, so a
    // row of 256 bytes is stored in 128.
    std::vector<u8> row(static_cast<size_t>(side));
    for (i32 r = 0; r < side; ++r)
    {
        if (file.read(row.data(), u32(side)) != u32(side))
        {
            KV_LOG_ERROR << "PatchTerrain: the material map ends at row " << r;
            break;
        }
        packMaterialRow(row.data(), side, materialMap.data() + size_t(r) * size_t(side / 2));
    }
    return true;
}

// Takes sample coordinates, not world ones, and gives a raw height. Callers multiply by
// inverseSpacing before and by heightScale after.
CellPlane PatchTerrainGeometry::planeAt(float fx, float fz)
{
    return heightMapPlane(heightMap.get(), fx, fz);
}

float PatchTerrainGeometry::getHeight(float x, float z)
{
    // With a spacing of 4, x = 10 looks up sample position 2.5. A height of exactly 0 stands for
    // the sea floor and is replaced by the template's level for it.
    const float h = planeAt(x * inverseSpacing, z * inverseSpacing).height * heightScale;
    return h == 0.0f ? terrainTemplate->getSeaFloorLevel() : h;
}

// Gives the normal of the flat plane under the point, so it jumps where one plane meets the next.
// smoothNormals has no effect here.
void PatchTerrainGeometry::getNormal(float x, float z, Vec3& normal)
{
    const CellPlane p = planeAt(x * inverseSpacing, z * inverseSpacing);
    normal = cellPlaneNormal(p, spacing, heightScale);
}

float PatchTerrainGeometry::getHeightAndNormal(float x, float z, Vec3& normal)
{
    // The plane is needed in both cases, as the height comes from it even when the normal is the
    // smooth one.
    const CellPlane p = planeAt(x * inverseSpacing, z * inverseSpacing);
    if (smoothNormals)
        getSmoothNormal(x, z, normal);
    else
        normal = cellPlaneNormal(p, spacing, heightScale);
    const float h = p.height * heightScale;
    return h == 0.0f ? terrainTemplate->getSeaFloorLevel() : h;
}

float PatchTerrainGeometry::getSlope(float x, float z)
{
    Vec3 n;
    getNormal(x, z, n);
    // The angle from the vertical in radians: 0 on level ground, nearing pi/2 on a cliff. Rounding
    // can push n.y just past 1, where acos would give NaN, hence the clamp.
    return std::acos(std::clamp(n.y, -1.0f, 1.0f));
}

// Uses the height differences to the next samples in +x and +z. The vector is the cross product of
// those two edges: with a spacing of 4, a rise of 4 along x and none along z, it is (-16, 16, 0),
// or (-0.707, 0.707, 0) at unit length.
void PatchTerrainGeometry::getVertexNormal(i32 x, i32 z, Vec3& normal)
{
    if (!heightMap)
    {
        normal = Vec3(0.0f, 1.0f, 0.0f);
        return;
    }
    const float h = float(heightMap->getSample(x, z));
    const float dx = (float(heightMap->getSample(x + 1, z)) - h) * heightScale;
    const float dz = (float(heightMap->getSample(x, z + 1)) - h) * heightScale;
    normal = terrainNormalise(Vec3(-dx * spacing, spacing * spacing, -dz * spacing));
}

// Blends the normals of the four samples around the point, first along x and then along z, so that
// the result changes gradually across cells.
void PatchTerrainGeometry::getSmoothNormal(float x, float z, Vec3& normal)
{
    const float fx = x * inverseSpacing, fz = z * inverseSpacing;
    // Catches NaN and values too large for i32, whose conversion below would be undefined.
    if (!(std::fabs(fx) < 1e9f && std::fabs(fz) < 1e9f))
    {
        normal = Vec3(0.0f, 1.0f, 0.0f);
        return;
    }
    // Floor, not truncation, keeps the fractions in 0..1 for negative positions: -0.25 gives
    // sample -1 and fraction 0.75.
    const i32 ix = i32(std::floor(fx)), iz = i32(std::floor(fz));
    const float u = fx - float(ix), v = fz - float(iz);
    Vec3 n00, n10, n01, n11;
    getVertexNormal(ix, iz, n00);
    getVertexNormal(ix + 1, iz, n10);
    getVertexNormal(ix, iz + 1, n01);
    getVertexNormal(ix + 1, iz + 1, n11);
    // A blend of two unit vectors is shorter than 1, so each step restores the length.
    const Vec3 a = terrainNormalise(n00 * (1.0f - u) + n10 * u);
    const Vec3 b = terrainNormalise(n01 * (1.0f - u) + n11 * u);
    normal = terrainNormalise(a * (1.0f - v) + b * v);
}

u8 PatchTerrainGeometry::getMaterial(float x, float z)
{
    // Positions outside the map give material 0 and do not wrap; the negated test sends NaN the
    // same way.
    const float w = float(worldSize);
    if (materialMap.empty() || !(x >= 0.0f && x <= w && z >= 0.0f && z <= w)) return 0;
    // The far edge reads the last texel rather than one past the map.
    const i32 mx = std::min(i32(x * inverseMaterialTexel), materialSize - 1);
    const i32 mz = std::min(i32(z * inverseMaterialTexel), materialSize - 1);
    const u8 b = materialMap[size_t(mz) * size_t(materialSize / 2) + size_t(mx / 2)];
    // Even columns are in the high four bits and odd ones in the low four. Column 5 is the low
    // half of byte 2 in its row.
    return mx & 1 ? b & 15 : b >> 4;
}

// Returns 255 for a point in the open, and otherwise the brightness of the texture block under it.
// Whatever prevents the lookup, such as a point off the map, no shadow bits or another texture
// format, also counts as open.
float PatchTerrainGeometry::getLightAt(const Vec3& point)
{
    constexpr float Unshadowed = 255.0f;
    if (!tiles || tileWidthX == 0 || tileWidthZ == 0) return Unshadowed;
    if (point.x < 0.0f || point.z < 0.0f || point.x >= float(tilesPerSide * tileWidthX) ||
        point.z >= float(tilesPerSide * tileWidthZ))
        return Unshadowed;
    // The range test above already bounds the point; the remainder keeps the index inside the tile
    // array should the division round up to tilesPerSide.
    const u32 tx = u32(point.x / float(tileWidthX)) % tilesPerSide,
              tz = u32(point.z / float(tileWidthZ)) % tilesPerSide;
    // Points far enough above the ground count as lit, since the shadows stored are those lying on
    // the ground.
    if (getHeightAbove(point) > shadowSamplingCullY) return Unshadowed;
    TerrainTile& tile = tiles[(tz << tileShift) + tx];
    auto* texture = queryInterfaceAs<rend::ITexture2D>(tile.texture);
    const ShadowBits& bits = tile.shadowBits;
    if (!texture || bits.getWidth() == 0 || texture->getFormat() != BC1Format) return Unshadowed;
    // Tile origins are in samples, so they are scaled to world units first. With a spacing of 4
    // and tiles 256 wide, x = 320 in the tile from sample 64 gives (320 - 256) / 256 = 0.25.
    const float tu = (point.x - float(tile.originX) * spacing) / float(tileWidthX);
    const float tv = (point.z - float(tile.originZ) * spacing) / float(tileWidthZ);
    const u32 column = u32(std::clamp(float(bits.getWidth()) * tu, 0.0f, float(bits.getWidth() - 1)));
    const u32 row = u32(std::clamp(float(bits.getRowCount()) * tv, 0.0f, float(bits.getRowCount() - 1)));
    // The shadow bit is tested first so that the texture is locked only for shadowed points.
    if (!bits.isShadowed(column, row)) return Unshadowed;
    // BC1 stores 4 x 4 texels per block. A texture 512 wide has 128 blocks across, and a tu of
    // 0.25 picks block 32.
    const u32 blocksX = std::max(texture->getWidth() / 4, 1u),
              blocksZ = std::max(texture->getHeight() / 4, 1u);
    const u32 bx = std::min(u32(tu * float(blocksX)), blocksX - 1),
              bz = std::min(u32(tv * float(blocksZ)), blocksZ - 1);
    // A refused lock is tried a few times, then the point counts as unshadowed.
    rend::LockInfo info;
    bool locked = false;
    for (int attempt = 0; attempt < 4 && !locked; ++attempt)
        locked = texture->lockNative(0, nullptr, &info, 0x10);
    if (!locked || !info.bits) return Unshadowed;
    u8 block[8];
    // For a block-compressed texture the pitch covers one row of blocks, so it is multiplied by
    // the block row, not the texel row.
    const u8* rowStart = static_cast<const u8*>(info.bits) + size_t(bz) * size_t(info.pitch);
    // The block is copied out so that the texture can be unlocked before the decoding.
    std::copy(rowStart + size_t(bx) * 8, rowStart + size_t(bx) * 8 + 8, block);
    if (!texture->unlockNative(0)) KV_LOG_ERROR << "Failed to unlock texture!!!";
    return bc1BlockBrightness(block);
}

bool PatchTerrainGeometry::IntersectPart::intersectSegment(bool, const Mat4& reference, const Vec3& start,
                                                           const Vec3& delta, Vec3& outNormal, Vec3& outPoint,
                                                           float& outFacing, float& outDepth, u32* material)
{
    // Without a height map this is a miss. The material is looked up at the hit point, and is left
    // unwritten on a miss or when the caller passes null.
    PatchTerrainGeometry& t = owner;
    const bool hit =
        t.heightMap && intersectTerrainSegment(*t.heightMap, t, t.spacing, t.heightScale, reference, start,
                                               delta, outNormal, outPoint, outFacing, outDepth);
    // The ground's materials (0..15) never include the pass-through 90, so asking to skip it
    // drops no hit.
    if (hit && material) *material = t.getMaterial(outPoint.x, outPoint.z);
    return hit;
}

// A water level of exactly 0 means the level has no water; collectCells reads it the same way.
void PatchTerrainGeometry::drawWater(rend::IRenderView* view, bool skip)
{
    if (skip || water.getWaterLevel() == 0.0f || !view)
    {
        waterDrawn = false;
        return;
    }
    const float far = view->getFarPlane();
    // Water is culled and drawn with a far plane of at least 200. The change must come before the
    // cull to have effect, and the old value is restored for whatever is drawn next.
    const bool raised = far < 200.0f;
    if (raised) view->setFarPlane(200.0f);
    water.cull(view);
    waterDrawn = true;
    rend::pushStates();
    water.draw(view);
    rend::popStates();
    if (raised) view->setFarPlane(far);
}

void PatchTerrainGeometry::GeometryPart::render(IBase* context, IBase*)
{
    // Draws the ground alone, with draw binding the textures; water has its own call in drawWater.
    owner.draw(queryInterfaceAs<rend::IRenderView>(context), false);
}

// Fills tileList with the tiles in view, each holding its cells in drawList, and groups the same
// cells by repeated copy of the tile in copyOrder. The caller must clear listed on every tile of
// the list afterwards: a tile still marked would not be linked next time, and its old draw list
// would be added to.
void PatchTerrainGeometry::collectCells(rend::IRenderView* view, bool forcedLevel, i32 level)
{
    tileList = nullptr;
    tileCopyCount = 0;
    copyOrder.clear();
    if (!view || cells.empty() || !tiles) return;
    const Vec3 camera = view->getCameraMatrix()->rows[3].xyz();
    const float reach = terrainViewReach(view);
    const rend::ViewFrustum* frustum = view->getFrustum();
    const float fov = view->getFieldOfView();
    const float lod = terrainTemplate->getLodDistance();
    const float w = water.getWaterLevel();
    const float cellWorld = float(CellSize) * spacing;
    // Clamped so that the conversion to i32 is defined. Floor and the arithmetic shift both round
    // down: with a spacing of 4, v = 100 is sample 25 in cell 1, and v = -10 is sample -3 in cell
    // -1.
    const auto cellIndex = [this](float v)
    { return i32(std::floor(std::clamp(v * inverseSpacing, -1e9f, 1e9f))) >> 4; };
    const i32 x0 = cellIndex(camera.x - reach), x1 = cellIndex(camera.x + reach);
    const i32 z0 = cellIndex(camera.z - reach), z1 = cellIndex(camera.z + reach);
    // This is 4 for 64-sample tiles. tileOf below rounds down for negative cells as well: -1 gives
    // tile -1 and -5 gives -2, where plain division would put -1 in tile 0.
    const u32 cellsPerTile = samplesPerTile / CellSize;
    // The tile copies the view reaches, a slot each; a slot gets its copy with its first cell.
    const auto tileOf = [cellsPerTile](i32 cell)
    { return cell >= 0 ? cell / i32(cellsPerTile) : -((i32(cellsPerTile) - 1 - cell) / i32(cellsPerTile)); };
    const i32 tx0 = tileOf(x0), tz0 = tileOf(z0);
    const size_t copiesX = size_t(tileOf(x1) - tx0 + 1);
    copySlots.assign(copiesX * size_t(tileOf(z1) - tz0 + 1), -1);
    u32 cellsCollected = 0;
    for (i32 z = z0; z <= z1; ++z)
        for (i32 x = x0; x <= x1; ++x)
        {
            PatchCell& cell = *getCell(x, z);
            // Skips a cell whose highest point is 10 units or more below the water.
            if (w != 0.0f && cell.highestY <= w - 10.0f) continue;
            // Wraps to the cell of the map, whose centre is then moved by whole map widths. With
            // 16 cells per side, cell 17 is cell 1 moved by 16 cells, and cell -1 is cell 15 moved
            // by -16.
            const i32 wx = x & i32(cellMask), wz = z & i32(cellMask);
            const Vec3 centre =
                cell.centre + Vec3(float(x - wx) * cellWorld, 0.0f, float(z - wz) * cellWorld);
            if (frustum && sphereOutsideFrustum(*frustum, centre, cell.radius)) continue;
            i32 l = level;
            if (!forcedLevel)
            {
                // The level grows with the squared distance. With a field of view of 1 and a
                // detail distance of 500, a cell at 200 gives 0.48 and level 0, at 300 gives 1.08
                // and level 1, and from 500 on level 3.
                const float d2 = (centre - camera).lengthSquared();
                l = i32(std::clamp(std::floor(3.0f * fov * d2 / (lod * lod)), 0.0f, 3.0f));
            }
            // Repeats of the map share one tile, so its draw list can hold cells from several
            // copies; the slots below keep those apart.
            TerrainTile& tile = tiles[(u32(wz) / cellsPerTile << tileShift) + u32(wx) / cellsPerTile];
            if (!tile.listed)
            {
                tile.drawList = nullptr;
                tile.listed = true;
                tile.nextListed = tileList;
                tileList = &tile;
            }
            PatchCellCacheEntry* e = caches[l].lookup(cell, x, z, l);
            e->nextInTile = tile.drawList;
            tile.drawList = e;
            const i32 tx = tileOf(x), tz = tileOf(z);
            i32& slot = copySlots[size_t(tz - tz0) * copiesX + size_t(tx - tx0)];
            if (slot < 0)
            {
                slot = i32(tileCopyCount++);
                if (tileCopies.size() < tileCopyCount) tileCopies.emplace_back();
                TileCopy& copy = tileCopies[size_t(slot)];
                copy.tile = &tile;
                copy.x = tx;
                copy.z = tz;
                // Starts at the highest fade so that the minimum over the cells can only lower it.
                copy.fade = 1.0f;
                copy.cells.clear();
            }
            TileCopy& copy = tileCopies[size_t(slot)];
            copy.cells.push_back(e);
            // A running number from 1 over all cells collected; the sort below orders the copies
            // by it, and no two copies can have the same.
            copy.lastCell = ++cellsCollected;
            copy.fade = std::min(copy.fade, terrainCellFade(*e, camera, textureLodFactor));
        }
    // Cells in the order of the tiles' draw lists (the reverse of collection), and the copies
    // of a tile in the order their last cells come in it.
    copyOrder.resize(tileCopyCount);
    // Pointers into tileCopies are taken only here, after the loop that may make it grow.
    for (size_t c = 0; c < tileCopyCount; ++c)
    {
        std::reverse(tileCopies[c].cells.begin(), tileCopies[c].cells.end());
        copyOrder[c] = &tileCopies[c];
    }
    std::sort(copyOrder.begin(), copyOrder.end(),
              [](const TileCopy* a, const TileCopy* b) { return a->lastCell > b->lastCell; });
}

// Needs the complete result of collectCells, because a cell's pattern depends on the levels its
// neighbours got in this frame. A negative forcedLevel means each cell keeps its own level.
void PatchTerrainGeometry::codeAndFill(i32 forcedLevel)
{
    const u32 frame = caches[0].getFrame();
    for (TerrainTile* tile = tileList; tile; tile = tile->nextListed)
        for (PatchCellCacheEntry* e = tile->drawList; e; e = e->nextInTile)
        {
            u32 flags = 0;
            if (forcedLevel < 0)
            {
                // Gives -1 for a neighbour not used in this frame, as its last level is then stale
                // and there is no drawn edge to match.
                const auto neighbourLevel = [&](i32 x, i32 z) -> i32
                {
                    PatchCell& n = *getCell(x, z);
                    PatchCellCacheEntry* ne = n.entries[n.lastLevel];
                    return ne && ne->lastUsedFrame == frame ? n.lastLevel : -1;
                };
                // Looking only towards +x and +z is enough: each shared edge is handled once, by
                // the cell on its lower side.
                const i32 lx = neighbourLevel(e->cellX + 1, e->cellZ),
                          lz = neighbourLevel(e->cellX, e->cellZ + 1);
                // A level 1 cell beside a level 2 one is marked coarser on that edge, and beside a
                // level 0 one finer. An equal or absent neighbour sets no flag.
                if (lx >= 0) flags |= lx > e->level ? CellEdgeCoarserX : lx < e->level ? CellEdgeFinerX : 0;
                if (lz >= 0) flags |= lz > e->level ? CellEdgeCoarserZ : lz < e->level ? CellEdgeFinerZ : 0;
            }
            e->code = cellCode(forcedLevel < 0 ? e->level : forcedLevel, flags);
            e->fill(patternOf(e->code), *heightMap, cellMask, tile->originX, tile->originZ,
                    inverseSamplesPerTile, terrainTemplate->getDetailTexScale());
        }
}

// Appends to out without emptying it, one entry per tile however many copies are in view. Nothing
// is filled or drawn, so the listed marks are cleared here instead of in a draw.
void PatchTerrainGeometry::collectVisibleTiles(rend::IRenderView* view, std::vector<TerrainTile*>& out)
{
    collectCells(view, false, 0);
    for (TerrainTile* tile = tileList; tile; tile = tile->nextListed)
    {
        tile->listed = false;
        out.push_back(tile);
    }
    tileList = nullptr;
}

void PatchTerrainGeometry::collectShadowCells(rend::IRenderView* view, ITerrainShadow* shadow)
{
    if (!view || !shadow || cells.empty()) return;
    const Vec3 camera = view->getCameraMatrix()->rows[3].xyz();
    const Vec3 centre = shadow->getShadowCentre();
    // The corner of a square lies sqrt(2) times its half side from the centre: a half size of 10
    // reaches 14.14.
    const float reach = shadow->getShadowHalfSize() * std::sqrt(2.0f);
    const float fov = view->getFieldOfView();
    const float lod = terrainTemplate->getLodDistance();
    const float w = water.getWaterLevel();
    const float cellWorld = float(CellSize) * spacing;
    const auto cellIndex = [this](float v)
    { return i32(std::floor(std::clamp(v * inverseSpacing, -1e9f, 1e9f))) >> 4; };
    std::vector<PatchCellCacheEntry*>& list = shadow->getShadowCells();
    for (i32 z = cellIndex(centre.z - reach); z <= cellIndex(centre.z + reach); ++z)
        for (i32 x = cellIndex(centre.x - reach); x <= cellIndex(centre.x + reach); ++x)
        {
            PatchCell& cell = *getCell(x, z);
            if (w != 0.0f && cell.highestY <= w - 10.0f) continue;
            const i32 wx = x & i32(cellMask), wz = z & i32(cellMask);
            const Vec3 c = cell.centre + Vec3(float(x - wx) * cellWorld, 0.0f, float(z - wz) * cellWorld);
            if (!((c - centre).length() < (c - cell.centre).length() + cell.radius + reach)) continue;
            const float d2 = (c - camera).lengthSquared();
            // The same formula as in collectCells, so that ground and shadow agree on a cell's
            // level and share its cache entry.
            const i32 l = i32(std::clamp(std::floor(3.0f * fov * d2 / (lod * lod)), 0.0f, 3.0f));
            // Entries are added to the shadow's own list without touching tileList, and are not
            // coded or filled here.
            list.push_back(caches[l].lookup(cell, x, z, l));
        }
}

// Draws the entries as they stand, without choosing patterns or filling them. Entries that are
// null or no longer have an owner are passed over.
void PatchTerrainGeometry::drawCellList(const std::vector<PatchCellCacheEntry*>& list,
                                        rend::IRenderView* view)
{
    if (!view) return;
    const rend::ViewFrustum* frustum = view->getFrustum();
    const Vec3 camera = view->getCameraMatrix()->rows[3].xyz();
    rend::IRenderer* renderer = rend::getRenderer();
    rend::pushStates();
    rend::setWorldMatrix(worldTransform);
    for (PatchCellCacheEntry* e : list)
    {
        if (!e || !e->owner) continue;
        if (frustum && sphereOutsideFrustum(*frustum, e->owner->centre, e->owner->radius)) continue;
        if (renderer) renderer->setFadeFactor(terrainCellFade(*e, camera, textureLodFactor));
        e->draw();
    }
    // Back to -1, so that later draws do not inherit the last cell's fade.
    if (renderer) renderer->setFadeFactor(-1.0f);
    rend::popStates();
}

// callerBindsTextures leaves lighting, the stage 0 texture and the detail stage as the caller set
// them; the cells, fades and other states are handled the same either way.
void PatchTerrainGeometry::draw(rend::IRenderView* view, bool callerBindsTextures)
{
    if (!view || cells.empty()) return;
    // All four caches advance together, before any lookup. codeAndFill reads the frame of the
    // first one and compares it with entries from each of them.
    for (PatchCellCache& c : caches)
        c.advanceFrame();
    collectCells(view, false, 0);
    codeAndFill(-1);
    rend::pushStates();
    if (!terrainTemplate->getCullBackFaces()) rend::recording::setCullMode(d3d::CullNone);
    rend::recording::setTextureFactor(rend::Color32(0xffffffffu));
    // Takes alpha from the white texture factor in both stages, so the alpha of the textures does
    // not reach the result.
    rend::recording::setAlphaCombine(0, d3d::TopSelectArg1, d3d::TaTFactor, d3d::TaCurrent);
    rend::recording::setAlphaCombine(1, d3d::TopSelectArg1, d3d::TaTFactor, d3d::TaCurrent);
    rend::recording::setBlendMode(d3d::BlendSrcAlpha, d3d::BlendInvSrcAlpha);
    rend::recording::setAlphaBlendEnable(false);
    rend::recording::setAlphaTestEnable(false);
    rend::recording::setColorCombine(0, d3d::TopSelectArg1, d3d::TaTexture, d3d::TaCurrent);
    rend::setWorldMatrix(worldTransform);
    if (!callerBindsTextures)
    {
        rend::recording::setLightingEnable(false);
        // Clamping keeps filtering at a tile's border from mixing in texels of its opposite edge.
        // The detail texture repeats across the ground, so it wraps instead.
        rend::recording::setTextureAddressMode(0, d3d::TaddressClamp, d3d::TaddressClamp, d3d::TaddressClamp);
        if (detailTexture)
        {
            // AddSigned adds the detail colour minus one half, so mid-grey detail leaves the
            // tile's colour unchanged, and lighter or darker texels shift it.
            rend::recording::setColorCombine(1, d3d::TopAddSigned, d3d::TaTexture, d3d::TaCurrent);
            rend::setTextureFilter(1, d3d::TexfLinear, d3d::TexfLinear, d3d::TexfLinear);
            rend::recording::setTexCoordIndex(1, 1);
            rend::recording::setTextureAddressMode(1, d3d::TaddressWrap, d3d::TaddressWrap,
                                                   d3d::TaddressClamp);
            rend::recording::setTexture(1, detailTexture);
            rend::recording::setColorCombine(2, d3d::TopDisable, d3d::TaTexture, d3d::TaCurrent);
            rend::recording::setAlphaCombine(2, d3d::TopDisable, d3d::TaTexture, d3d::TaCurrent);
        }
    }
    // A negative bias selects larger mip levels, keeping the detail texture sharper with distance.
    rend::recording::setTextureMipmapBias(1, -1.5f);
    rend::IRenderer* renderer = rend::getRenderer();
    batches.advanceFrame();
    for (TerrainTile* tile = tileList; tile; tile = tile->nextListed)
    {
        // Cleared for the next collectCells, which links only tiles that are not marked.
        tile->listed = false;
        if (!callerBindsTextures)
            rend::recording::setTexture(0, tile->texture ? tile->texture : defaultTexture);
        // Each copy of the tile in view is one draw; its fade is that of its nearest cell.
        for (const TileCopy* c : copyOrder)
        {
            const TileCopy& copy = *c;
            // Going through the copies once per tile keeps all draws that share a texture
            // together, so it is bound once per tile.
            if (copy.tile != tile) continue;
            if (renderer) renderer->setFadeFactor(copy.fade);
            TerrainTileBatch& batch = batches.lookup(copy.x, copy.z);
            // When the batch cannot hold the cells, they are drawn one by one with the same fade.
            if (batch.hold(copy.cells))
                batch.draw();
            else
                for (PatchCellCacheEntry* e : copy.cells)
                    e->draw();
        }
    }
    if (renderer) renderer->setFadeFactor(-1.0f);
    tileList = nullptr;
    waterDrawn = false;
    rend::popStates();
}

// Compares squares and so needs no root. With a factor of 1900, a cell of radius 50 at distance
// 1000 gives (1000000 - 2500) / 3610000, about 0.28. Level 0 cells and entries without an owner do
// not fade.
float terrainCellFade(const PatchCellCacheEntry& entry, const Vec3& camera, float textureLodFactor)
{
    if (entry.level == 0 || !entry.owner) return 0.0f;
    const float beyond =
        (camera - entry.owner->centre).lengthSquared() - entry.owner->radius * entry.owner->radius;
    const float range = textureLodFactor * textureLodFactor;
    // A zero factor fades at once: a cell wholly beyond its radius is faded out fully.
    if (!(range > 0.0f)) return beyond > 0.0f ? 1.0f : 0.0f;
    return std::clamp(beyond / range, 0.0f, 1.0f);
}

// Draws the cells in view at one level, clamped to 0..3. As neighbours then have equal levels,
// codeAndFill sets no edge flags. Cells are drawn singly, each with its own fade, and not through
// the batches.
void PatchTerrainGeometry::drawAtLevel(rend::IRenderView* view, i32 level)
{
    if (!view || cells.empty()) return;
    // Cells are looked up in the cache of the asked level, whose buffers fit its pattern.
    const i32 l = std::clamp(level, 0, 3);
    for (PatchCellCache& c : caches)
        c.advanceFrame();
    collectCells(view, true, l);
    codeAndFill(l);
    rend::pushStates();
    rend::setWorldMatrix(worldTransform);
    rend::recording::setLightingEnable(false);
    rend::recording::setTextureAddressMode(0, d3d::TaddressClamp, d3d::TaddressClamp, d3d::TaddressClamp);
    if (detailTexture)
    {
        rend::recording::setColorCombine(1, d3d::TopAddSigned, d3d::TaTexture, d3d::TaCurrent);
        rend::setTextureFilter(1, d3d::TexfLinear, d3d::TexfLinear, d3d::TexfLinear);
        rend::recording::setTexCoordIndex(1, 1);
        rend::recording::setTextureAddressMode(1, d3d::TaddressWrap, d3d::TaddressWrap, d3d::TaddressClamp);
        rend::recording::setTexture(1, detailTexture);
    }
    const Vec3 camera = view->getCameraMatrix()->rows[3].xyz();
    rend::IRenderer* renderer = rend::getRenderer();
    for (TerrainTile* tile = tileList; tile; tile = tile->nextListed)
    {
        tile->listed = false;
        // Each tile's texture binding is enclosed in its own push and pop, inside the pair that
        // holds the states shared by all tiles.
        rend::pushStates();
        rend::recording::setTexture(0, tile->texture ? tile->texture : defaultTexture);
        for (PatchCellCacheEntry* e = tile->drawList; e; e = e->nextInTile)
        {
            if (renderer) renderer->setFadeFactor(terrainCellFade(*e, camera, textureLodFactor));
            e->draw();
        }
        rend::popStates();
    }
    tileList = nullptr;
    rend::popStates();
    if (renderer) renderer->setFadeFactor(-1.0f);
}
} // namespace vesk::tyr3::geom
