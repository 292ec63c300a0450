/*
 * Connects the menu framework to the engine: files, log, fonts, pictures, render states and input.
 * Pictures belong to one System, while fonts are shared by all Systems of the process through
 * counted references. init() prepares the font, the view and the input state, and shutdown() gives
 * pictures and fonts back. Snapshots arrive through setInputSnapshot() and are turned into
 * presses, repeats and releases by beginUpdate(). Drawing goes into a shared quad batcher between
 * beginPaint(), which sets and locks the render states, and endPaint(), which flushes the quads
 * before those states are undone.
 */
#include "gui/backend/Tyr3System.h"

#include "gui/core/Effect.h"
#include "gui/core/Node.h"
#include "gui/io/IStream.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "console/ConsoleBinding.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "fx/GuiFont.h"
#include "fx/GuiFontManager.h"
#include "fx/GuiTexture.h"
#include "fx/QuadBatcher.h"
#include "input/InputVocabulary.h"
#include "io/FileManager.h"
#include "io/FileSystem.h"
#include "platform/d3d8/Types.h"

#include <cstring>
#include <strings.h>

namespace vesk::tyr3::menu
{
namespace d3d = platform::d3d8;

// A static inside a function is created on first use, so the console variables below can bind to
// it during static initialisation. beginUpdate() reads it each time, so a console change acts on
// the next update.
float& menuRepeatStart()
{
    static float value = 3.0f;
    return value;
}

float& menuRepeatRate()
{
    static float value = 10.0f;
    return value;
}

KV_CONSOLE_METHOD_LIST(menuConsoleMethods)
KV_CONSOLE_OBJECT(menuConsoleObject, menuConsoleMethods, "Menu", io::ConsoleAccess::Full);
KV_CONSOLE_VARIABLE(menuConsoleObject, "repeatStart", menuRepeatStart());
KV_CONSOLE_VARIABLE(menuConsoleObject, "repeatRate", menuRepeatRate());

QUIL_IMPLEMENT_CLASS(Tyr3System, "vesk::tyr3::menu::Tyr3System", quil::System, quil::quilCreate<Tyr3System>)

namespace
{
// A font and the tables that hold it: the process-wide one and every System's.
struct SharedFont
{
    std::unique_ptr<fx::GuiFont> font;
    // Starts at 1 for the process-wide table; each System that files the font adds one.
    int references = 1;
};

// Maps font names to entries that outlive any single System, so a second System finds a font
// without loading it again.
std::map<std::string, SharedFont*>& sharedFonts()
{
    static std::map<std::string, SharedFont*> table;
    return table;
}

SharedFont* shared(Font* font)
{
    return reinterpret_cast<SharedFont*>(font);
}

// One input and the button it sends. Rows without repeats send a single press however long the
// input is held. Two rows may send the same button, as with ButtonBack, and each then keeps its
// own timer.
struct RepeatRow
{
    io::GameInputId input;
    int button;
    bool repeats;
};

// The game inputs that become buttons, in the order they are looked at.
constexpr RepeatRow RepeatRows[Tyr3System::RepeatRowCount] = {
    {io::c_GIOk, quil::ButtonSelect, false},
    {io::c_GIEnter, quil::ButtonEnter, true},
    {io::c_GITab, quil::ButtonTab, true},
    {io::c_GICancel, quil::ButtonBack, true},
    {io::c_GIUp, quil::ButtonUpwards, true},
    {io::c_GIDown, quil::ButtonDownwards, true},
    {io::c_GIPageUp, quil::ButtonPageUp, true},
    {io::c_GIPageDown, quil::ButtonPageDown, true},
    {io::c_GIMouseWheelUp, quil::ButtonScrollUp, true},
    {io::c_GIMouseWheelDown, quil::ButtonScrollDown, true},
    {io::c_GILeft, quil::ButtonLeftwards, true},
    {io::c_GIRight, quil::ButtonRightwards, true},
    {io::c_GIDelete, quil::ButtonDelete, true},
    {io::c_GIBack, quil::ButtonBack, true},
    {io::c_GIInGameMenu, quil::ButtonStart, false},
};

// A whole file read into memory; the loader reads it front to back.
quil::IStream* readWholeFile(const std::string& path)
{
    io::FileManager* manager = io::fileManager();
    io::FileSystem* root = manager ? manager->getRoot() : nullptr;
    io::FileInfo info;
    if (!root || !root->getFileInfo(path, info) || info.isDirectory) return nullptr;
    std::vector<u8> bytes(info.size);
    u32 read = 0;
    // An empty file skips the read and yields a stream of length 0. Null therefore means missing,
    // a directory or unreadable, not empty.
    if (info.size && !root->readFile(path, bytes.data(), info.size, &read)) return nullptr;
    return new quil::MemoryIStream(bytes.data(), read);
}

// Collects the bytes and writes the file when closed.
class FileOStream final : public quil::OStream
{
public:
    explicit FileOStream(std::string path) : path(std::move(path)) {}

