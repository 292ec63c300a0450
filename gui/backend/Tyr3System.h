// Tyr3System: the GUI System on the engine. GUI files live under "menu/", pictures under
// "Menu/Texture/" (kept in groups that unload together), bitmap fonts are shared between
// systems by name with "KV2031.font" as the default, drawing goes through the renderer's
// state cache into one orthographic 800 x 600 space and the quad batcher, and the game
// inputs become button presses and releases with key repeat (console object "Menu",
// variables "repeatStart" and "repeatRate").
//
//   Tyr3System gui(800.0f, 600.0f);
//   gui.init();
//   gui.loadFile("Korvath", nullptr);
//   every frame: gui.setInputSnapshot(snapshot, 0); gui.update(dt); gui.paint();
//   gui.shutdown();
//
// The framework's log text is dropped, except its error and warning lines, which reach the
// engine log.
#pragma once

#include "console/GameInputSnapshot.h"
#include "gui/core/System.h"
#include "gui/io/OStream.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::fx
{
class GuiTexture;
class GuiFont;
} // namespace vesk::tyr3::fx
namespace vesk::tyr3
{
class ContentFileScope;
}
namespace vesk::tyr3::rend
{
class IRenderView;
}

namespace vesk::tyr3::menu
{
using quil::Font;
using quil::Picture;
using quil::QuadRecord;

// The key-repeat settings of the console object "Menu".
float& menuRepeatStart();
float& menuRepeatRate();

class Tyr3System : public quil::System
{
    QUIL_CLASS(Tyr3System)

    Tyr3System() : Tyr3System(0.0f, 0.0f) {}
    Tyr3System(float width, float height);
    ~Tyr3System() override;

    static constexpr const char* DefaultFontName = "KV2031.font";
    // The pointer init makes the System's when that class is linked.
    static constexpr const char* DynamicIndexPointerClass = "vesk::quil::DynamicIndexPointer";
    static constexpr int InputCount = 4;
    static constexpr int RepeatRowCount = 15;

    bool init() override;
    bool shutdown() override;
    // Chooses point sampling at exactly 800 x 600, else linear; the frame stays.
    void setScreenSize(float w, float h) override;
    // A frame time above one second counts as 0.
    bool update(float dt) override;
    quil::OStream* getLogStream() override;
    quil::IStream* openIStream(const char* name) override;
    // Refuses names that would leave "menu/".
    quil::OStream* openOStream(const char* name) override;
    void closeIStream(quil::IStream* stream) override;
    void closeOStream(quil::OStream* stream) override;
    bool replaceFile(const char* temporaryName, const char* name) override;
    // An error logged while a menu file is read names it as damaged (ContentFileScope).
    void beginFileRead(const char* name) override;
    void endFileRead(const char* name) override;
    bool drawGlyph(int character, Font* font, QuadRecord* quad) override;
    bool getGlyph(int character, Font* font, quil::GlyphInfo* out) override;
    float getKerning(int first, int second, Font* font) override;
    float getFontHeight(Font* font) override;
    Font* findFont(const char* name) override;
    // The font of this System's table by its file name; never loads one.
    Font* findLoadedFont(const std::string& name) const;
    // Text set in the font `base` is drawn and measured in `chosen` from now on (both loaded
    // as needed); an empty or equal `chosen` goes back to `base`. False, with nothing
    // changed, when either font cannot be loaded.
    bool useFontInPlaceOf(const std::string& base, const std::string& chosen);
    const char* getFontName(Font* font) override;
    bool drawPicture(Picture* picture, QuadRecord* quad) override;
    Picture* findPicture(const char* name) override;
    const char* getPictureName(Picture* picture) override;
    float getPictureWidth(Picture* picture) override;
    float getPictureHeight(Picture* picture) override;
    void beginPaint() override;
    void endPaint() override;
    bool beginUpdate(float dt) override;

    // Copies the snapshot for input index + 1; indices outside 0 to 3 are ignored.
    // Snapshots of several ticks before one update add up: an input pressed in any of them is
    // pressed for that update, so a click shorter than a frame is not lost.
    void setInputSnapshot(const io::GameInputSnapshot& snapshot, int index);
    // Drops the textures of the group's pictures; they load again on their next use.
    void unloadPictureGroup(int group);
    // Loads the group's pictures that are not loaded (made unloaded, or dropped).
    void loadPictureGroup(int group);
    // No localisation provider exists: an empty text.
    std::u16string getLocalizedString(int key);
    // Resets the start node and its chain: text nodes make their text images again.
    void resetStartNode();

    void setDeferPictureLoading(bool on) { deferPictureLoading = on; }
    bool getDeferPictureLoading() const { return deferPictureLoading; }
    void setCurrentPictureGroup(int group) { currentPictureGroup = group; }
    int getCurrentPictureGroup() const { return currentPictureGroup; }
    std::size_t getPictureCount() const { return pictures.size(); }
    // The group the picture was made in; -1 for a picture of another System.
    int getPictureGroup(Picture* picture) const;

    // The engine handles behind the framework's opaque ones.
    static fx::GuiTexture* texture(Picture* picture);
    static fx::GuiFont* font(Font* font);

private:
    // Keeps whole lines; error and warning lines go to the engine log.
    class LogStream final : public quil::OStream
    {
    public:
        u32 write(const void* buffer, u32 count) override;

    private:
        std::string line;
    };
    struct PictureEntry
    {
        fx::GuiTexture* texture;
        int group;
    };

    // The font that a null font stands for: the first of this System's table.
    fx::GuiFont* fontOrDefault(Font* font);

    std::map<std::string, Font*> fonts;
    std::map<Font*, Font*> fontsInPlace; // base -> the font drawn in its place
    std::vector<PictureEntry> pictures; // newest first
    LogStream logStream;
    // The menu files being read, innermost last.
    std::vector<std::unique_ptr<ContentFileScope>> filesRead;
    io::GameInputSnapshot snapshots[InputCount];
    // The snapshot was read by an update: the next one replaces it.
    bool snapshotRead[InputCount] = {true, true, true, true};
    float repeatTimers[InputCount][RepeatRowCount] = {};
    rend::IRenderView* renderView = nullptr;
    bool deferPictureLoading = false;
    int currentPictureGroup = 0;
};
} // namespace vesk::tyr3::menu
