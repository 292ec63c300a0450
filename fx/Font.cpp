/*
 * Loads a bitmap font from its text description and prints strings as textured quads in screen
 * space. Loading takes the header lines in a fixed order, turns the glyph lines into texture
 * coordinates and swaps in the texture last. Printing writes six vertices per visible character
 * into a vertex block that the fonts share, then draws them between a push and a pop of the render
 * states. The block is counted per live font: it is created once a renderer exists and released
 * with the last font.
 */
#include "fx/Font.h"

#include "fx/FxModule.h"
#include "fx/GuiFontFiles.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/ClassRegistry.h"
#include "foundation/FloatText.h"
#include "foundation/Log.h"
#include "platform/d3d8/Types.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vesk::tyr3::fx
{
namespace
{
namespace d3d = platform::d3d8;

// A pre-transformed, coloured, textured vertex (format 0x444).
struct FontVertex
{
    // The field order is the memory layout the format describes, so fields cannot be moved or
    // added on their own.
    float x, y, z, rhw;
    u32 colour;
    float u, v;
};
static_assert(sizeof(FontVertex) == 28, "format 0x444 is 28 bytes");
constexpr u32 FontVertexFormat = 0x444;
// Two triangles per character without indices: 1024 characters take 6144 vertices, or 172032
// bytes.
constexpr u32 FontVertexCount = Font::MaxPrintedCharacters * 6;

// The block every font prints through, with the number of fonts that hold it.
rend::VertexBlock* fontBlock = nullptr;
u32 fontBlockUsers = 0;

void takeFontBlock()
{
    ++fontBlockUsers;
}

// Only the last font releases the block. The pointer is cleared with it, so a font made later
// builds a new block.
void dropFontBlock()
{
    if (fontBlockUsers > 0 && --fontBlockUsers == 0 && fontBlock)
    {
        fontBlock->release();
        fontBlock = nullptr;
    }
}

// Creates the block on first need and hands out the same one afterwards. Without a renderer it
// answers null, and a font made that early gets its block at a later print.
rend::VertexBlock* fontVertexBlock()
{
    if (fontBlock) return fontBlock;
    rend::IRenderer* r = rend::getRenderer();
    if (!r) return nullptr;
    r->beginBlockCluster("", 0, 0, "");
    fontBlock = r->createVertexBlock(2, FontVertexFormat, FontVertexCount);
    r->endBlockCluster();
    return fontBlock;
}

// The lines of a text, without their line ends.
class LineReader
{
public:
    LineReader(const std::vector<u8>& bytes)
        : data(reinterpret_cast<const char*>(bytes.data())), size(bytes.size())
    {
    }
    // A last line without a line feed is still returned. For "ab\r\ncd" the calls give "ab" (at =
    // 4), "cd" (at = 6) and then false. The view points into the reader's bytes and is valid only
    // as long as they are.
    bool next(std::string_view& line)
    {
        if (at >= size) return false;
        const char* start = data + at;
        const void* end = std::memchr(start, '\n', size - at);
        const std::size_t length = end ? std::size_t(static_cast<const char*>(end) - start) : size - at;
        at += length + (end ? 1 : 0);
        line = std::string_view(start, length);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
    }
    std::size_t left() const { return size - at; }

private:
    const char* data;
    std::size_t size;
    std::size_t at = 0;
};

std::string_view skipBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

// "Key = value": the value text, or false when the line is not of that key.
bool valueOf(std::string_view line, std::string_view key, std::string_view& value)
{
    line = skipBlanks(line);
    // A key that is only the start of a longer word falls at the '=' test: for "Texture" the line
    // "TextureWidth = 256" leaves "Width = 256", which does not begin with '='.
    if (line.substr(0, key.size()) != key) return false;
    line = skipBlanks(line.substr(key.size()));
    if (line.empty() || line.front() != '=') return false;
    value = skipBlanks(line.substr(1));
    return true;
}

bool intValue(std::string_view line, std::string_view key, i32& out)
{
    std::string_view text;
    if (!valueOf(line, key, text)) return false;
    // strtol needs a terminated string, which a view into the file's bytes is not.
    const std::string copy(text);
    char* end = nullptr;
    const long v = std::strtol(copy.c_str(), &end, 10);
    if (end == copy.c_str()) return false;
    out = i32(v);
    return true;
}

// The next number of a glyph line; false when none follows.
bool nextFloat(std::string_view& s, float& out)
{
    s = skipBlanks(s);
    const char* end = parseFloatText(s.data(), s.data() + s.size(), out);
    if (!end) return false;
    s.remove_prefix(std::size_t(end - s.data()));
    return true;
}
} // namespace

KV_REGISTER_CLASS(fxClasses, Font, Font::ClassId, "vesk.tyr3.fx.Font.NewRend");

Font::Font()
{
    takeFontBlock();
    fontVertexBlock();
}

Font::~Font()
{
    if (texture) texture->release();
    dropFontBlock();
}

rend::VertexBlock* Font::sharedVertexBlock()
{
    return fontBlock;
}

IBase* Font::queryInterface(u32 iid)
{
    return iid == 1 || iid == IBitmapFont::IID ? this : nullptr;
}

bool Font::load(const std::string& path)
{
    MemoryFileIStream file(path);
    if (!file.isOpen())
    {
        KV_LOG_ERROR << "Font: cannot open " << path;
        return false;
    }
    LineReader lines(file.bytes());
    std::string_view line;
    std::string textureName;
    // The eight header lines in their fixed order; a line that does not match leaves its field.
    if (lines.next(line))
    {
        std::string_view value;
        if (valueOf(line, "Texture", value))
        {
            value = value.substr(0, value.find_first_of(" \t"));
            if (value.size() > MaxTextureName)
                KV_LOG_AT(LogWarning)
                    << "Font: texture name in " << path << " longer than " << MaxTextureName;
            else
                textureName = std::string(value);
        }
    }
    // The flags pass through integers that start with the present values, so a line that does not
    // match keeps the flag.
    i32 alphaTestValue = alphaTest, alphaBlendValue = alphaBlend;
    const std::pair<const char*, i32*> fields[] = {{"TextureWidth", &textureWidth},
                                                   {"TextureHeight", &textureHeight},
                                                   {"BetweenWidth", &betweenWidth},
                                                   {"SpaceWidth", &spaceWidth},
                                                   {"Height", &height},
                                                   {"AlphaTest", &alphaTestValue},
                                                   {"AlphaBlend", &alphaBlendValue}};
    // A key is tested against one line only, so a missing or extra line shifts the rest, and the
    // shifted fields keep their values.
    for (const auto& [key, field] : fields)
        if (lines.next(line)) intValue(line, key, *field);
    alphaTest = alphaTestValue != 0;
    alphaBlend = alphaBlendValue != 0;
    lines.next(line); // the ninth line is skipped

    for (FontGlyph& g : glyphs)
        g = FontGlyph();
    while (lines.next(line))
    {
        if (line.empty()) break;
        // The character is taken by its position, not as a token, so digits work too: "7 10 20 17"
        // is the glyph '7' with the edges 10, 20 and 17.
        const u8 c = u8(line.front());
        std::string_view rest = line.substr(1);
        float left = 0.0f, top = 0.0f, right = 0.0f;
        if (!nextFloat(rest, left) || !nextFloat(rest, top) || !nextFloat(rest, right)) break;
        // A width or height of 0 would divide by zero: such a glyph keeps no texture place.
        FontGlyph& g = glyphs[c];
        // The half pixel puts the coordinate on the texel centre: left 10 in a texture 256 wide
        // gives 10.5 / 256 = 0.041.
        g.u = textureWidth ? (left + 0.5f) / float(textureWidth) : 0.0f;
        g.v = textureHeight ? (top + 0.5f) / float(textureHeight) : 0.0f;
        // Both edges belong to the glyph: 10 to 17 is 8 pixels.
        g.width = right - left + 1.0f;
        if (lines.left() <= 1) break;
    }

    rend::ITextureManager* textures = rend::getTextureManager();
    rend::ITexture* loaded = textures && !textureName.empty() ? textures->getTexture(textureName) : nullptr;
    if (!loaded)
    {
        KV_LOG_ERROR << "Font: cannot load texture \"" << textureName << "\" of " << path;
        return false;
    }
    if (texture) texture->release();
    // The font takes its own reference before the one from the manager is given back.
    texture = interfaceCast<rend::ITexture>(loaded->queryInterface(rend::ITexture::IID));
    if (texture) texture->addRef();
    loaded->release();
    return true;
}

// Counts whole pixels without the scale, while print advances in scaled floats: width 8 and
// spacing 1 make 9 here, but the pen moves 18 at scale 2.
i32 Font::getCharWidth(u8 c)
{
    if (c == ' ') return spaceWidth;
    return i32(glyphs[c].width) + betweenWidth;
}

i32 Font::getStringWidth(const std::string& text)
{
    i32 width = 0;
    for (char c : text)
        width += getCharWidth(u8(c));
    return width;
}

void Font::print(float x, float y, const std::string& text)
{
    lastPens.clear();
    if (text.empty()) return;
    // Longer texts print their first characters: the shared block holds no more.
    const std::size_t count = std::min<std::size_t>(text.size(), MaxPrintedCharacters);
    rend::VertexBlock* block = fontVertexBlock();
    void* locked = nullptr;
    const u32 bytes = u32(count * 6 * sizeof(FontVertex));
    if (!block || !block->lock(&locked, 0, bytes) || !locked) return;
    // Spaces take no quad, so the quads are packed at the front and the tail stays zero: "a b"
    // locks 18 vertices, fills 12 and draws 4 triangles.
    std::memset(locked, 0, bytes);
    auto* out = static_cast<FontVertex*>(locked);
    const float tw = textureWidth ? float(textureWidth) : 1.0f,
                th = textureHeight ? float(textureHeight) : 1.0f;
    const float h = float(height) * scale.y, dv = float(height) / th;
    float pen = x;
    u32 quads = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const u8 c = u8(text[i]);
        if (c == ' ')
        {
            pen += float(spaceWidth) * scale.x;
            continue;
        }
        const FontGlyph& g = glyphs[c];
        lastPens.push_back(pen);
        const float w = g.width * scale.x, du = g.width / tw;
        const FontVertex tl{pen, y, depth, 1.0f, colour, g.u, g.v},
            tr{pen + w, y, depth, 1.0f, colour, g.u + du, g.v},
            br{pen + w, y + h, depth, 1.0f, colour, g.u + du, g.v + dv},
            bl{pen, y + h, depth, 1.0f, colour, g.u, g.v + dv};
        FontVertex* q = out + quads * 6;
        q[0] = tl;
        q[1] = tr;
        q[2] = br;
        q[3] = tl;
        q[4] = br;
        q[5] = bl;
        ++quads;
        pen += (float(betweenWidth) + g.width) * scale.x;
    }
    if (!block->unlock(false) || quads == 0) return;

    rend::IRenderer* r = rend::getRenderer();
    if (!r) return;
    rend::pushStates();
    rend::recording::setDepthBufferMode(d3d::ZbFalse);
    rend::recording::setColorCombine(0, d3d::TopModulate, d3d::TaTexture, d3d::TaDiffuse);
    rend::recording::setAlphaCombine(0, d3d::TopModulate, d3d::TaTexture, d3d::TaDiffuse);
    rend::recording::setTexture(0, texture);
    rend::recording::setAlphaBlendEnable(alphaBlend);
    rend::recording::setAlphaTestEnable(alphaTest);
    // Without blending or testing the alpha result is not used, so the alpha stage set above is
    // switched off again.
    if (!alphaBlend && !alphaTest)
        rend::recording::setAlphaCombine(0, d3d::TopDisable, d3d::TaTexture, d3d::TaDiffuse);
    if (alphaTest && !alphaBlend)
    {
        rend::recording::setAlphaTestFunc(d3d::CmpGreater);
        rend::recording::setAlphaRef(127);
    }
    if (alphaBlend) rend::recording::setBlendMode(d3d::BlendSrcAlpha, d3d::BlendInvSrcAlpha);
    r->setVertexBlock(block, 0);
    // Drawing is forced on for this one call, so the text appears even while it is disabled; the
    // former setting is put back.
    const bool drawing = r->getDrawEnable();
    r->setDrawEnable(true);
    r->drawPrimitive(rend::PK_TriangleList, 0, quads * 2);
    r->setDrawEnable(drawing);
    rend::popStates();
}
} // namespace vesk::tyr3::fx