    // Writes at the current position and grows the buffer only when needed. After 10 bytes,
    // seek(4) and a write of 3 replace bytes 4 to 6, leave the position at 7 and keep the size at
    // 10.
    u32 write(const void* buffer, u32 count) override
    {
        if (position + count > bytes.size()) bytes.resize(position + count);
        std::memcpy(bytes.data() + position, buffer, count);
        position += count;
        return count;
    }
    u32 tell() override { return position; }
    bool seek(u32 to) override
    {
        // Seeking to the exact end is allowed, so a writer can go back to patch a value and then
        // return to append.
        if (to > bytes.size()) return false;
        position = to;
        return true;
    }
    bool save()
    {
        io::FileManager* manager = io::fileManager();
        io::FileSystem* root = manager ? manager->getRoot() : nullptr;
        return root && root->writeFile(path, bytes.data(), u32(bytes.size()), true);
    }

private:
    std::string path;
    std::vector<u8> bytes;
    u32 position = 0;
};

// Tests a name before "menu/" is put in front of it. A null name is refused silently, any other
// fault is logged with its reason.
bool isSafeName(quil::System* owner, const char* name)
{
    if (!name) return false;
    PathFault fault = findRelativePathFault(name);
    if (fault == PathFault::None) return true;
    owner->log("Quil: Error: Refusing path \"%s\": %s\r\n", name, pathFaultText(fault));
    return false;
}

// The result points into the caller's clip when the quad has one, so that variable must live as
// long as the returned quad is used. That is why the callers declare it beside the call.
fx::GuiQuad toGuiQuad(const QuadRecord& quad, fx::ClipRect& clip)
{
    fx::GuiQuad out;
    if (quad.clip)
    {
        clip = {quad.clip->x, quad.clip->y, quad.clip->width, quad.clip->height};
        out.clip = &clip;
    }
    out.alphaBlend = quad.blending != 0;
    out.srcBlend = quad.sourceBlend;
    out.dstBlend = quad.destBlend;
    out.alphaFunc = quad.alphaCompare;
    out.depthFunc = quad.depthCompare;
    out.alphaRef = quad.alphaReference;
    for (int i = 0; i < 4; ++i)
    {
        const quil::QuadVertex& v = quad.vertices[i];
        out.corners[i] = {v.x, v.y, v.z, v.r, v.g, v.b, v.a};
    }
    return out;
}
} // namespace

Tyr3System::Tyr3System(float width, float height) : System(width, height) {}

Tyr3System::~Tyr3System()
{
    if (renderView) renderView->release();
}

fx::GuiTexture* Tyr3System::texture(Picture* picture)
{
    return reinterpret_cast<fx::GuiTexture*>(picture);
}

// A Font handle is a SharedFont in disguise, not a GuiFont, so it must go through here. A Picture
// handle, in contrast, is the GuiTexture pointer itself.
fx::GuiFont* Tyr3System::font(Font* font)
{
    return font ? shared(font)->font.get() : nullptr;
}

// Collects characters until a newline, so a message may arrive in several writes. A finished line
// goes out as an error if it contains "Error", otherwise as a warning if it contains "Warning";
// other lines are dropped. The match is case-sensitive.
u32 Tyr3System::LogStream::write(const void* buffer, u32 count)
{
    const char* text = static_cast<const char*>(buffer);
    for (u32 i = 0; i < count; ++i)
    {
        if (text[i] != '\n')
        {
            if (text[i] != '\r') line += text[i];
            continue;
        }
        if (line.find("Error") != std::string::npos)
            KV_LOG_ERROR << line;
        else if (line.find("Warning") != std::string::npos)
            KV_LOG_AT(LogWarning) << line;
        line.clear();
    }
    return count;
}

void Tyr3System::beginFileRead(const char* name)
{
    filesRead.push_back(std::make_unique<ContentFileScope>(std::string("menu/") + name));
}

void Tyr3System::endFileRead(const char*)
{
    // The name is ignored and the latest scope is closed, so nested reads must end in the reverse
    // order of their start.
    if (!filesRead.empty()) filesRead.pop_back();
}

bool Tyr3System::init()
{
    bool result = System::init();
    // The null renderer (the dedicated server) loads no textures and draws no text.
    if (!rend::getNullDevice()) findFont(DefaultFontName);
    // init() may run again on the same System, so the view of an earlier run is released before a
    // new one takes its place.
    if (renderView) renderView->release();
    renderView = classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView);
    for (io::GameInputSnapshot& snapshot : snapshots)
        snapshot = {};
    for (auto& row : repeatTimers)
        for (float& t : row)
            t = 0.0f;
    // Players are numbered in the order their devices first press a button; without that
    // pointer class linked the System's own pointer stays.
    if (const quil::ClassInfo* numbering = quil::ClassInfo::findClass(DynamicIndexPointerClass))
        quil::Object::createAndRegister(this, getPointerField(), numbering);
    return result;
}

