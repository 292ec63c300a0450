/*
 * Builds and tears down the menu host, converts text between the GUI's 16-bit form and wide
 * strings, and loads the profile's settings. Both constructors go through initialise, which makes
 * the GUI system, then the actions and data objects, then fills some of those objects from the
 * lexicon and the version title. The destructor releases the GUI system first and then what the
 * host still owns itself.
 */
#include "ui/menuhost/KVMenu.h"

#include "ui/menuhost/MatchmakingFront.h"
#include "ui/nodes/KvListBoxData.h"
#include "ui/nodes/KvLocale.h"

#include "KVMainNewRend/Language.h"
#include "KVMainNewRend/Setup.h"
#include "foundation/Locale.h"
#include "foundation/Log.h"
#include "game/GameTexts.h"
#include "gui/backend/Tyr3System.h"
#include "gui/classes/NumberData.h"
#include "gui/classes/ValueData.h"
#include "sound/SoundPatchGroup.h"
#include "sound/SoundSource.h"

#include <new>

namespace kv::ui
{
namespace quil = vesk::quil;
using vesk::tyr3::menu::Tyr3System;

namespace
{
constexpr f32 VirtualWidth = 800.0f;
constexpr f32 VirtualHeight = 600.0f;

Tyr3System* makeTyr3System(f32 width, f32 height)
{
    return new (std::nothrow) Tyr3System(width, height);
}

// Shared by three failures in initialise: only a missing GUI system ends the set-up, while the
// other two are logged and the remaining steps still run.
void logInitFailure()
{
    KV_LOG_ERROR << "KvMenu init fails";
}
} // namespace

KVMenu::KVMenu() : KVMenu(&makeTyr3System) {}

KVMenu::KVMenu(GuiSystemMaker makeGuiSystem)
{
    initialise(makeGuiSystem);
}

void KVMenu::initialise(GuiSystemMaker makeGuiSystem)
{
    guiSystem.reset(makeGuiSystem ? makeGuiSystem(VirtualWidth, VirtualHeight) : nullptr);
    if (!guiSystem)
    {
        // Every later step needs the GUI system: the program goes on without menus.
        logInitFailure();
        return;
    }
    if (!guiSystem->init()) logInitFailure();
    guiSystem->setInputFilter([this](int kind, float button) { return boxLetsInputThrough(kind, button); });
    // Makes the data objects whose pointers the steps below test, so it has to come before them; a
    // pointer still null skips its step.
    if (!MenuActionTable()) logInitFailure();

    if (localeData)
    {
        localeData->valid = localeValidData;
        const std::string language = getInstalledLanguageName();
        localeData->load(guiSystem.get(), "LexiconAll.dat", language.c_str());
    }
    matchmakingFront = std::make_unique<MatchmakingFront>(this);

    versionTitle = game::getZeveTitleString();
    if (versionTitleData) versionTitleData->setString(guiSystem.get(), versionTitle.c_str());

    if (messageList)
    {
        messageList->maxRowsDrawn = MessageLineLimit;
        messageList->outlineText = false;
        messageList->cacheColumnOneText = true;
        messageList->textQuadParams.depthCompare = 6;
    }
    respawnNotSelectedText = lexiconText("RESPAWN_SPAWN_POINT_NOT_SELECTED");
    respawnSelectedText = lexiconText("RESPAWN_SPAWN_POINT_SELECTED");
}

KVMenu::~KVMenu()
{
    if (guiSystem)
    {
        guiSystem->shutdown();
        guiSystem.reset();
    }
    // A HUD node never linked into the in-game tree is still the host's.
    if (hudNode && !hudNodeInTree) quil::Object::releaseInto(&hudNode);
    // A linked node is left to the in-game tree, and only the pointer is dropped.
    hudNode = nullptr;
    // What the registry refused was never its to release.
    for (quil::Object* object : unregistered)
        quil::Object::releaseInto(&object);
    unregistered.clear();
    matchmakingFront.reset();
    for (auto*& sound : menuSounds)
    {
        if (sound) sound->stop(false);
        sound = nullptr;
    }
    releaseSoundGroups();
}

void KVMenu::keep(quil::Object* object, const char* page)
{
    // Either way the object has one owner: the registry, or this list, which the destructor frees.
    if (!guiSystem || !guiSystem->registerObject(object, page)) unregistered.push_back(object);
}

std::u16string KVMenu::lexiconText(const char* key)
{
    return fromWide(vesk::tyr3::localeManager().lookupWide(vesk::tyr3::LocaleAll, key));
}

std::u16string KVMenu::fromWide(const std::wstring& wide)
{
    std::u16string text;
    text.reserve(wide.size());
    for (wchar_t c : wide)
    {
        const u32 code = u32(c);
        // Where wide characters have 16 bits this never holds, and existing surrogates are copied
        // unchanged.
        if (code > 0xFFFF && code <= 0x10FFFF)
        {
            // For code 0x1F600 the offset is 0xF600: its upper bits 0x3D give 0xD83D, its lower
            // ten bits 0x200 give 0xDE00.
            text.push_back(char16_t(0xD800 + ((code - 0x10000) >> 10)));
            text.push_back(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
        else
            text.push_back(code > 0xFFFF ? u'?' : char16_t(code));
    }
    return text;
}

std::wstring KVMenu::toWide(const std::u16string& text)
{
    std::wstring wide;
    wide.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const u32 unit = text[i];
        // The bound is checked before text[i + 1] is read; a surrogate without its partner is
        // copied as it stands.
        const bool pair = unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                          text[i + 1] < 0xE000;
        wide.push_back(pair ? wchar_t(0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00))
                            : wchar_t(unit));
    }
    return wide;
}

void KVMenu::pushText(quil::WstringData* data, const std::u16string& text)
{
    if (data && guiSystem) data->setWideString(guiSystem.get(), text.c_str());
}

void KVMenu::loadProfileOptions()
{
    // The sound and video loads each precede their apply step, which works from the fields just
    // loaded.
    LoadGeneralOptions();
    LoadSoundOptions();
    applySoundSettings();
    LoadVideoOptions();
    applyVideoSettingsAtStart();
    loadProfileControlPages();
}
} // namespace kv::ui
