// Translation of Direct3D 8 shader function tokens into GLSL bodies (internal to the device).
//
// The token stream is checked word by word first (lengths, opcodes, registers), so a damaged
// compiled file gives an error text, never a bad read. The vertex body writes the locals oPos,
// oD0, oD1, oT[8], oFog, oPts; the pixel body returns the colour and samples texture stage n
// through kvSample<n>(vec3) and kvCoord<n> (the stage's texture coordinates).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::d3d8
{

struct TranslatedShader
{
    bool vertex = true;
    uint32_t version = 0;
    std::string body;           // statements of main() (vertex) or of kvPixel() (pixel)
    uint32_t inputsRead = 0;    // vertex: v registers read (bit n)
    uint32_t stagesSampled = 0; // pixel: texture stages sampled (bit n)
    bool usesAddress = false;
    bool definesConstants = false; // vertex: def instructions write constant registers
};

bool translateShader(const uint32_t* tokens, size_t count, bool expectVertex, TranslatedShader& out,
                     std::string& error);

} // namespace platform::d3d8