bool Tyr3System::shutdown()
{
    // The base shuts down first, while the pictures and fonts still exist.
    bool result = System::shutdown();
    // The picture drawn last may still be bound to the device.
    if (!pictures.empty()) rend::unrecorded::setTexture(0, nullptr);
    for (PictureEntry& entry : pictures)
        fx::GuiTexture::destroy(entry.texture);
    pictures.clear();
    for (auto& [name, handle] : fonts)
    {
        SharedFont* font = shared(handle);
        // A count of 1 means that only the process-wide table still holds the font. With two
        // Systems the count is 3: the first shutdown leaves 2, the second reaches 1, removes the
        // table entry, drops to 0 and deletes the font.
        if (--font->references == 1)
        {
            auto& table = sharedFonts();
            for (auto it = table.begin(); it != table.end();)
                it = it->second == font ? table.erase(it) : std::next(it);
            --font->references;
        }
        if (font->references == 0) delete font;
    }
    fonts.clear();
    // The replacements are keyed by font handles that may just have been deleted, so they must go
    // as well.
    fontsInPlace.clear();
    return result;
}

void Tyr3System::setScreenSize(float w, float h)
{
    // The menu projection is 800 by 600 units, so at exactly that screen size a unit matches a
    // pixel and linear filtering is turned off. Any other size, such as 1024 by 768, turns it on.
    fx::QuadBatcher::instance().setDefaultLinearFilter(!(w == 800.0f && h == 600.0f));
}

bool Tyr3System::update(float dt)
{
    // A step longer than one second counts as no time at all: 2.5 becomes 0, while 1.0 passes
    // unchanged. A long stall thus does not make the menus jump ahead.
    return System::update(dt > 1.0f ? 0.0f : dt);
}

quil::OStream* Tyr3System::getLogStream()
{
    return &logStream;
}

quil::IStream* Tyr3System::openIStream(const char* name)
{
    if (!name) return nullptr;
    return readWholeFile(std::string("menu/") + name);
}

