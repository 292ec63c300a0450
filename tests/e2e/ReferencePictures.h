// Screenshots compared with reference pictures under tests/data/e2e.
#pragma once

#include "KVMainNewRend/ScreenShot.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Screenshots are shrunk by a box average so that single pixels of the rasteriser do not
// count. A changed picture fails and is written for review as "<name>.new.tga" under
// new-pictures/ of the build folder (see freshPictureOf); a missing reference is written the
// same way.
namespace levelimages
{
namespace fs = std::filesystem;

constexpr unsigned Shrink = 5;

// Where the picture of a failed comparison with the reference goes: new-pictures/ of the
// build folder, by the reference's path under tests/data, as "<name>.new.tga".
inline fs::path freshPictureOf(const fs::path& reference)
{
    fs::path relative = reference.lexically_relative(KV_TEST_DATA_DIR);
    if (relative.empty() || *relative.begin() == "..") relative = reference.filename();
    return fs::path(testsupport::newPicturesDir()) / relative.replace_extension(".new.tga");
}

inline kv::ScreenPicture shrink(const kv::ScreenPicture& p)
{
    kv::ScreenPicture out;
    out.width = p.width / Shrink;
    out.height = p.height / Shrink;
    out.pixels.assign(std::size_t(out.width) * out.height * 4, 0);
    for (unsigned y = 0; y < out.height; ++y)
        for (unsigned x = 0; x < out.width; ++x)
            for (unsigned c = 0; c < 4; ++c)
            {
                unsigned sum = 0;
                for (unsigned dy = 0; dy < Shrink; ++dy)
                    for (unsigned dx = 0; dx < Shrink; ++dx)
                        sum += p.pixels[(std::size_t(y * Shrink + dy) * p.width + x * Shrink + dx) * 4 + c];
                out.pixels[(std::size_t(y) * out.width + x) * 4 + c] =
                    kv::u8(c == 3 ? 255 : (sum + Shrink * Shrink / 2) / (Shrink * Shrink));
            }
    return out;
}

// The part of the picture from (left, top), width x height pixels; empty when it does not fit.
inline kv::ScreenPicture crop(const kv::ScreenPicture& p, unsigned left, unsigned top, unsigned width,
                              unsigned height)
{
    kv::ScreenPicture out;
    if (p.width < left + width || p.height < top + height) return out;
    out.width = width;
    out.height = height;
    for (unsigned y = 0; y < height; ++y)
    {
        const auto row = p.pixels.begin() + std::ptrdiff_t((std::size_t(top + y) * p.width + left) * 4);
        out.pixels.insert(out.pixels.end(), row, row + std::ptrdiff_t(width) * 4);
    }
    return out;
}

inline bool readPicture(const fs::path& file, kv::ScreenPicture& picture)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<kv::u8> bytes((std::istreambuf_iterator<char>(in)), {});
    return !bytes.empty() && kv::decodeTarga(bytes, picture);
}

inline void writePicture(const fs::path& file, const kv::ScreenPicture& picture)
{
    fs::create_directories(file.parent_path());
    const std::vector<kv::u8> bytes = kv::encodeTarga(picture);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Differences of two pictures of one size: the mean over every colour channel, and the
// share of pixels with a channel more than 48 apart.
struct Difference
{
    double mean = 1e9;
    double farShare = 1.0;
};

inline Difference compare(const kv::ScreenPicture& a, const kv::ScreenPicture& b)
{
    Difference d;
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return d;
    double sum = 0;
    std::size_t far = 0;
    for (std::size_t i = 0; i + 3 < a.pixels.size(); i += 4)
    {
        int worst = 0;
        for (std::size_t c = 0; c < 3; ++c)
        {
            const int delta = std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c]));
            sum += delta;
            worst = std::max(worst, delta);
        }
        if (worst > 48) ++far;
    }
    const std::size_t pixels = a.pixels.size() / 4;
    d.mean = pixels ? sum / double(pixels * 3) : 0.0;
    d.farShare = pixels ? double(far) / double(pixels) : 0.0;
    return d;
}
// Pixels of the picture (B, G, R, X bytes) in the colour 0xRRGGBB, each channel within 40:
// a debug drawing's lines in its own colour.
inline std::size_t pixelsOfColour(const kv::ScreenPicture& picture, unsigned colour)
{
    const int want[3] = {int(colour) & 255, int(colour >> 8) & 255, int(colour >> 16) & 255};
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < picture.pixels.size(); i += 4)
    {
        bool near = true;
        for (std::size_t c = 0; c < 3; ++c)
            near = near && std::abs(int(picture.pixels[i + c]) - want[c]) <= 40;
        n += near ? 1 : 0;
    }
    return n;
}

