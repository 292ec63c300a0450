// Screenshots: the back buffer of the frame just drawn, saved as an uncompressed Targa file
// "ScreenShots/ScreenShot<n>.tga" of the per-user folder through the file manager. The
// counter starts at the first number without a file (findFirstFree at graphics start-up) and
// only grows afterwards; taking a screenshot does not look at existing files.
//
//   screenshots.findFirstFree();   // start-up
//   screenshots.request();         // console "renderer.createBackBufferImage", screenshot key
//   screenshots.takeIfRequested(); // frame render, after the scene ended
#pragma once

#include "foundation/Types.h"

#include <string>
#include <vector>

namespace kv
{
using vesk::tyr3::i32;
using vesk::tyr3::u32;
using vesk::tyr3::u8;

// A picture in 32-bit pixels, B, G, R, X bytes, top row first.
struct ScreenPicture
{
    u32 width = 0;
    u32 height = 0;
    std::vector<u8> pixels; // width * height * 4
};

// The Targa file of a picture: 18-byte header (type 2, 32 bits, bottom row first), then the
// rows from the last to the first.
std::vector<u8> encodeTarga(const ScreenPicture& picture);
// Reads an uncompressed 24- or 32-bit Targa file back (either row order); false when damaged.
bool decodeTarga(const std::vector<u8>& file, ScreenPicture& picture);

// The back buffer of the renderer singleton; false without a renderer or a readable buffer.
bool readBackBuffer(ScreenPicture& picture);

class ScreenShots
{
public:
    // "ScreenShots/ScreenShot%d.tga" of a number (below the per-user folder).
    static std::string fileName(i32 number);

    // Advances the counter past every existing file from the current number on.
    void findFirstFree();
    void request() { requested = true; }
    bool isRequested() const { return requested; }
    void clearRequest() { requested = false; }
    // Saves the back buffer when a screenshot was asked for; the request is cleared in any
    // case and the counter advances only when the file was written.
    bool takeIfRequested();

    i32 counter = 0;

private:
    bool requested = false;
};
} // namespace kv
