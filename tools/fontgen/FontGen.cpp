// Renders the printable ASCII characters of a TrueType font into the GUI's font files:
//
//   kv_fontgen font <ttf> <pixels> <out folder> <name>         -> <name>.font and <name>.tga
//   kv_fontgen dif  <ttf> <pixels> <out folder> <name> [latin] -> <name>.dif and <name>.tga
//
// "latin" adds the printable Latin-1 characters (codes 160 to 255) to a ".dif" font.
//
// A ".font" text description also carries the screen font's header lines and one
// "<character> <left> <top> <right>" line per glyph ahead of its "0x.." glyph lines, so the
// screen font reader and the GUI reader both read the same file. Textures are 32-bit Targa
// files: white, with the glyph coverage as alpha.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
struct Atlas
{
    // The width must stay fixed once pixels are in: grow only appends rows, which keeps the
    // earlier ones in place for that reason alone.
    int width = 256, height = 0;
    std::vector<std::uint8_t> alpha; // row-major, top row first
    void grow(int rows)
    {
        if (rows <= height) return;
        // Heights are powers of two from 16 up, so 40 rows give 64.
        int h = 16;
        while (h < rows)
            h *= 2;
        alpha.resize(size_t(width) * size_t(h), 0);
        height = h;
    }
    void put(int x, int y, std::uint8_t value)
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        // Where the ink of two glyphs meets, the stronger coverage stays, so a later glyph never
        // erases an earlier one.
        alpha[size_t(y) * size_t(width) + size_t(x)] =
            std::max(alpha[size_t(y) * size_t(width) + size_t(x)], value);
    }
};

bool writeTarga(const std::string& path, const Atlas& atlas)
{
    std::ofstream out(path, std::ios::binary);
    // Width and height are stored low byte first: 256 becomes 0, 1.
    const std::uint8_t header[18] = {0,
                                     0,
                                     2, // uncompressed true colour
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     std::uint8_t(atlas.width & 0xFF),
                                     std::uint8_t(atlas.width >> 8),
                                     std::uint8_t(atlas.height & 0xFF),
                                     std::uint8_t(atlas.height >> 8),
                                     32,
                                     0x28}; // 8 alpha bits, top row first
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    for (std::uint8_t a : atlas.alpha)
    {
        // Targa stores blue, green, red, alpha; with white only the place of the alpha matters.
        const std::uint8_t pixel[4] = {0xFF, 0xFF, 0xFF, a};
        out.write(reinterpret_cast<const char*>(pixel), 4);
    }
    return bool(out);
}

// Copies the rendered bitmap with its top-left corner at (x, y).
void blit(Atlas& atlas, const FT_Bitmap& bitmap, int x, int y)
{
    // Rows in the bitmap lie pitch bytes apart, which can be more than its width. An empty bitmap,
    // such as that of a space, copies nothing.
    for (unsigned row = 0; row < bitmap.rows; ++row)
        for (unsigned col = 0; col < bitmap.width; ++col)
            atlas.put(x + int(col), y + int(row), bitmap.buffer[size_t(row) * size_t(bitmap.pitch) + col]);
}

// Measures in whole pixels: left runs from the pen position to the ink, top from the baseline up
// to the first inked row.
struct Glyph
{
    int code;
    int advance, left, top, width, rows;
};

