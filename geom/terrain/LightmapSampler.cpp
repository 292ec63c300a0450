/*
 * Turns the lit part of a patch terrain into light-map tiles, collects light values for them and
 * bakes the saved results into the colour textures. A sampler fixes its tile list when
 * constructed; getSamples then moves a cursor through one tile and remembers where the batch
 * began, and setSampleResults walks the same texels again to store the light. Completing a tile,
 * or asking for a different one, saves it as a Targa. mergeLightmaps works from those saved files
 * and not from the texture in memory, so sampling has to be finished first. It shares one
 * process-wide palette, which it reloads at its start, and leaves the shadow bits both in the
 * terrain's tiles and in a file.
 */
#include "geom/terrain/LightmapSampler.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/MemoryTexture.h"
#include "ENGINE/RendPCDX8/TextureHandler.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "geom/mesh/LightmapPalette.h"
#include "geom/mesh/StandardMeshRenderer.h"
#include "geom/terrain/PatchTerrainGeometry.h"
#include "io/FileHandle.h"
#include "io/FileManager.h"
#include "io/GamePathCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace vesk::tyr3::geom
{
namespace
{
// A run holds at most this many texels; a longer stretch of one bit continues in a new run.
constexpr u32 LightmapMaxRun = ShadowRunLengthMask;

// The caller owns the one reference returned and must release it. An object whose texels could not
// be created is released here, so a non-null result can be used at once.
rend::IMemoryTexture2D* newLightmapTexture(u32 width, u32 height, u32 format)
{
    auto* t = classRegistry().create<rend::IMemoryTexture2D>(rend::CLSID_MemoryTexture2D);
    if (!t) return nullptr;
    if (!t->create(width, height, 1, format))
    {
        t->release();
        return nullptr;
    }
    return t;
}

// The result is another view of t and is not released separately by the callers, so t has to be
// held for as long as it is used.
rend::ITexture* lightmapTextureOf(rend::IMemoryTexture2D* t)
{
    return queryInterfaceAs<rend::ITexture>(t);
}

// Loads a named file into a new memory texture of the file's size, which must be of the
// given format; null when the file is missing, of another format or does not load. What is
// wrong with a file that is there (cut, a header past its data, a size no tile has) is told
// in one line naming it, whatever its reader says first.
rend::IMemoryTexture2D* loadLightmapTexture(rend::ITextureManager& textures, const std::string& name,
                                            u32 format)
{
    io::FileManager* files = io::fileManager();
    const std::string file = io::perUserReadPath(name);
    std::optional<ContentFileScope> reading;
    // A missing file opens no scope, so it is not reported as a damaged one. Without a file
    // manager nothing can be ruled out, and the scope is opened anyway.
    if (!files || files->exists(file)) reading.emplace(file);
    rend::TextureDescription* d = textures.loadDescription(name);
    if (!d)
    {
        KV_LOG_ERROR << "Lightmap merge: cannot read " << name;
        return nullptr;
    }
    const u32 fileFormat = d->getFormat(), width = d->getWidth(), height = d->getHeight();
    // The three values are copied out first, so the description can be let go before any of the
    // early returns below.
    d->release();
    // Refusing a zero side here also protects mergeTile, which divides by the light map's width.
    if (fileFormat != format || width == 0 || height == 0)
    {
        KV_LOG_ERROR << "Lightmap merge: " << name << " has texel format " << fileFormat << ", not "
                     << format;
        return nullptr;
    }
    // No tile that shadow bits can hold is larger: the texture is not made for a header that
    // claims more.
    if (width > MaxShadowBitsSide || height > MaxShadowBitsSide)
    {
        KV_LOG_ERROR << "Lightmap merge: " << name << " claims " << width << " x " << height
                     << " texels, more than a tile holds";
        return nullptr;
    }
    rend::IMemoryTexture2D* t = newLightmapTexture(width, height, format);
    if (!t || !textures.loadInto(name, lightmapTextureOf(t)))
    {
        KV_LOG_ERROR << "Lightmap merge: cannot load " << name;
        if (t) t->release();
        return nullptr;
    }
    return t;
}

u32 lightmapWidth(rend::IMemoryTexture2D* t)
{
    return queryInterfaceAs<rend::ITexture2D>(t)->getWidth();
}

u32 lightmapHeight(rend::IMemoryTexture2D* t)
{
    return queryInterfaceAs<rend::ITexture2D>(t)->getHeight();
}

// The folder the level's data lies in: the current game's, else the height map's.
std::string lightmapLevelFolder(PatchTerrainGeometry& terrain)
{
    if (!meshLevelDirectory().empty()) return meshLevelDirectory();
    return terrainFolderOf(terrain.getTemplate().getFileName());
}
} // namespace

// With 8 tiles, offset 2 gives [2, 6) and offset -2 gives [0, 6). An offset as large as the count
// gives first >= end, which the callers' range tests treat as no lit tile.
void litTileRange(i32 count, i32 offset, i32& first, i32& end)
{
    first = offset >= 0 ? offset : 0;
    end = offset >= 0 ? count - offset : count + offset;
}

void splitTerrainBaseName(const std::string& name, std::string& folder, std::string& file)
{
    size_t cut = name.rfind('/');
    // A backslash counts only when the name has no forward slash: "a\b/c" splits into "a\b" and
    // "c".
    if (cut == std::string::npos) cut = name.rfind('\\');
    if (cut == std::string::npos)
    {
        folder = file = name;
        return;
    }
    folder = name.substr(0, cut);
    file = name.substr(cut + 1);
}

std::string terrainTileName(const std::string& base, i32 column, i32 row)
{
    char digits[32];
    // Two digits are a minimum, not a limit: column 3, row 12 gives "03x12", and column 100 would
    // give three digits. The buffer has room for two full 32-bit numbers.
    std::snprintf(digits, sizeof digits, "%02dx%02d", column, row);
    return base + digits;
}

u32 lightmapSide(float texels)
{
    // Written as a negated comparison so that NaN also ends up with side 1.
    if (!(texels >= 2.0f)) return 1;
    // The cap comes before the conversion because turning a float beyond the range of u32 into one
    // is undefined.
    const u32 whole = texels >= 2147483648.0f ? 0x80000000u : u32(texels);
    u32 side = 1;
    // Comparing with half the value keeps the doubling from overflowing at the cap. For 300 the
    // half is 150: 128 still doubles, 256 stops, and the side is 256.
    while (side <= whole / 2)
        side *= 2;
    return side;
}

// Light above 1 is full light: it is clamped, not wrapped round to dark.
u8 lightmapByte(float light)
{
    // The negated test sends NaN to 0 along with zero and negative light. Values in between are
    // truncated, so 0.5 becomes 127.
    if (!(light > 0.0f)) return 0;
    if (light >= 1.0f) return 255;
    return u8(light * 255.0f);
}

// One palette serves the whole process. It is all zero until mergeLightmaps fills it, and a later
// merge for another level overwrites it.
TerrainPalette& terrainPalette()
{
    static TerrainPalette palette{};
    return palette;
}

void loadTerrainPalette(const std::string& base, TerrainPalette& palette)
{
    io::FileHandle file;
    // Holds the larger of the two formats: 24 bytes of header plus 256 entries of 4 bytes make
    // 1048. It starts zeroed because a short read is only logged, and the entries are still taken
    // from the buffer.
    u8 bytes[1048] = {};
    if (file.open(base + ".pal", io::OpenExisting, io::Read, 0))
    {
        // The palette is a file of its own: a damaged one is named, whatever is being read.
        ContentFileScope reading(base + ".pal");
        notePaletteFileLength(base + ".pal", file.getSize(), PaletteFileKind::Riff);
        if (file.read(bytes, sizeof bytes) != sizeof bytes) KV_LOG_ERROR << base << ".pal is cut short";
        for (u32 k = 0; k < 256; ++k)
        {
            const u8* e = bytes + 24 + 4 * k;
            // The file's entries begin with red, so the order is turned round to the blue, green,
            // red order of the texels. The fourth byte is taken over as alpha.
            palette[k] = {e[2] / 255.0f, e[1] / 255.0f, e[0] / 255.0f, e[3] / 255.0f};
        }
        return;
    }
    if (file.open(base + ".act", io::OpenExisting, io::Read, 0))
    {
        ContentFileScope reading(base + ".act");
        notePaletteFileLength(base + ".act", file.getSize(), PaletteFileKind::Act);
        // 256 entries of 3 bytes with no header; there is no fourth byte, so alpha is set to 1.
        if (file.read(bytes, 768) != 768) KV_LOG_ERROR << base << ".act is cut short";
        for (u32 k = 0; k < 256; ++k)
        {
            const u8* e = bytes + 3 * k;
            palette[k] = {e[2] / 255.0f, e[1] / 255.0f, e[0] / 255.0f, 1.0f};
        }
        return;
    }
    // With neither file, blue and green are 0, so merged texels keep red alone. Luminance then
    // tops out at 0.3: a threshold of 0.15 marks light bytes 0 to 127 as shadowed.
    for (u32 k = 0; k < 256; ++k)
        palette[k] = {0.0f, 0.0f, float(k) / 255.0f, 1.0f};
}

// Colours and shadow bits come out of one pass over the colour texels. The caller guarantees that
// factor is at least 1 and divides both sides, since the light index is not checked here.
void mergeLightmapTexels(const u8* colour, const u8* light, u8* out, u32 width, u32 height, u32 factor,
                         const TerrainPalette& palette, float scale, float threshold, ShadowBits& bits)
{
    // The first texel of a row is counted into runs.back() without a push, so the loop depends on
    // each row starting with one run of length 0.
    bits.init(width, height);
    const u32 lightWidth = width / factor;
    // Clamps before converting, as a float outside the byte range has no defined u8 value. Colour
    // 200 with scale 2 and palette 0.75 makes 300, stored as 255; negative and NaN products become
    // 0.
    const auto channel = [scale](u8 c, float p)
    {
        const float v = float(c) * scale * p;
        return u8(v >= 255.0f ? 255.0f : v > 0.0f ? v : 0.0f);
    };
    for (u32 y = 0; y < height; ++y)
    {
        std::vector<u16>& runs = bits.editRuns(y);
        bool previous = false;
        for (u32 x = 0; x < width; ++x)
        {
            const size_t i = (size_t(y) * width + x) * 3;
            // Integer division makes a factor x factor block share one light byte. With width 8
            // and factor 4, texel (5, 2) reads index 0 * 2 + 1 = 1.
            const auto& p = palette[light[size_t(y / factor) * lightWidth + x / factor]];
            out[i] = channel(colour[i], p[0]);
            out[i + 1] = channel(colour[i + 1], p[1]);
            out[i + 2] = channel(colour[i + 2], p[2]);
            // The weights are for red, green and blue in that order, hence the reversed indexes.
            // The test looks at the palette entry alone, so neither the colour texture nor scale
            // moves a shadow's edge.
            const bool shadowed = 0.3f * p[2] + 0.59f * p[1] + 0.11f * p[0] <= threshold;
            // A new run starts when the bit flips or the current one is full; otherwise the + 1
            // below would carry out of the length bits. Lit, lit, shadowed gives a run of 2
            // without the bit and a run of 1 with it. At x = 0 there is no previous texel to
            // compare with.
            if (x > 0 && (shadowed != previous || (runs.back() & ShadowRunLengthMask) == LightmapMaxRun))
                runs.push_back(0);
            previous = shadowed;
            u16& run = runs.back();
            run = u16(((run & ShadowRunLengthMask) + 1) | (shadowed ? ShadowRunBit : 0));
        }
    }
}

LightmapSampler::LightmapSampler(PatchTerrainGeometry& t) : terrain(t)
{
    t.addRef();
    // owner keeps the terrain alive for the sampler's lifetime, which the plain reference in
    // terrain relies on.
    owner.reset(&t);
    const i32 count = i32(t.getTilesPerSide());
    if (count <= 0) return;
    IGeometry* g = queryInterfaceAs<IGeometry>(static_cast<ITerrain*>(&t));
    const BoundingBox box = g ? g->getBoundingBox() : BoundingBox{};
    const Vec3 size = (box.max - box.min) * (1.0f / float(count));
    const float precision = t.getTemplate().getShadowPrecision();
    i32 firstX, endX, firstZ, endZ;
    litTileRange(count, t.getTemplate().getTexOffsetX(), firstX, endX);
    litTileRange(count, t.getTemplate().getTexOffsetY(), firstZ, endZ);
    // x is the outer axis, so consecutive tile indexes run along z. The merge loops the other way
    // round, so a tile index is not a position in the shadow-bit file.
    for (i32 i = 0; i < count; ++i)
        for (i32 j = 0; j < count; ++j)
        {
            if (i < firstX || i >= endX || j < firstZ || j >= endZ) continue;
            LightmapTileInfo info;
            info.bounds.min = Vec3(box.min.x + float(i) * size.x, box.min.y, box.min.z + float(j) * size.z);
            info.bounds.max = info.bounds.min + size;
            info.bounds.dirty = true;
            // Precision acts as texels per world unit: a tile 512 units wide at 0.5 asks for 256
            // texels. Other results are rounded down to a power of two.
            info.width = lightmapSide(size.x * precision);
            info.height = lightmapSide(size.z * precision);
            // File names count from the first lit tile, so mergeLightmaps must subtract the same
            // start to find these files.
            info.column = i - firstX;
            info.row = j - firstZ;
            tiles.push_back(info);
        }
}

LightmapSampler::~LightmapSampler()
{
    // Only the texture is released; a tile still being sampled is not saved.
    if (texture) texture->release();
}

// No reference is added for the pointer returned, and an unknown id gives null.
IBase* LightmapSampler::queryInterface(u32 iid)
{
    return iid == IBase::IID || iid == ILightmapSampler::IID ? static_cast<ILightmapSampler*>(this) : nullptr;
}

// An index outside the list leaves bounds untouched.
u32 LightmapSampler::getTile(u32 index, BoundingBox& bounds)
{
    if (index >= tiles.size()) return 0;
    bounds = tiles[index].bounds;
    return tiles[index].width * tiles[index].height;
}

// The index must already be checked. The texture object is reused from tile to tile and created
// afresh at the new size. If that fails, sampling carries on without a texture, the light values
// are dropped, and the next tile tries again.
void LightmapSampler::beginTile(u32 index)
{
    current = i32(index);
    cursorX = cursorY = 0;
    const LightmapTileInfo& info = tiles[index];
    if (!texture) texture = classRegistry().create<rend::IMemoryTexture2D>(rend::CLSID_MemoryTexture2D);
    if (!texture || !texture->create(info.width, info.height, 1, rend::TF_P_8))
    {
        KV_LOG_ERROR << "Error creating lightmap texture";
        if (texture) texture->release();
        texture = nullptr;
    }
}

// An empty result tells the callers to write nothing; the reason has been logged by then.
std::string LightmapSampler::safeBaseName()
{
    const std::string& base = terrain.getTemplate().getTexBaseName();
    if (PathFault f = findRelativePathFault(base); f != PathFault::None)
    {
        KV_LOG_ERROR << "Light maps: the texture base name \"" << base << "\" " << pathFaultText(f);
        return {};
    }
    return base;
}

// Reached from setSampleResults after the last texel and from getSamples when the caller changes
// tile, so a tile left early is saved as far as it got. With no tile open it does nothing. The
// tile is marked done and closed before the steps that can fail, so a failed save is not retried.
void LightmapSampler::finishTile()
{
    if (current < 0) return;
    LightmapTileInfo& info = tiles[size_t(current)];
    info.done = true;
    current = -1;
    batchSize = 0;
    const std::string base = safeBaseName();
    if (base.empty() || !texture) return;
    std::string folder, file;
    splitTerrainBaseName(base, folder, file);
    const std::string name =
        terrainTileName(folder + "/lightmaps/" + file, info.column, info.row) + "_lgt.tga";
    // What the program makes goes into the per-user copy of the level's folder, which the
    // texture manager and the merge read first.
    rend::ITextureManager* textures = rend::getTextureManager();
    if (!textures || !textures->saveTexture(io::perUserPath(name), lightmapTextureOf(texture)))
        KV_LOG_ERROR << "Error saving lightmap: " << name;
}

// For a 4 x 4 tile, batches of 10 return 10 and then 6. Once the last batch has been answered the
// tile is closed, and asking for it again starts over at its first texel; the texel count from
// getTile tells a caller when to stop.
u32 LightmapSampler::getSamples(u32 tile, u32 count, LightSample* samples)
{
    if (tile >= tiles.size() || !samples) return 0;
    if (i32(tile) != current)
    {
        finishTile();
        beginTile(tile);
    }
    const LightmapTileInfo& info = tiles[tile];
    const Vec3 size = info.bounds.max - info.bounds.min;
    // The cursor moves on while the batch is filled, so its start is kept for setSampleResults to
    // retrace.
    batchX = cursorX;
    batchY = cursorY;
    batchSize = 0;
    // The caller's array is remembered, not copied: it must stay alive and in order until
    // setSampleResults has read the light values back.
    batch = samples;
    // This is a setting of the terrain itself, needed just for the normals below. It is off after
    // the batch, whatever it was before.
    terrain.setSmoothNormals(true);
    while (batchSize < count && cursorY < info.height)
    {
        LightSample& s = samples[batchSize];
        // The centre of the texel: half a texel of the tile, where the texel lies.
        const float x = info.bounds.min.x + (float(cursorX) + 0.5f) * size.x / float(info.width);
        const float z = info.bounds.min.z + (float(cursorY) + 0.5f) * size.z / float(info.height);
        s.position = Vec3(x, terrain.getHeightAndNormal(x, z, s.normal), z);
        if (++cursorX == info.width)
        {
            cursorX = 0;
            ++cursorY;
        }
        ++batchSize;
    }
    terrain.setSmoothNormals(false);
    return batchSize;
}

// Returns true even when no batch is waiting. Without a texture the values are skipped but the
// tile still advances and closes.
bool LightmapSampler::setSampleResults()
{
    if (current < 0 || !batch) return true;
    const LightmapTileInfo& info = tiles[size_t(current)];
    u8* texels = texture ? texture->getBits() : nullptr;
    u32 x = batchX, y = batchY;
    for (u32 i = 0; i < batchSize && y < info.height; ++i)
    {
        if (texels) texels[size_t(y) * info.width + x] = lightmapByte(batch[i].light);
        if (++x == info.width)
        {
            x = 0;
            ++y;
        }
    }
    batchSize = 0;
    // Forgetting the batch makes a second call harmless and ends the use of the caller's array.
    batch = nullptr;
    // The cursor already stands behind this batch, so a cursor past the last row means these were
    // the tile's final values.
    if (cursorY >= info.height) finishTile();
    return true;
}

// A return before the merge step leaves the tile's earlier shadow bits as they were. Once the
// texels are merged the bits are replaced, even if saving the picture then fails.
void LightmapSampler::mergeTile(const std::string& tileName, TerrainTile& tile, float scale, float threshold)
{
    rend::ITextureManager* textures = rend::getTextureManager();
    if (!textures) return;
    std::string folder, file;
    splitTerrainBaseName(tileName, folder, file);
    const std::string lightName = folder + "/lightmaps/" + file + "_lgt.tga";
    RefPtr<rend::IMemoryTexture2D> light(loadLightmapTexture(*textures, lightName, rend::TF_P_8));
    if (!light) return;
    RefPtr<rend::IMemoryTexture2D> colour(
        loadLightmapTexture(*textures, tileName + ".tga", rend::TF_RGB_888));
    if (!colour) return;
    const u32 wl = lightmapWidth(light.get()), hl = lightmapHeight(light.get());
    const u32 wc = lightmapWidth(colour.get()), hc = lightmapHeight(colour.get());
    if (wc < wl)
    {
        KV_LOG_ERROR << "texture and lightmap doesn't have the correct sizes: " << wc << " != " << wl;
        return;
    }
    // Each light-map texel must cover a whole square of colour texels.
    const u32 factor = wc / wl;
    // Multiplying back exposes a remainder: 1024 over 256 gives 4 and passes, while 1000 over 256
    // gives 3, and 3 * 256 is 768. Both axes must share the factor, as the merge takes just one.
    if (wc != factor * wl || hc != factor * hl)
    {
        KV_LOG_ERROR << "Lightmap merge: " << tileName << ".tga (" << wc << " x " << hc
                     << ") is no whole enlargement of its light map (" << wl << " x " << hl << ")";
        return;
    }
    if (wc > MaxShadowBitsSide || hc > MaxShadowBitsSide)
    {
        KV_LOG_ERROR << "Lightmap merge: " << tileName << ".tga is wider than shadow bits can hold";
        return;
    }
    RefPtr<rend::IMemoryTexture2D> merged(newLightmapTexture(wc, hc, rend::TF_RGB_888));
    if (!merged) return;
    mergeLightmapTexels(colour->getBits(), light->getBits(), merged->getBits(), wc, hc, factor,
                        terrainPalette(), scale, threshold, tile.shadowBits);
    const std::string mergedName = folder + "/Lightmaps/Merged/" + file + ".tga";
    if (!textures->saveTexture(io::perUserPath(mergedName), lightmapTextureOf(merged.get())))
        KV_LOG_ERROR << "Lightmap merge: cannot save " << mergedName;
    // The picture is drawn from the run-coded bits, not from the light map, so it shows what the
    // coding really holds.
    if (terrain.getDebugRleEnabled())
    {
        // A picture of the bits, white where shadowed, beside the merged textures.
        RefPtr<rend::IMemoryTexture2D> picture(newLightmapTexture(wc, hc, rend::TF_RGB_888));
        if (!picture) return;
        u8* p = picture->getBits();
        for (u32 y = 0; y < hc; ++y)
            for (u32 x = 0; x < wc; ++x, p += 3)
                p[0] = p[1] = p[2] = tile.shadowBits.isShadowed(x, y) ? 255 : 0;
        const std::string pictureName = folder + "/Lightmaps/ShadowBits/" + file + ".tga";
        if (!textures->saveTexture(io::perUserPath(pictureName), lightmapTextureOf(picture.get())))
            KV_LOG_ERROR << "Lightmap merge: cannot save " << pictureName;
    }
}

void LightmapSampler::mergeLightmaps(float scale, float threshold)
{
    // The folder and the rest of the path are joined without adding a separator. The palette must
    // be loaded before the first mergeTile call reads it.
    loadTerrainPalette(lightmapLevelFolder(terrain) + "Textures/TerrainPalette", terrainPalette());
    const std::string base = safeBaseName();
    if (base.empty()) return;
    PatchTerrain& t = terrain.getTemplate();
    const i32 count = i32(terrain.getTilesPerSide());
    i32 firstX, endX, firstZ, endZ;
    litTileRange(count, t.getTexOffsetX(), firstX, endX);
    litTileRange(count, t.getTexOffsetY(), firstZ, endZ);
    io::FileHandle out;
    const std::string bitsName = shadowBitsFileName(base);
    // Opening replaces any earlier bit file, which is why the base name is checked first. If it
    // cannot be opened, the textures and the tiles' bits are still merged.
    const bool writing = out.open(io::perUserPath(bitsName), io::CreateAlways, io::Write, 0);
    if (!writing) KV_LOG_ERROR << "Lightmap merge: cannot write " << bitsName;
    for (i32 z = 0; z < count; ++z)
        for (i32 x = 0; x < count; ++x)
        {
            if (x < firstX || x >= endX || z < firstZ || z >= endZ) continue;
            TerrainTile& tile = *terrain.getTile(u32(x), u32(z));
            // The tile is fetched by its place in the whole terrain but named by its place in the
            // lit range: with a first column of 2, terrain column 3 uses the files of column 1.
            mergeTile(terrainTileName(base, x - firstX, z - firstZ), tile, scale, threshold);
            // Written whether or not the merge succeeded, so a tile that failed contributes the
            // bits it already had. The file follows the lit tiles row by row, x running fastest.
            if (writing && !tile.writeShadowBits(*out.getStream()))
                KV_LOG_ERROR << "Lightmap merge: writing " << bitsName << " failed";
        }
    out.close();
}

// The caller must give the sampler back, through releaseSampler or its own release; until then it
// keeps the terrain alive.
ILightmapSampler* PatchLightSampling::sampleLight()
{
    return new LightmapSampler(owner);
}

// Drops one reference, so the sampler lives on if someone else still holds it. False means just
// that null was passed.
bool PatchLightSampling::releaseSampler(ILightmapSampler* sampler)
{
    if (!sampler) return false;
    sampler->release();
    return true;
}
} // namespace vesk::tyr3::geom