quil::OStream* Tyr3System::openOStream(const char* name)
{
    if (!isSafeName(this, name)) return nullptr;
    return new FileOStream(std::string("menu/") + name);
}

void Tyr3System::closeIStream(quil::IStream* stream)
{
    if (stream) stream->destroy();
}

void Tyr3System::closeOStream(quil::OStream* stream)
{
    if (!stream) return;
    // A FileOStream keeps its bytes in memory, so this is where the file is written. It must
    // happen before destroy(); destroying the stream alone would lose the data.
    if (auto* file = dynamic_cast<FileOStream*>(stream))
        if (!file->save()) log("Quil: Error: Writing a file failed\r\n");
    stream->destroy();
}

bool Tyr3System::replaceFile(const char* temporaryName, const char* name)
{
    if (!isSafeName(this, temporaryName) || !isSafeName(this, name)) return false;
    io::FileManager* manager = io::fileManager();
    io::FileSystem* root = manager ? manager->getRoot() : nullptr;
    if (!root) return false;
    std::string from = std::string("menu/") + temporaryName, to = std::string("menu/") + name;
    // The target is removed before the move. If it cannot be removed, the function stops here and
    // the temporary file stays where it is.
    if (root->exists(to) && !root->remove(to)) return false;
    return root->move(from, to);
}

// A null handle takes the first of this System's fonts. Replacements are followed one step only:
// with A replaced by B and B by C, text in A is drawn with B.
fx::GuiFont* Tyr3System::fontOrDefault(Font* handle)
{
    if (!handle) return fonts.empty() ? nullptr : font(fonts.begin()->second);
    if (auto chosen = fontsInPlace.find(handle); chosen != fontsInPlace.end()) return font(chosen->second);
    return font(handle);
}

// Glyphs, metrics, kerning and height all go through fontOrDefault(), so layout and drawing change
// together. An empty name or the base's own name ends the replacement; a chosen font that cannot
// be found leaves the earlier one in force.
bool Tyr3System::useFontInPlaceOf(const std::string& base, const std::string& chosen)
{
    Font* baseFont = findFont(base.c_str());
    if (!baseFont) return false;
    if (chosen.empty() || chosen == base)
    {
        fontsInPlace.erase(baseFont);
        return true;
    }
    Font* chosenFont = findFont(chosen.c_str());
    if (!chosenFont) return false;
    fontsInPlace[baseFont] = chosenFont;
    return true;
}

bool Tyr3System::drawGlyph(int character, Font* handle, QuadRecord* quad)
{
    fx::GuiFont* f = fontOrDefault(handle);
    if (!f || !quad) return false;
    fx::ClipRect clip;
    return f->drawChar(character, toGuiQuad(*quad, clip));
}

bool Tyr3System::getGlyph(int character, Font* handle, quil::GlyphInfo* out)
{
    fx::GuiFont* f = fontOrDefault(handle);
    fx::CharMetrics m;
    if (!f || !out || !f->getCharMetrics(character, m)) return false;
    *out = {m.lead, m.width, m.trail, m.height, m.verticalOffset};
    return true;
}

float Tyr3System::getKerning(int first, int second, Font* handle)
{
    fx::GuiFont* f = fontOrDefault(handle);
    return f ? f->getKerning(first, second) : 0.0f;
}

float Tyr3System::getFontHeight(Font* handle)
{
    fx::GuiFont* f = fontOrDefault(handle);
    return f ? f->getHeight() : 0.0f;
}