int run(const std::string& kind, const std::string& ttf, int pixels, const std::string& folder,
        const std::string& name, bool latin)
{
    FT_Library library;
    FT_Face face;
    // FreeType returns nonzero on failure, and the face is opened only once the library is up.
    if (FT_Init_FreeType(&library) || FT_New_Face(library, ttf.c_str(), 0, &face))
    {
        std::fprintf(stderr, "cannot open %s\n", ttf.c_str());
        return 1;
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
    // FreeType gives these in 64ths of a pixel, with the descender negative below the baseline. An
    // ascender of 835 and a descender of -200 round up to 14 and 4, a line height of 18.
    const int ascent = int(std::ceil(face->size->metrics.ascender / 64.0));
    const int descent = int(std::ceil(-face->size->metrics.descender / 64.0));
    const int lineHeight = ascent + descent;

    Atlas atlas;
    std::string glyphLines, screenLines, difGlyphs;
    // Starting at 1 leaves an empty column and row at the edge of the texture.
    int penX = 1, penY = 1, spaceAdvance = 0, count = 0;
    std::vector<Glyph> glyphs;
    std::vector<int> codes;
    for (int code = 32; code < 127; ++code)
        codes.push_back(code);
    if (latin)
        for (int code = 160; code < 256; ++code)
            codes.push_back(code);
    for (const int code : codes)
    {
        // A character that fails to load is left out of the texture, the glyph lines, the count
        // and the kerning alike.
        if (FT_Load_Char(face, FT_ULong(code), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) continue;
        // The face has one slot that the next load overwrites, so the measures are copied and the
        // bitmap drawn within this pass.
        const FT_GlyphSlot slot = face->glyph;
        const Glyph g{code,
                      int(std::lround(slot->advance.x / 64.0)),
                      slot->bitmap_left,
                      slot->bitmap_top,
                      int(slot->bitmap.width),
                      int(slot->bitmap.rows)};
        if (code == 32) spaceAdvance = g.advance;
        // Text fonts keep whole cells (advance wide, line high); dif fonts the inked box.
        const int cellWidth = kind == "font" ? std::max(g.advance, 1) : std::max(g.width, 1);
        const int cellHeight = kind == "font" ? lineHeight : std::max(g.rows, 1);
        // One empty column must fit after the cell: at penX 240 a width of 15 just fits the 256,
        // while 16 starts a new row.
        if (penX + cellWidth + 1 > atlas.width)
        {
            penX = 1;
            penY += (kind == "font" ? lineHeight : pixels + descent + 2) + 1;
        }
        // This has to come before blit, since put drops pixels below the current height.
        atlas.grow(penY + std::max(cellHeight, lineHeight) + 1);
        char line[128];
        if (kind == "font")
        {
            // The baseline lies ascent rows below the cell's top: with ascent 14 and top 12 the
            // ink starts 2 rows down. A negative left draws into the cell before.
            blit(atlas, slot->bitmap, penX + g.left, penY + ascent - g.top);
            std::snprintf(line, sizeof line, "0x%02X %d %d %d\n", code, penX, penY, cellWidth);
            glyphLines += line;
            if (code != 32)
            {
                // The last number is the right edge, itself part of the cell: penX 1 and width 10
                // give 10. The space has no such line; its advance goes into SpaceWidth.
                std::snprintf(line, sizeof line, "%c %d %d %d\n", char(code), penX, penY,
                              penX + cellWidth - 1);
                screenLines += line;
            }
        }
        else
        {
            // The ink sits right at the pen, as its offsets go into the glyph line instead.
            blit(atlas, slot->bitmap, penX, penY);
            const int x1 = code == 32 ? penX : penX + g.width;
            const int y1 = code == 32 ? penY : penY + g.rows;
            const int width = code == 32 ? 0 : g.width;
            const int lead = code == 32 ? 0 : g.left;
            // The first three numbers after the code add up to the advance: advance 10, left 1 and
            // width 7 give 1, 7 and 2. A space has an empty box and puts its whole advance in the
            // third. Here x1 and y1 lie just past the ink.
            std::snprintf(line, sizeof line, "%d %d.0 %d.0 %d.0 %d %d %d %d %d\n", code, lead, width,
                          g.advance - lead - width, code == 32 ? 0 : g.top, penX, penY, x1, y1);
            difGlyphs += line;
        }
        glyphs.push_back(g);
        ++count;
        penX += cellWidth + 1;
    }

    const std::string texturePath = folder + "/" + name + ".tga";
    // The out folder must exist already, as opening a file makes none; a failure here also leaves
    // the description unwritten.
    if (!writeTarga(texturePath, atlas)) return 1;
    if (kind == "font")
    {
        std::ofstream out(folder + "/" + name + ".font", std::ios::binary);
        // The texture is named below "Font/" whatever the out folder is.
        out << "Texture = Font/" << name << ".tga\n"
            << "TextureWidth = " << atlas.width << "\n"
            << "TextureHeight = " << atlas.height << "\n"
            << "BetweenWidth = 0\n"
            << "SpaceWidth = " << spaceAdvance << "\n"
            << "Height = " << lineHeight << "\n"
            << "AlphaTest = 0\n"
            << "AlphaBlend = 1\n"
            << "CharacterHeight = " << lineHeight << " Version = 1\n"
            << screenLines << glyphLines;
        return out ? 0 : 1;
    }
    // The pairs are gathered first because their number stands ahead of them in the file.
    std::string kerning;
    int pairs = 0;
    // Pairs are asked for in both orders, since "AV" and "VA" may differ.
    if (FT_HAS_KERNING(face))
        for (const Glyph& a : glyphs)
            for (const Glyph& b : glyphs)
            {
                FT_Vector delta;
                if (FT_Get_Kerning(face, FT_Get_Char_Index(face, FT_ULong(a.code)),
                                   FT_Get_Char_Index(face, FT_ULong(b.code)), FT_KERNING_DEFAULT, &delta))
                    continue;
                // Amounts are 64ths too: -70 becomes -1, while -20 rounds to 0 and is dropped.
                const long amount = std::lround(delta.x / 64.0);
                if (amount == 0) continue;
                char line[64];
                std::snprintf(line, sizeof line, "%d %d %ld.0\n", a.code, b.code, amount);
                kerning += line;
                ++pairs;
            }
    std::ofstream out(folder + "/" + name + ".dif", std::ios::binary);
    out << "header 2 " << face->family_name << "\n"
        << pixels << " " << pixels << " " << lineHeight << ".0\n"
        << "kerning " << pairs << "\n"
        << kerning << "glyphs " << count << "\n"
        << difGlyphs;
    // The face goes before the library that owns it, and only after family_name has been written,
    // as that text belongs to the face.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return out ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    // The count is tested first, so argv[6] is read only when it is there. "latin" after "font"
    // ends in the usage text.
    const bool latin = argc == 7 && std::string(argv[6]) == "latin" && std::string(argv[1]) == "dif";
    if ((argc != 6 && !latin) || (std::string(argv[1]) != "font" && std::string(argv[1]) != "dif"))
    {
        std::fprintf(stderr, "usage: kv_fontgen font <ttf> <pixels> <out folder> <name>\n"
                             "       kv_fontgen dif <ttf> <pixels> <out folder> <name> [latin]\n");
        return 2;
    }
    // Text that is no number reads as 0 and falls to the range test.
    const int pixels = std::atoi(argv[3]);
    if (pixels < 4 || pixels > 64)
    {
        std::fprintf(stderr, "pixel size %s out of range 4..64\n", argv[3]);
        return 2;
    }
    // The exit code is 1 when the work fails, against 2 for a bad command line.
    return run(argv[1], argv[2], pixels, argv[4], argv[5], latin);
}
