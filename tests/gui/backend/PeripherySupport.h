// A System for the tests of the framework's periphery classes loaded from compiled files: it
// reads the files from memory, gives every character the same glyph, hands out picture,
// font and sound handles by name and records what is drawn and played.
#pragma once

#include "gui/core/Effect.h"
#include "gui/core/System.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kvtest
{
namespace quil = vesk::quil;

class PeripherySystem : public quil::System
{
public:
    PeripherySystem() : System(800.0f, 600.0f) { init(); }
    ~PeripherySystem() override { shutdown(); }

    // Compiles the source into the file map; false (with a test failure) on errors.
    bool compile(const char* source);
    // compile, then the object of the path loaded into the field.
    bool load(const char* source, const char* path, quil::Object** field);

    quil::IStream* openIStream(const char* name) override;
    quil::Picture* findPicture(const char* name) override
    {
        pictureLookups.emplace_back(name ? name : "");
        return handle<quil::Picture>(name);
    }
    quil::Font* findFont(const char* name) override { return handle<quil::Font>(name); }
    quil::Sound* findSound(const char* name) override { return handle<quil::Sound>(name); }
    const char* getPictureName(quil::Picture* p) override { return nameOf(p); }
    const char* getFontName(quil::Font* f) override { return nameOf(f); }
    const char* getSoundName(quil::Sound* s) override { return nameOf(s); }
    // Every character: 1 + 8 + 1 wide, 12 high, 10 above the baseline; lines 14 apart.
    bool getGlyph(int character, quil::Font* font, quil::GlyphInfo* out) override;
    float getFontHeight(quil::Font*) override { return 14.0f; }
    bool drawGlyph(int character, quil::Font* font, quil::QuadRecord* quad) override;
    bool drawPicture(quil::Picture* picture, quil::QuadRecord* quad) override;
    bool playSound(quil::Sound* sound, float volume) override;

    struct Drawn
    {
        int character; // 0 for a picture quad
        std::string picture;
        quil::QuadRecord quad;
    };
    std::map<std::string, std::vector<quil::u8>> files;
    std::vector<std::string> pictureLookups;
    std::vector<Drawn> drawn;
    std::vector<std::pair<std::string, float>> played;

private:
    // Handles are 1-based indexes into the names; an empty name is no handle.
    template <class T> T* handle(const char* name)
    {
        if (!name || !*name) return nullptr;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return reinterpret_cast<T*>(i + 1);
        names.emplace_back(name);
        return reinterpret_cast<T*>(names.size());
    }
    template <class T> const char* nameOf(T* h)
    {
        std::size_t i = reinterpret_cast<std::size_t>(h);
        return i >= 1 && i <= names.size() ? names[i - 1].c_str() : nullptr;
    }
    std::vector<std::string> names;
};
} // namespace kvtest