// Looks in this System's fonts, then in the process-wide table, and loads the font when neither
// has it. Filing a font here takes one reference, which shutdown() returns.
Font* Tyr3System::findFont(const char* name)
{
    if (!name) return nullptr;
    if (auto found = fonts.find(name); found != fonts.end()) return found->second;
    auto& table = sharedFonts();
    if (auto found = table.find(name); found != table.end())
    {
        ++found->second->references;
        auto* handle = reinterpret_cast<Font*>(found->second);
        fonts[name] = handle;
        return handle;
    }
    // Font textures keep their full detail whatever the texture detail setting.
    rend::ITextureManager* textureManager = rend::getTextureManager();
    const i32 skipOverride = textureManager ? textureManager->getSkipMipmapsOverride() : -1;
    if (textureManager) textureManager->setSkipMipmapsOverride(0);
    std::unique_ptr<fx::GuiFont> loaded = fx::loadGuiFont(name);
    // Restored before the result is checked, so a failed load does not leave the override in place
    // for other textures.
    if (textureManager) textureManager->setSkipMipmapsOverride(skipOverride);
    if (!loaded) return nullptr;
    // The new entry starts with the process-wide table's reference, and the increment below adds
    // the one for this System, giving 2.
    auto* entry = new SharedFont{std::move(loaded), 1};
    const std::string& own = entry->font->getName();
    table[own] = entry;
    ++entry->references;
    auto* handle = reinterpret_cast<Font*>(entry);
    fonts[own] = handle;
    return handle;
}

Font* Tyr3System::findLoadedFont(const std::string& name) const
{
    auto found = fonts.find(name);
    return found == fonts.end() ? nullptr : found->second;
}

const char* Tyr3System::getFontName(Font* handle)
{
    // Names the font the handle itself stands for, even while useFontInPlaceOf() has another one
    // drawn for it.
    return handle ? font(handle)->getName().c_str() : nullptr;
}

bool Tyr3System::drawPicture(Picture* picture, QuadRecord* quad)
{
    if (!quad) return false;
    fx::ClipRect clip;
    fx::QuadBatcher::instance().addQuadFull(texture(picture), toGuiQuad(*quad, clip));
    return true;
}

// Names are compared without regard to case. A picture keeps the group that was current when it
// was created, even if it is asked for later under another group. A failed creation is not
// remembered, so the next call tries again.
Picture* Tyr3System::findPicture(const char* name)
{
    if (!name || !*name) return nullptr;
    for (PictureEntry& entry : pictures)
        if (strcasecmp(entry.texture->name.c_str(), name) == 0)
            return reinterpret_cast<Picture*>(entry.texture);
    fx::GuiTexture* created = fx::GuiTexture::create(name, "Menu/Texture/", deferPictureLoading);
    if (!created) return nullptr;
    pictures.insert(pictures.begin(), {created, currentPictureGroup});
    return reinterpret_cast<Picture*>(created);
}

const char* Tyr3System::getPictureName(Picture* picture)
{
    return picture ? texture(picture)->name.c_str() : nullptr;
}

float Tyr3System::getPictureWidth(Picture* picture)
{
    return picture ? float(texture(picture)->imageWidth) : 0.0f;
}

float Tyr3System::getPictureHeight(Picture* picture)
{
    return picture ? float(texture(picture)->imageHeight) : 0.0f;
}

int Tyr3System::getPictureGroup(Picture* picture) const
{
    for (const PictureEntry& entry : pictures)
        if (reinterpret_cast<Picture*>(entry.texture) == picture) return entry.group;
    // -1 marks a picture that this System does not hold, including null.
    return -1;
}

// Drops the textures but keeps the entries, so Picture handles stay valid and loadPictureGroup()
// can bring the images back.
void Tyr3System::unloadPictureGroup(int group)
{
    rend::ITextureManager* manager = rend::getTextureManager();
    // The picture drawn last may still be bound to the device.
    rend::unrecorded::setTexture(0, nullptr);
    for (PictureEntry& entry : pictures)
    {
        if (entry.group != group || !entry.texture->texture) continue;
        // The picture lets go of its own texture before the manager is asked to unload the path.
        entry.texture->releaseTexture();
        if (manager) manager->unload(entry.texture->path);
    }
}

void Tyr3System::loadPictureGroup(int group)
{
    for (PictureEntry& entry : pictures)
        if (entry.group == group) entry.texture->ensureLoaded();
}

