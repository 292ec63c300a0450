/*
 * Supplies the screen tests with their material: a text class the GUI loader can fill from a file,
 * and functions that put fonts and compiled screens into a program folder. Fonts and screens must
 * be in place before a GUI loads from that folder.
 */
#include "GuiScreenSupport.h"

#include "tools/guic/GuiCompiler.h"

#include "gui/core/Stream.h"

#include "fx/GuiFontManager.h"

#include "AppTestSupport.h"

#include <cstring>
#include <filesystem>

namespace kvtest
{
namespace quil = vesk::quil;

QUIL_IMPLEMENT_CLASS(LabelData, "kvtest::LabelData", quil::Data, quil::quilCreate<LabelData>)

LabelData::~LabelData()
{
    quil::quilFreeAndNull(&text);
}

bool LabelData::describe(quil::System* owner, quil::Stream* s)
{
    return Data::describe(owner, s) && s->stringProperty(&text, "Text");
}

char16_t LabelData::getChar(quil::System*, int index)
{
    // Index past the end, negative index and null text give 0. The cast through u8 stops sign
    // extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    return text && index >= 0 && std::size_t(index) < std::strlen(text) ? char16_t(quil::u8(text[index])) : 0;
}

void useSampleFonts(const apptest::ProgramFolder& folder)
{
    std::filesystem::copy(std::string(KV_DATA_DIR) + "/Font", folder.path() + "/Font",
                          std::filesystem::copy_options::recursive);
    vesk::tyr3::fx::setGuiFontLanguage("English");
}

std::size_t writeCompiledScreen(const apptest::ProgramFolder& folder, const char* source, std::string& errors)
{
    std::vector<kv::guic::CompiledFile> files;
    // A failed compilation writes nothing.
    if (!kv::guic::compileGuiSource(source, "Screen.guitext", "", files, errors)) return 0;
    for (const kv::guic::CompiledFile& file : files)
        folder.write("Menu/" + file.path, std::string(file.bytes.begin(), file.bytes.end()));
    return files.size();
}

std::string tgaPicture(int width, int height, const std::vector<quil::u32>& argb)
{
    std::string bytes(18, '\0');
    bytes[2] = 2; // uncompressed true colour
    bytes[12] = char(width & 0xFF);
    bytes[13] = char(width >> 8);
    bytes[14] = char(height & 0xFF);
    bytes[15] = char(height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28; // eight alpha bits, rows from the top
    // Lowest byte first gives blue, green, red, alpha: 0xFFFF0000 is stored as 00 00 FF FF.
    for (quil::u32 c : argb)
        for (int shift : {0, 8, 16, 24})
            bytes += char((c >> shift) & 0xFF);
    return bytes;
}
} // namespace kvtest
