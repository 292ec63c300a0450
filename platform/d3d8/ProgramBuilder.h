// GLSL sources of the device's programs (internal to platform/d3d8): the fixed-function
// vertex and pixel stages generated from a state key, and the frames around translated
// vertex and pixel shader bodies. Vertex stages write kvD0, kvD1, kvT[8] and kvFog; pixel
// stages read them and end with fog and the alpha test.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/d3d8/ShaderTranslator.h"

namespace platform::d3d8
{

// The identity of one generated program: the state its sources depend on, as words. Built
// for every draw, so it is a fixed array compared and hashed as integers.
struct ProgramKey
{
    static constexpr uint32_t MaxWords = 128;
    uint32_t size = 0;
    uint32_t words[MaxWords];

    void add(uint32_t word) { words[size++] = word; }
    // Four values of at most 8 bits in one word.
    void addBytes(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { add(a | b << 8 | c << 16 | d << 24); }
    bool operator==(const ProgramKey& other) const
    {
        return size == other.size && std::memcmp(words, other.words, size * sizeof(uint32_t)) == 0;
    }
};

struct ProgramKeyHash
{
    std::size_t operator()(const ProgramKey& key) const
    {
        uint64_t h = 0x9E3779B97F4A7C15ull ^ key.size;
        for (uint32_t i = 0; i < key.size; ++i)
            h = (h ^ key.words[i]) * 0x100000001B3ull + (h >> 29);
        return std::size_t(h ^ (h >> 32));
    }
};

// What the fixed-function vertex stage needs to know.
struct FixedVertexKey
{
    bool rhw = false; // pre-transformed positions
    bool normal = false, diffuse = false, specular = false;
    uint8_t texCoords[8] = {}; // coordinates per texture set in the vertex (0: absent)
    bool lighting = false, specularEnable = false, localViewer = true, normalizeNormals = false;
    uint8_t diffuseSource = 0, ambientSource = 0, specularSource = 0,
            emissiveSource = 0; // 0 material, 1 diffuse, 2 specular
    uint8_t vertexFog = 0;      // fog mode computed per vertex (0: none)
    bool rangeFog = false;
    bool flat = false;
    uint32_t texCoordIndex[8] = {};
    uint32_t transformFlags[8] = {};
    void appendTo(ProgramKey& key) const;
};

struct StageKey
{
    uint32_t colorOp = 1, colorArg0 = 1, colorArg1 = 2, colorArg2 = 1;
    uint32_t alphaOp = 1, alphaArg0 = 1, alphaArg1 = 2, alphaArg2 = 1;
    uint32_t resultArg = 1;
};

// What every pixel stage needs: samplers, coordinates, fog and alpha test.
struct PixelFrameKey
{
    uint8_t samplerKind[8] = {};    // 1 2D, 2 cube, 3 volume
    uint8_t projectedCount[8] = {}; // divide coordinates by component n-1 (0: no)
    bool pointSprite = false;
    bool fogEnable = false;
    uint8_t tableFog = 0; // fog mode computed per pixel (0: use the vertex factor)
    bool alphaTest = false;
    uint32_t alphaFunc = 8;
    bool flat = false;
    void appendTo(ProgramKey& key) const;
};

struct FixedPixelKey
{
    StageKey stages[8];
    uint32_t stageCount = 0;
    bool specularEnable = false;
    void appendTo(ProgramKey& key) const;
};

std::string fixedVertexSource(const FixedVertexKey& key);
std::string shaderVertexSource(const TranslatedShader& shader, bool flat);
std::string fixedPixelSource(const FixedPixelKey& key, const PixelFrameKey& frame);
std::string shaderPixelSource(const TranslatedShader& shader, const PixelFrameKey& frame);

} // namespace platform::d3d8
