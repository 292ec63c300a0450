/*
 * Keeps a square grid of 16-bit heights and offers loading, saving, brush editing and ray queries
 * on it. The side is a power of two, so a shift finds a row and a mask wraps a coordinate; setSide
 * must follow each change of the samples' size to keep these in step. Brush edits run across the
 * map's border and continue on the opposite side, whereas the ray walk ends when a step leaves the
 * map. An empty map has no samples and a width of 0, and the edits and intersectRay return early
 * on it.
 */
#include "geom/terrain/HeightMap.h"

#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "geom/terrain/TerrainCell.h"
#include "geom/terrain/TerrainMapFiles.h"
#include "io/FileHandle.h"
#include "io/FileManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace vesk::tyr3::geom
{
namespace
{
// Slack in cell units, so rounding cannot make a ray on a shared edge miss the triangles on both
// sides.
constexpr float HeightRayEpsilon = 1e-5f;
// This is 2 to the power 30: exact as a float and far enough inside the i32 range that adding
// small offsets cannot overflow.
constexpr float HeightCellFar = 1073741824.0f;

// A float truncated toward zero into the range of an int (NaN: 0).
i32 truncHeightIndex(float v)
{
    // Only NaN differs from itself. std::clamp would pass it through, and converting it to an
    // integer is undefined.
    if (!(v == v)) return 0;
    return i32(std::clamp(v, -HeightCellFar, HeightCellFar));
}

// A raw height result truncated and held to 0 .. 65535.
u16 clampHeightSample(float v)
{
    if (!(v == v)) return 0;
    // 12.9 gives 12, -3.7 gives 0 and 70000 gives 65535.
    return u16(std::clamp(std::trunc(v), 0.0f, 65535.0f));
}

// v = trunc(b * scale) taken as 16 bits.
u16 scaledBrushValue(i32 b, float scale)
{
    const float v = float(b) * scale;
    if (!(v == v)) return 0;
    // The clamp keeps the conversion defined; the mask then wraps instead of saturating. A brush
    // value of 40000 at scale 2 makes 80000, which becomes 14464. The upper bound is the largest
    // float below 2 to the power 31.
    return u16(i64(std::clamp(v, -2147483648.0f, 2147483520.0f)) & 0xffff);
}

// Ties the largest side assign accepts to the limit for height files.
static_assert(HeightMap::MaxSide == MaxHeightFileSide);

// The smallest s with 2^s >= n, hence exact for a power of two: 256 gives 8 and 1 gives 0.
i32 heightLog2(i32 n)
{
    i32 s = 0;
    while ((1 << s) < n)
        ++s;
    return s;
}

Vec3 heightCross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Normalised as the terrain does: left as is within FLT_EPSILON of unit length, zero when
// shorter than that.
Vec3 heightNormalise(const Vec3& n)
{
    const float l2 = n.x * n.x + n.y * n.y + n.z * n.z;
    if (std::fabs(l2 - 1.0f) < FLT_EPSILON) return n;
    if (l2 < FLT_EPSILON) return {};
    return n * (1.0f / std::sqrt(l2));
}
} // namespace

IBase* HeightMap::queryInterface(u32 iid)
{
    if (iid == IBase::IID || iid == IHeightMap::IID) return static_cast<IHeightMap*>(this);
    if (iid == IEditableHeightMap::IID) return static_cast<IEditableHeightMap*>(this);
    return nullptr;
}

void HeightMap::unload()
{
    samples.clear();
    samples.shrink_to_fit();
    // With a mask of 0 every wrapped index would be 0 and still point past the empty array, so
    // code that indexes has to test samples.empty() first.
    width = shift = mask = 0;
}

// n has to be a power of two. For 256 the shift is 8 and the mask 255: sample (x, z) lies at (z <<
// 8) + x, and x = -1 wraps to 255.
void HeightMap::setSide(i32 n)
{
    width = n;
    shift = heightLog2(n);
    mask = n - 1;
}

bool HeightMap::assign(i32 n, const std::vector<u16>& data)
{
    unload();
    // n & (n - 1) clears the lowest set bit, leaving 0 just for powers of two: 256 & 255 is 0, 257
    // & 256 is 256. Zero would pass that test, so n < 1 is refused first. Refused input leaves the
    // map empty.
    if (n < 1 || n > MaxSide || (n & (n - 1)) != 0 || data.size() != size_t(n) * size_t(n)) return false;
    samples = data;
    setSide(n);
    return true;
}

bool HeightMap::load(const std::string& name)
{
    const std::string fileName = name + ".raw";
    ContentFileScope reading(fileName);
    io::FileHandle file;
    // A failed load leaves the map empty: nothing of the previous map stays half-valid.
    if (!file.open(fileName, io::OpenExisting, io::Read, 0))
    {
        KV_LOG_ERROR << "HeightMap::load, " << fileName << " does not exist";
        unload();
        return false;
    }
    unload();
    const u32 size = file.getSize();
    i32 n = 0, bytesPerSample = 0;
    // The side and the sample width are derived from the byte count alone.
    if (!heightFileSide(size, n, bytesPerSample))
    {
        KV_LOG_ERROR << "HeightMap::load, is not a valid heightmap " << size << " " << fileName;
        return false;
    }
    std::vector<u8> bytes(size);
    if (file.read(bytes.data(), size) != size)
    {
        KV_LOG_ERROR << "HeightMap::load, " << fileName << " ended early";
        return false;
    }
    // The low bytes count only from a file of exactly the same number of samples.
    const size_t count = size_t(n) * size_t(n);
    std::vector<u8> low;
    io::FileHandle lowFile;
    // The test order means the companion file is opened only for 8-bit maps. Its absence is no
    // error.
    if (bytesPerSample == 1 && lowFile.open(name + "_d.raw", io::OpenExisting, io::Read, 0) &&
        lowFile.getSize() == count)
    {
        low.resize(count);
        // A short read counts as no low bytes at all, so half-read data cannot reach the decoder.
        if (lowFile.read(low.data(), u32(count)) != count) low.clear();
    }
    // Without its low bytes an 8-bit map has steps of 256; a 16-bit map cut to half its
    // length reads so too: a level maker sees it named.
    if (bytesPerSample == 1 && low.empty())
        KV_LOG_AT(LogLog) << "Height map " << fileName << " holds 8-bit samples without " << name
                          << "_d.raw of the same size: heights in steps of 256";
    i32 side = 0;
    decodeHeightFile(bytes.data(), bytes.size(), low.data(), low.size(), side, samples);
    // Uses the side reported by the decoder, so the width, shift and mask describe the samples
    // just filled in.
    setSide(side);
    return true;
}

bool HeightMap::save(const std::string& name, bool eightBit, bool writeLowBytes)
{
    io::FileManager* files = io::fileManager();
    if (!files)
    {
        KV_LOG_ERROR << "HeightMap::save, no file manager for " << name;
        return false;
    }
    const size_t count = samples.size();
    if (!eightBit)
    {
        std::vector<u8> bytes(count * 2);
        // Bytes are written low first, whatever the byte order of the machine.
        for (size_t i = 0; i < count; ++i)
            writeLE16(&bytes[i * 2], samples[i]);
        return files->writeFile(name + ".raw", bytes.data(), u32(bytes.size()), true);
    }
    std::vector<u8> high(count), low(count);
    for (size_t i = 0; i < count; ++i)
    {
        // A height of 0x1234 puts 0x12 in the main file and 0x34 in the one with the low bytes.
        high[i] = u8(samples[i] >> 8);
        low[i] = u8(samples[i] & 0xff);
    }
    bool ok = files->writeFile(name + ".raw", high.data(), u32(count), true);
    // The write stands before && ok, so the second file is attempted even when the first failed;
    // the result is true only if both succeeded.
    if (writeLowBytes) ok = files->writeFile(name + "_d.raw", low.data(), u32(count), true) && ok;
    return ok;
}

// Calls apply with a reference to each map sample under the brush and the brush value there. The
// position is the brush's first corner, not its centre. A brush larger than the map wraps and
// visits some samples more than once.
template <class Apply> void HeightMap::forBrush(float x, float z, IHeightMap* brush, Apply apply)
{
    if (samples.empty() || !brush) return;
    const u16* data = brush->getData();
    const i32 bw = brush->getWidth(), bh = brush->getHeight();
    if (!data || bw <= 0 || bh <= 0) return;
    // Truncate first, then wrap: on a map of side 256, x = 300 starts at 44 and x = -1.5 at 255.
    const i32 mx = truncHeightIndex(x) & mask, mz = truncHeightIndex(z) & mask;
    for (i32 r = 0; r < bh; ++r)
    {
        const u32 row = u32((mz + r) & mask) << shift;
        for (i32 c = 0; c < bw; ++c)
            apply(samples[row + u32((mx + c) & mask)], i32(data[size_t(r) * size_t(bw) + size_t(c)]));
    }
}

void HeightMap::add(float x, float z, IHeightMap* brush)
{
    // The sum is taken in i32, so 65000 + 1000 stops at 65535 instead of wrapping to a low height.
    forBrush(x, z, brush, [](u16& h, i32 b) { h = u16(std::min(i32(h) + b, 65535)); });
}

void HeightMap::addScaled(float x, float z, IHeightMap* brush, float scale)
{
    // The brush value is scaled and cut to 16 bits before the sum is limited.
    forBrush(x, z, brush,
             [scale](u16& h, i32 b) { h = u16(std::min(i32(h) + scaledBrushValue(b, scale), 65535)); });
}

void HeightMap::subtract(float x, float z, IHeightMap* brush)
{
    // Heights stop at 0; in u16 arithmetic a deeper cut would come out as a peak.
    forBrush(x, z, brush, [](u16& h, i32 b) { h = u16(std::max(i32(h) - b, 0)); });
}

void HeightMap::subtractScaled(float x, float z, IHeightMap* brush, float scale)
{
    forBrush(x, z, brush,
             [scale](u16& h, i32 b) { h = u16(std::max(i32(h) - scaledBrushValue(b, scale), 0)); });
}

void HeightMap::blendToward(float x, float z, IHeightMap* brush, float level)
{
    // Maps brush values to weights from 0 to 1: 65535 moves a sample onto the level, and 32768
    // takes a height of 1000 with level 2000 to 1500.
    const float weight = 1.0f / 65535.0f;
    forBrush(x, z, brush,
             [level, weight](u16& h, i32 b) { h = clampHeightSample(h + (level - h) * float(b) * weight); });
}

void HeightMap::fillRect(float x, float z, float rectWidth, float rectHeight, float value)
{
    if (samples.empty()) return;
    const u16 v = clampHeightSample(value);
    const i32 mx = truncHeightIndex(x) & mask, mz = truncHeightIndex(z) & mask;
    // Fractional extents cover their partial sample; more than the map covers it once.
    const i32 w = std::min(truncHeightIndex(std::ceil(rectWidth)), width);
    const i32 h = std::min(truncHeightIndex(std::ceil(rectHeight)), width);
    for (i32 r = 0; r < h; ++r)
    {
        const u32 row = u32((mz + r) & mask) << shift;
        for (i32 c = 0; c < w; ++c)
            samples[row + u32((mx + c) & mask)] = v;
    }
}

void HeightMap::smooth(float x, float z, IHeightMap* brush, float strength)
{
    if (samples.empty() || !brush) return;
    // Averages are read from this copy. Reading the live samples would mix in neighbours already
    // smoothed and make the result depend on scan order.
    const std::vector<u16> before = samples;
    const float weight = 1.0f / 65535.0f;
    const u16* data = brush->getData();
    const i32 bw = brush->getWidth(), bh = brush->getHeight();
    if (!data || bw <= 0 || bh <= 0) return;
    const i32 mx = truncHeightIndex(x) & mask, mz = truncHeightIndex(z) & mask;
    for (i32 r = 0; r < bh; ++r)
    {
        const i32 sz = (mz + r) & mask;
        for (i32 c = 0; c < bw; ++c)
        {
            const i32 b = data[size_t(r) * size_t(bw) + size_t(c)];
            if (b == 0) continue;
            const i32 sx = (mx + c) & mask;
            i32 sum = 0;
            for (i32 dz = -1; dz <= 1; ++dz)
                for (i32 dx = -1; dx <= 1; ++dx)
                    sum += before[(u32((sz + dz) & mask) << shift) + u32((sx + dx) & mask)];
            // Nine samples total at most 589815, well within i32; the division drops the fraction.
            // With strength 1 and a brush value of 65535, a height of 900 among zeros averages 100
            // and becomes 100.
            const float a = float(sum / 9);
            u16& h = samples[(u32(sz) << shift) + u32(sx)];
            h = clampHeightSample(h + (a - h) * float(b) * strength * weight);
        }
    }
}

// Tests one cell's two triangles and reports the first that the ray enters from above. floorHeight
// is the lowest height the ray has over this cell; if all four corners lie below it, no hit is
// possible and the plane tests are skipped.
bool HeightMap::intersectCell(i32 cx, i32 cz, const Vec3& start, const Vec3& direction, float floorHeight,
                              Vec3& hit)
{
    const float h00 = float(getSample(cx, cz)), h10 = float(getSample(cx + 1, cz));
    const float h01 = float(getSample(cx, cz + 1)), h11 = float(getSample(cx + 1, cz + 1));
    if (std::max(std::max(h00, h10), std::max(h01, h11)) < floorHeight) return false;
    const float x0 = float(cx), z0 = float(cz);
    const Vec3 p00(x0, h00, z0), p10(x0 + 1, h10, z0), p01(x0, h01, z0 + 1), p11(x0 + 1, h11, z0 + 1);
    // The cell is split along p00-p11 when this is true and along p10-p01 otherwise.
    const bool mainDiagonal = cellHasMainDiagonal(cx, cz);
    // The two triangles in the order they are tried, with the side of the diagonal each covers.
    const Vec3 tri[2][3] = {{p00, p01, mainDiagonal ? p11 : p10},
                            {mainDiagonal ? p00 : p10, mainDiagonal ? p11 : p01, mainDiagonal ? p10 : p11}};
    for (int t = 0; t < 2; ++t)
    {
        const Vec3& a = tri[t][0];
        // The corner order makes both normals point upward, so d < 0 means the ray comes down onto
        // the surface. Rays from below, parallel rays and NaN fail the next test.
        const Vec3 n = heightNormalise(heightCross(tri[t][1] - a, tri[t][2] - a));
        const float d = n.dot(direction);
        if (!(d < 0.0f)) continue;
        // Measured in multiples of direction, whatever its length. Surfaces at or behind the start
        // are not hits.
        const float along = n.dot(a - start) / d;
        if (!(along > 0.0f)) continue;
        const Vec3 p = start + direction * along;
        const float u = p.x - x0, v = p.z - z0;
        const float e = HeightRayEpsilon;
        if (u < -e || u > 1 + e || v < -e || v > 1 + e) continue;
        // With the main diagonal the first triangle covers u <= v, so (0.25, 0.75) belongs to it;
        // otherwise it covers u + v <= 1. A point on the diagonal satisfies both sides and goes to
        // the first triangle.
        const bool side =
            mainDiagonal ? (t == 0 ? u <= v + e : u + e >= v) : (t == 0 ? u + v <= 1 + e : u + v + e >= 1);
        if (!side) continue;
        hit = p;
        return true;
    }
    return false;
}

bool HeightMap::intersectRay(const Vec3& start, const Vec3& end, const Vec3& direction, Vec3& hit)
{
    if (samples.empty()) return false;
    // The walk continues only while the ray's height stays between those at start and start +
    // direction, cut to the range a sample can have.
    const float lower = std::max(std::min(start.y, start.y + direction.y), 0.0f);
    const float upper = std::min(std::max(start.y, start.y + direction.y), 65535.0f);
    const float dx = end.x - start.x, dz = end.z - start.z;
    // Written as a negated comparison so that NaN is refused too, before the conversion to i32.
    if (!(std::fabs(start.x) < HeightCellFar && std::fabs(start.z) < HeightCellFar)) return false;
    i32 ix = i32(std::floor(start.x)), iz = i32(std::floor(start.z));
    const float fx = start.x - float(ix), fz = start.z - float(iz);
    // A vertical ray stays in one cell and would divide by zero below. No height is less than -1,
    // so this floor excludes nothing.
    if (dx == 0.0f && dz == 0.0f) return intersectCell(ix, iz, start, direction, -1.0f, hit);
    if (!(std::fabs(dx) < HeightCellFar && std::fabs(dz) < HeightCellFar)) return false;

    // Walk the columns of the dominant axis; the minor axis steps when its error passes 0.
    const bool alongX = std::fabs(dx) > std::fabs(dz);
    const float dMajor = alongX ? dx : dz, dMinor = alongX ? dz : dx;
    const i32 sMajor = dMajor >= 0.0f ? 1 : -1, sMinor = dMinor >= 0.0f ? 1 : -1;
    const float fMajor = alongX ? fx : fz, fMinor = alongX ? fz : fx;
    // References to ix and iz, so the loop can step either axis while intersectCell still receives
    // x and z in order.
    i32& iMajor = alongX ? ix : iz;
    i32& iMinor = alongX ? iz : ix;
    const float slope = std::fabs(dMinor / dMajor);
    const float dy = (end.y - start.y) / std::fabs(dMajor);
    // The height is traced back from the start to the border where the ray would have entered its
    // cell: moving forward with fMajor = 0.25 and dy = -4, the entry is start.y + 1.
    float entry = sMajor > 0 ? start.y - dy * fMajor : start.y - dy * (1.0f - fMajor);
    // How far the ray has passed the next minor border when it leaves the column. With both
    // fractions 0.5, both steps positive and slope 0.8, e is 0.5 + 0.4 - 1 = -0.1: no crossing
    // yet. The next column gives 0.7, a crossing.
    float e;
    if (sMajor > 0)
        e = sMinor > 0 ? fMinor + (1.0f - fMajor) * slope - 1.0f : (1.0f - fMajor) * slope - fMinor;
    else
        e = sMinor > 0 ? fMinor + fMajor * slope - 1.0f : fMajor * slope - fMinor;
    const auto inside = [this](i32 i) { return i >= 0 && i < width; };
    for (;;)
    {
        const float exit = entry + dy;
        // The height changes linearly, so its minimum over the column is at one of the two ends.
        const float floorHeight = std::min(entry, exit);
        if (intersectCell(ix, iz, start, direction, floorHeight, hit)) return true;
        if (e > FLT_EPSILON)
        {
            // The border is crossed inside this column, so the neighbouring cell is tested as well
            // before moving on. The floor still holds because the column is the same.
            iMinor += sMinor;
            if (!inside(iMinor)) return false;
            if (intersectCell(ix, iz, start, direction, floorHeight, hit)) return true;
            e -= 1.0f;
        }
        else if (e > -FLT_EPSILON)
        {
            // The ray leaves through the corner, so both axes advance and the cell beside it is
            // not tested. From (0.5, 0.5) at slope 1, e is 0 and the walk goes from cell (0, 0) to
            // (1, 1).
            iMinor += sMinor;
            e -= 1.0f;
        }
        iMajor += sMajor;
        e += slope;
        entry += dy;
        if (entry < lower || entry > upper) return false;
        // Both axes are checked here because the corner case above moves the minor axis without a
        // check.
        if (!inside(ix) || !inside(iz)) return false;
    }
}
} // namespace vesk::tyr3::geom
