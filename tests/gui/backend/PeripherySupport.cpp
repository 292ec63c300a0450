/*
 * Keeps compiled GUI files in memory and serves them back as streams, so a test can go from source
 * text to a loaded object. compile fills the files map, and openIStream answers from that same map
 * when load asks for an object. The drawing and sound calls append to lists that a test can
 * inspect.
 */
#include "PeripherySupport.h"

#include "gui/io/IStream.h"
#include "tools/guic/GuiCompiler.h"

#include <gtest/gtest.h>

namespace kvtest
{
bool PeripherySystem::compile(const char* source)
{
    std::vector<kv::guic::CompiledFile> compiled;
    std::string errors;
    bool ok = kv::guic::compileGuiSource(source, "periphery.guitext", "", compiled, errors);
    EXPECT_TRUE(ok) << errors;
    for (const kv::guic::CompiledFile& f : compiled)
        files[f.path] = f.bytes;
    return ok;
}

bool PeripherySystem::load(const char* source, const char* path, quil::Object** field)
{
    // A failed compile ends here, so loadNamed never runs on its leftovers.
    return compile(source) && quil::Object::loadNamed(this, field, path);
}

quil::IStream* PeripherySystem::openIStream(const char* name)
{
    // The map compares strings exactly, so a name in another case is not found.
    auto found = files.find(name);
    if (found == files.end()) return nullptr;
    return new quil::MemoryIStream(found->second.data(), quil::u32(found->second.size()));
}

bool PeripherySystem::getGlyph(int, quil::Font*, quil::GlyphInfo* out)
{
    out->leftSpace = 1.0f;
    out->width = 8.0f;
    out->rightSpace = 1.0f;
    out->height = 12.0f;
    out->baselineOffset = 10.0f;
    return true;
}

bool PeripherySystem::drawGlyph(int character, quil::Font*, quil::QuadRecord* quad)
{
    drawn.push_back({character, "", *quad});
    return true;
}

bool PeripherySystem::drawPicture(quil::Picture* picture, quil::QuadRecord* quad)
{
    const char* name = picture ? nameOf(picture) : nullptr;
    drawn.push_back({0, name ? name : "", *quad});
    return true;
}

bool PeripherySystem::playSound(quil::Sound* sound, float volume)
{
    const char* name = nameOf(sound);
    played.emplace_back(name ? name : "?", volume);
    return true;
}
} // namespace kvtest
