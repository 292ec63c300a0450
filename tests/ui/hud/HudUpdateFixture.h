// The HUD update's fixture: a headless menu host over the game tests' game, with a local
// player, a tick buffer that records the control maps it is given, round hooks whose clock
// the test sets, and sound groups that record what the alarms do.
#pragma once

#include "AppTestSupport.h"
#include "GameTestSupport.h"

#include "KVMainNewRend/services/InputService.h"
#include "game/KVPlayer.h"
#include "game/vehicles/PlayerControlObject.h"
#include "game/vehicles/PlayerControlObjectTemplate.h"
#include "io/FileManager.h"
#include "sound/ObjectSoundPlayer.h"
#include "sound/SoundPatchGroup.h"
#include "ui/menuhost/KVMenu.h"
#include "world/ObjectTemplateManager.h"

#include <memory>
#include <string>
#include <vector>

namespace hudupdatetest
{
using vesk::tyr3::f32;
using vesk::tyr3::f64;
using vesk::tyr3::i32;
using vesk::tyr3::u32;

class RecordingTickBuffer final : public kv::InputTickBuffer
{
public:
    i32 pendingTicks() override { return 0; }
    bool readGameInput(vesk::tyr3::io::GameInputSnapshot&) override { return false; }
    bool readPlayerInput(vesk::tyr3::io::PlayerInputSnapshot&, u32) override { return true; }
    bool nextTick() override { return false; }
    void flush() override {}
    bool setGameControlMap(const std::string&) override { return true; }
    bool addPlayer(const std::string& controlMapName, u32) override
    {
        maps.push_back(controlMapName);
        return !controlMapName.empty();
    }
    f64 getLastInputTickTime() override { return 0.0; }

    std::vector<std::string> maps;
};

class ClockHooks final : public kv::game::IPlayerHooks
{
public:
    void localTeamChanged() override {}
    f64 gameClock() override { return clock; }
    f64 clock = 0.0;
};

// A sound group that records starts, stops and controller values; member 0 plays nothing.
class RecordingSoundGroup final : public vesk::tyr3::sound::ISoundPatchGroup
{
public:
    void add(vesk::tyr3::sound::IOwningList*) override {}
    void load(const std::string&) override {}
    vesk::tyr3::sound::SoundPlayerGroup* member(u32 i) override { return i == 0 ? &players : nullptr; }
    void start() override
    {
        running = true;
        ++starts;
    }
    void release() override
    {
        running = false;
        ++stops;
    }
    void setExtern(u32 index, f32 value) override
    {
        if (index < 2) controllers[index] = value;
    }
    void setTransform(const vesk::tyr3::Mat4*) override {}
    void setObject(vesk::tyr3::world::IObject*) override {}
    void setListenerAttached(bool) override {}

    vesk::tyr3::sound::SoundPlayerGroup players;
    bool running = false;
    i32 starts = 0;
    i32 stops = 0;
    f32 controllers[2] = {-1.0f, -1.0f};
};

// A file manager exists before the game fixture saves it, so that the one it puts back when
// the test ends is still there for the menu tests that follow.
struct KeptFileManager
{
    KeptFileManager()
    {
        if (!vesk::tyr3::io::fileManager()) worldtest::installTestFiles(folder.path());
    }
    testsupport::TempDir folder{"kvhudfiles"};
};

class HudUpdateFixture : private KeptFileManager, public gametest::GameFixture
{
protected:
    void SetUp() override
    {
        folder = std::make_unique<apptest::ProgramFolder>();
        setup = std::make_unique<kv::Setup>();
        menu = std::make_unique<kv::ui::KVMenu>();
        setup->menu = menu.get();
        setup->threadedInput = &ticks;
        kv::game::setPlayerHooks(&hooks);
        local = addPlayer("Local", 1);
        players().setLocalPlayer(local);
    }
    void TearDown() override
    {
        kv::game::setPlayerHooks(nullptr);
        menu->hudAlertSounds() = nullptr;
        menu->heartbeatSound() = nullptr;
        if (setup)
        {
            setup->menu = nullptr;
            setup->threadedInput = nullptr;
        }
        menu.reset();
        setup.reset();
        folder.reset();
    }

    kv::game::KVPlayer* addPlayer(const char* name, i32 team)
    {
        auto* p = kv::game::KVPlayer::from(players().createPlayer(kv::game::KVPlayer::ClassId, name, -1));
        if (p) p->setTeam(team);
        return p;
    }
    // One frame of the HUD with the local player.
    f32 frame(f32 seconds = 0.1f)
    {
        const vesk::tyr3::Vec3 forward(0.0f, 0.0f, 1.0f);
        return menu->updateHud(seconds, 3.0f, local, &forward);
    }
    std::u16string text(const char* key) const { return menu->lookupText(key); }
    // Makes the template by its class and runs the lines on it (the active template).
    void define(vesk::tyr3::u32 classId, const std::string& name, const std::string& settings = {})
    {
        ASSERT_NE(vesk::tyr3::world::objectTemplateManager()->createTemplate(classId, name), nullptr) << name;
        if (!settings.empty()) lines(settings);
    }
    kv::game::PlayerControlObject* make(const std::string& name)
    {
        vesk::tyr3::world::IObjectTemplate* t =
            vesk::tyr3::world::objectTemplateManager()->findTemplate(name);
        vesk::tyr3::world::IObject* o = t ? t->createObject() : nullptr;
        if (!o) return nullptr;
        o->init();
        return static_cast<kv::game::PlayerControlObject*>(o);
    }
    // A vehicle of the type and category: the root position and three more below it.
    kv::game::PlayerControlObject* vehicle(const std::string& name, const char* type, const char* category)
    {
        constexpr vesk::tyr3::u32 Pco = kv::game::PlayerControlObjectTemplate::ClassId;
        define(Pco, name + "_seat", "ObjectTemplate.GUIIndex 4");
        define(Pco, name,
               std::string("ObjectTemplate.setVehicleType ") + type + "\nObjectTemplate.setVehicleCategory " +
                   category + "\nObjectTemplate.GUIIndex 7\nObjectTemplate.addTemplate " + name +
                   "_seat\nObjectTemplate.addTemplate " + name + "_seat\nObjectTemplate.addTemplate " + name +
                   "_seat");
        return make(name);
    }

    std::unique_ptr<apptest::ProgramFolder> folder;
    std::unique_ptr<kv::Setup> setup;
    std::unique_ptr<kv::ui::KVMenu> menu;
    RecordingTickBuffer ticks;
    ClockHooks hooks;
    kv::game::KVPlayer* local = nullptr;
};
} // namespace hudupdatetest