// Whether the shrunk picture matches the reference as expectLikeReference expects it to.
inline bool likeReference(const kv::ScreenPicture& small, const fs::path& reference, double meanLimit = 4.0)
{
    kv::ScreenPicture expected;
    if (!readPicture(reference, expected)) return false;
    const Difference d = compare(small, expected);
    return d.mean <= meanLimit && d.farShare <= 0.02;
}

// Expects the shrunk picture to match the reference; a changed or missing reference gets the
// picture written to freshPictureOf(reference). A crop over the moving scene (a translucent
// HUD row) passes a higher meanLimit: its far pixels still tell its text.
inline void expectLikeReference(const kv::ScreenPicture& small, const fs::path& reference,
                                double meanLimit = 4.0)
{
    const fs::path fresh = freshPictureOf(reference);
    kv::ScreenPicture expected;
    if (!readPicture(reference, expected))
    {
        writePicture(fresh, small);
        ADD_FAILURE() << "no reference " << reference << "; the picture is written to " << fresh;
        return;
    }
    const Difference d = compare(small, expected);
    const bool same = d.mean <= meanLimit && d.farShare <= 0.02;
    if (same)
        fs::remove(fresh);
    else
        writePicture(fresh, small);
    EXPECT_TRUE(same) << "mean difference " << d.mean << ", share of far pixels " << d.farShare
                      << "; the new picture is " << fresh;
}

// The picture with every pixel whose channels all reach floor white and the rest black: the
// text of a translucent HUD row without the scene that moves behind it.
inline kv::ScreenPicture brightOnly(kv::ScreenPicture picture, kv::u8 floor)
{
    for (std::size_t i = 0; i + 3 < picture.pixels.size(); i += 4)
    {
        const bool bright = std::min({picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2]}) >= floor;
        for (std::size_t c = 0; c < 3; ++c)
            picture.pixels[i + c] = bright ? 255 : 0;
    }
    return picture;
}

// Whether the bright text of the picture matches the reference's as expectTextLikeReference
// expects it to.
inline bool textLikeReference(const kv::ScreenPicture& picture, const fs::path& reference, kv::u8 floor)
{
    kv::ScreenPicture expected;
    if (!readPicture(reference, expected)) return false;
    const Difference d = compare(brightOnly(picture, floor), brightOnly(expected, floor));
    return d.mean <= 4.0 && d.farShare <= 0.02;
}

// Expects the bright text of the picture to match the reference's; the picture itself is written
// beside the reference when it does not.
inline void expectTextLikeReference(const kv::ScreenPicture& picture, const fs::path& reference, kv::u8 floor)
{
    const fs::path fresh = freshPictureOf(reference);
    kv::ScreenPicture expected;
    const bool read = readPicture(reference, expected);
    const Difference d = read ? compare(brightOnly(picture, floor), brightOnly(expected, floor)) : Difference{};
    const bool same = d.mean <= 4.0 && d.farShare <= 0.02;
    if (same)
        fs::remove(fresh);
    else
        writePicture(fresh, picture);
    EXPECT_TRUE(same) << (read ? "" : "no reference; ") << "mean difference " << d.mean << ", share of far pixels "
                      << d.farShare << "; the new picture is " << fresh;
}
} // namespace levelimages
