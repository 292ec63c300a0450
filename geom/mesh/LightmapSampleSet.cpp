/*
 * Feeds the surface points of a mesh to a light tracer and collects the answers in an 8-bit image,
 * one byte per texel. Each getSamples call hands out the next valid records, and setResults reads
 * the light values back from the same caller's array. The array must therefore outlive that call,
 * and setResults must come before the next getSamples, which moves the batch on. Destroying the
 * set fills the gaps and saves the image.
 */
#include "geom/mesh/LightmapSampleSet.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/MemoryTexture.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "geom/collision/CollisionStream.h"
#include "io/FileHandle.h"
#include "io/GamePathCheck.h"

#include <cstring>

namespace vesk::tyr3::geom
{
LightmapSampleSet* LightmapSampleSet::load(const std::string& samplesFile, const std::string& destination)
{
    // Both names come from script text (file and template names): keep them in the game folders.
    for (const std::string* path : {&samplesFile, &destination})
        if (PathFault f = findGamePathFault(*path); f != PathFault::None)
        {
            KV_LOG_ERROR << "light-map path refused \"" << *path << "\": " << pathFaultText(f);
            return nullptr;
        }
    io::FileHandle file;
    if (!file.open(samplesFile, io::OpenExisting, io::Read, 0)) return nullptr;
    return read(file.getStream(), samplesFile, destination);
}

LightmapSampleSet* LightmapSampleSet::read(io::Stream* stream, const std::string& samplesFile,
                                           const std::string& destination)
{
    CollisionBlockReader in(stream);
    const u32 w = in.u32v(), h = in.u32v();
    // The product is taken in 64 bits, as 65536 x 65536 would wrap to 0 in 32. A record is six
    // floats, 24 bytes; checking the count against the bytes left comes before the resize, so a
    // wrong header can't cause a huge allocation.
    const u64 count = u64(w) * h;
    if (!in.ok() || count > MaxSamples || count * 24 > in.left())
    {
        KV_LOG_ERROR << samplesFile << ": " << w << " x " << h << " samples do not fit the file";
        return nullptr;
    }
    auto* set = new (std::nothrow) LightmapSampleSet;
    if (!set) return nullptr;
    set->destination = destination;
    set->width = w;
    set->height = h;
    set->records.resize(std::size_t(count));
    for (Record& r : set->records)
    {
        r.position = in.vec3();
        r.normal = in.vec3();
    }
    for (u32 i = 0; i < count; ++i)
        set->validCount += set->isValidRecord(i) ? 1 : 0;
    set->image.assign(std::size_t(count), 0);
    return set;
}

LightmapSampleSet::~LightmapSampleSet()
{
    // A set without texels has an empty image and writes nothing.
    if (!image.empty() && !writeImage())
        KV_LOG_ERROR << "object light map " << destination << " could not be written";
}

IBase* LightmapSampleSet::queryInterface(u32 iid)
{
    return iid == IBase::IID || iid == ILightmapSamples::IID ? this : nullptr;
}

bool LightmapSampleSet::isValidRecord(u32 index) const
{
    const Vec3& p = records[index].position;
    // A position of exactly zero on all three axes marks a texel that no surface covers.
    return !(p.x == 0.0f && p.y == 0.0f && p.z == 0.0f);
}

void LightmapSampleSet::getInfo(LightmapSample* out, u32)
{
    if (!out) return;
    *out = {};
    const u32 count = validCount;
    // The count travels as raw bits inside a float field. The receiver must copy the four bytes
    // back into an integer; reading position.x as a number gives a wrong value.
    std::memcpy(&out->position.x, &count, 4);
    out->flag = 1;
}

u32 LightmapSampleSet::getSamples(u32, u32 maxCount, LightmapSample* out)
{
    batchOutput = out;
    batchStart = cursor;
    batchSize = 0;
    const u32 total = u32(records.size());
    // The cursor stops just past the last record handed out. With records valid, empty, valid,
    // valid and maxCount 2, the batch holds records 0 and 2 and the next one starts at 3. A return
    // of 0 ends the caller's loop.
    while (cursor < total && maxCount > 0 && out)
    {
        if (isValidRecord(cursor))
        {
            LightmapSample& s = out[batchSize];
            s = {};
            s.position = records[cursor].position;
            s.normal = records[cursor].normal;
            ++batchSize;
            --maxCount;
        }
        ++cursor;
    }
    return batchSize;
}

void LightmapSampleSet::setResults()
{
    if (!batchOutput) return;
    u32 index = batchStart;
    for (u32 i = 0; i < batchSize && index < records.size(); ++index)
    {
        // Skips the same records getSamples skipped, so result i returns to the texel it was
        // sampled for.
        if (!isValidRecord(index)) continue;
        const float light = batchOutput[i].light;
        // Light is clamped to 0 to 1 and cut to a whole number: 0.5 gives 127.5, stored as 127.
        image[index] = u8(light <= 0.0f ? 0 : light >= 1.0f ? 255 : i32(light * 255.0f));
        ++i;
    }
}

void LightmapSampleSet::fillGaps(std::vector<u8>& image, u32 w, u32 h)
{
    // Below three texels a side there is no interior to fill.
    if (w < 3 || h < 3 || image.size() < std::size_t(w) * h) return;
    std::vector<u8> a = image;
    for (int pass = 0; pass < 3; ++pass)
    {
        // Values are read from a and written to b, so a texel filled in this pass can't feed its
        // neighbours until the next. A gap thus closes by one texel from its edge per pass.
        std::vector<u8> b = a;
        for (u32 y = 1; y + 1 < h; ++y)
            for (u32 x = 1; x + 1 < w; ++x)
            {
                if (a[y * w + x] != 0) continue;
                u32 sum = 0, count = 0;
                for (u32 dy = y - 1; dy <= y + 1; ++dy)
                    for (u32 dx = x - 1; dx <= x + 1; ++dx)
                        if (u8 v = a[dy * w + dx]; v != 0)
                        {
                            sum += v;
                            ++count;
                        }
                // The average covers non-zero neighbours only: 100 and 51 give 151 / 2 = 75. With
                // none, the texel stays 0 for a later pass.
                if (count) b[y * w + x] = u8(sum / count);
            }
        a = std::move(b);
    }
    image = std::move(a);
}

bool LightmapSampleSet::writeImage()
{
    // The gaps are filled in a copy, so image keeps the traced values and a repeated call starts
    // from the same data.
    std::vector<u8> work = image;
    fillGaps(work, width, height);
    rend::ITextureManager* textures = rend::getTextureManager();
    auto* memory = classRegistry().create<rend::IMemoryTexture2D>(rend::CLSID_MemoryTexture2D);
    bool saved = false;
    if (memory && memory->create(width, height, 1, rend::TF_P_8) && memory->getBits())
    {
        std::memcpy(memory->getBits(), work.data(), work.size());
        auto* texture = queryInterfaceAs<rend::ITexture2D>(memory);
        // Into the per-user copy of the level's light-map folder, which the texture manager
        // reads first.
        saved = textures && texture && textures->saveTexture(io::perUserPath(destination), texture);
    }
    // The memory texture is released whether or not the save worked.
    if (memory) memory->release();
    return saved;
}
} // namespace vesk::tyr3::geom