// Saves the render states, sets those of the menus and locks them so that they hold until
// endPaint(). The two calls must be paired.
void Tyr3System::beginPaint()
{
    rend::pushStates();
    rend::recording::setCullMode(d3d::CullNone);
    rend::recording::setAlphaBlendEnable(true);
    rend::setDepthBufferMode(d3d::ZbFalse);
    rend::recording::setDepthWriteEnable(false);
    rend::recording::setTextureAddressMode(0, d3d::TaddressClamp, d3d::TaddressClamp, d3d::TaddressClamp);
    if (renderView)
    {
        renderView->setCameraMatrix(Mat4::identity());
        rend::setViewMatrix(*renderView->getViewMatrix());
        renderView->setProjectionType(1);
        renderView->setNearPlane(0.01f);
        renderView->setFarPlane(1.0f);
        renderView->setOrthoWidth(800.0f);
        renderView->setOrthoHeight(600.0f);
        rend::setProjectionMatrix(*renderView->getProjectionMatrix());
    }
    Mat4 world;
    // The half turn about X flips Y, so menu coordinates grow downwards. The shift then puts quads
    // with z 0 at 0.02, between the near plane at 0.01 and the far plane at 1.0.
    world.setRotationX(180.0f);
    world.rows[3].z += 0.02f;
    rend::setWorldMatrix(world);
    rend::lockStates();
    fx::QuadBatcher::instance().resetForFrame();
}

void Tyr3System::endPaint()
{
    // The waiting quads must be drawn before the states are unlocked and popped, or they would be
    // drawn with the states of whatever comes next.
    fx::QuadBatcher::flushAll();
    rend::unlockStates();
    fx::QuadBatcher::scheduleStateResets();
    rend::popStates();
}

// A timer of 0 means released. A press sets it to 1 and sends count 1; while held it grows by rate
// per second. With start 3 and rate 10 it reaches 4 after about 0.3 seconds and sends count int(4
// - 2) = 2, then one more for each whole number passed.
bool Tyr3System::beginUpdate(float dt)
{
    const float start = menuRepeatStart(), rate = menuRepeatRate();
    for (int i = 0; i < InputCount; ++i)
    {
        const io::GameInputSnapshot& snapshot = snapshots[i];
        // Tells setInputSnapshot() that these presses have been seen and need not be carried over.
        snapshotRead[i] = true;
        for (int r = 0; r < RepeatRowCount; ++r)
        {
            const RepeatRow& row = RepeatRows[r];
            float& t = repeatTimers[i][r];
            if (snapshot.isPressed(row.input))
            {
                if (t == 0.0f)
                {
                    t = 1.0f;
                    buttonPress(row.button, i + 1, 1);
                }
                else if (row.repeats)
                {
                    int before = int(t);
                    t += rate * dt;
                    int after = int(t);
                    // One press goes out per update at most. If a long step passes several whole
                    // numbers, the count jumps instead.
                    if (float(after) > start && after != before)
                        buttonPress(row.button, i + 1, int(t - (start - 1.0f)));
                }
            }
            else if (t != 0.0f)
            {
                t = 0.0f;
                buttonRelease(row.button, i + 1);
            }
        }
    }
    return true;
}

void Tyr3System::setInputSnapshot(const io::GameInputSnapshot& snapshot, int index)
{
    if (index < 0 || index >= InputCount) return;
    io::GameInputSnapshot merged = snapshot;
    // If the previous snapshot was not read yet, its presses are carried into the new one. A key
    // pressed and released between two updates is thus still seen by beginUpdate(), and its
    // release follows with a later snapshot.
    if (!snapshotRead[index])
        for (u32 input = 0; input < io::GameInputSnapshot::Count; ++input)
            if (snapshots[index].isPressed(input) && !merged.isPressed(input))
                merged.set(input, snapshots[index].values[input]);
    snapshots[index] = merged;
    snapshotRead[index] = false;
}

std::u16string Tyr3System::getLocalizedString(int)
{
    return {};
}

void Tyr3System::resetStartNode()
{
    if (startNode) startNode->resetChain();
}
} // namespace vesk::tyr3::menu
