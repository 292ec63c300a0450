/*
 * Saves the renderer's back buffer as a numbered Targa file. takeIfRequested drives the path:
 * readBackBuffer copies the surface into a top-first picture, encodeTarga turns that into file
 * bytes, and the file is written under the current counter. decodeTarga goes the other way and
 * yields the same picture layout.
 */
#include "KVMainNewRend/ScreenShot.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "io/FileHandle.h"
#include "io/FileManager.h"
#include "io/GamePathCheck.h"
#include "platform/d3d8/Device.h"
#include "platform/d3d8/Resources.h"

#include <cstdio>
#include <cstring>

namespace kv
{
using namespace vesk::tyr3;
namespace d3d = platform::d3d8;

// The pixels must already hold width * height * 4 bytes. The header stores both sizes in 16 bits,
// so neither may exceed 65535.
std::vector<u8> encodeTarga(const ScreenPicture& picture)
{
    const size_t row = size_t(picture.width) * 4;
    std::vector<u8> out(18 + row * picture.height, 0);
    out[2] = 2; // uncompressed true colour
    writeLE16(&out[12], picture.width);
    writeLE16(&out[14], picture.height);
    out[16] = 32;
    out[17] = 0; // bottom row first
    for (u32 y = 0; y < picture.height; ++y)
        std::memcpy(&out[18 + row * y], &picture.pixels[row * (picture.height - 1 - y)], row);
    return out;
}

bool decodeTarga(const std::vector<u8>& file, ScreenPicture& picture)
{
    // A non-zero first byte would mean an identification field before the pixels; refusing it lets
    // the code below read them from byte 18.
    if (file.size() < 18 || file[0] != 0 || file[2] != 2) return false;
    const u32 width = readLE16(&file[12]), height = readLE16(&file[14]), depth = file[16];
    if (depth != 24 && depth != 32) return false;
    const size_t bytes = depth / 8;
    // Checked before the picture is touched, so a refused file leaves it unchanged and no row is
    // read past the end.
    if (file.size() < 18 + size_t(width) * height * bytes) return false;
    const bool topFirst = (file[17] & 0x20) != 0;
    picture.width = width;
    picture.height = height;
    // The 0xFF fill supplies the fourth byte of each pixel when a 24-bit file brings only three.
    picture.pixels.assign(size_t(width) * height * 4, 0xFF);
    for (u32 y = 0; y < height; ++y)
    {
        // In a bottom-first file of height 3, file row 0 lands in picture row 2.
        const u32 target = topFirst ? y : height - 1 - y;
        for (u32 x = 0; x < width; ++x)
            std::memcpy(&picture.pixels[(size_t(target) * width + x) * 4],
                        &file[18 + (size_t(y) * width + x) * bytes], bytes);
    }
    return true;
}

bool readBackBuffer(ScreenPicture& picture)
{
    rend::IRenderer* renderer = rend::getRenderer();
    d3d::Device* device = renderer ? renderer->getD3DDevice() : nullptr;
    if (!device) return false;
    d3d::Surface* back = nullptr;
    // The surface comes with a reference of its own, so every path after this must reach the
    // release below.
    if (device->getBackBuffer(0, d3d::BackBufferMono, &back) != d3d::Ok || !back) return false;
    d3d::SurfaceDesc desc;
    // Both accepted formats use four bytes per pixel, which the row copy relies on.
    bool ok = back->getDesc(&desc) == d3d::Ok &&
              (desc.format == d3d::FmtX8R8G8B8 || desc.format == d3d::FmtA8R8G8B8);
    d3d::LockedRect locked;
    if (ok && back->lockRect(&locked, nullptr, d3d::LockReadOnly) == d3d::Ok)
    {
        picture.width = desc.width;
        picture.height = desc.height;
        picture.pixels.resize(size_t(desc.width) * desc.height * 4);
        // Rows are copied singly because the surface's pitch may be larger than width * 4.
        for (u32 y = 0; y < desc.height; ++y)
            std::memcpy(&picture.pixels[size_t(y) * desc.width * 4],
                        static_cast<const u8*>(locked.bits) + size_t(y) * u32(locked.pitch),
                        size_t(desc.width) * 4);
        back->unlockRect();
    }
    else
        ok = false;
    back->release();
    return ok;
}

std::string ScreenShots::fileName(i32 number)
{
    char name[64];
    std::snprintf(name, sizeof name, "ScreenShots/ScreenShot%d.tga", number);
    return name;
}

void ScreenShots::findFirstFree()
{
    io::FileManager* files = io::fileManager();
    if (!files) return;
    while (files->exists(io::perUserPath(fileName(counter))))
        ++counter;
}

bool ScreenShots::takeIfRequested()
{
    if (!requested) return false;
    // Cleared before any step can fail, so a failed screenshot is not tried again each frame.
    requested = false;
    ScreenPicture picture;
    if (!readBackBuffer(picture)) return false;
    const std::vector<u8> file = encodeTarga(picture);
    io::FileHandle out;
    if (!out.open(io::perUserPath(fileName(counter)), io::CreateAlways, io::Write, 0))
    {
        KV_LOG_AT(LogLog) << "Cannot write the screenshot \"" << fileName(counter) << "\"";
        return false;
    }
    // A short write keeps the counter, so the next screenshot replaces the incomplete file.
    const bool written = out.write(file.data(), u32(file.size())) == file.size();
    out.close();
    if (!written) return false;
    ++counter;
    return true;
}
} // namespace kv
