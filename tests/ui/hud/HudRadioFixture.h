// A menu host over the game tests' fixture, with a game link that writes down what the
// radio and the chat send, and players standing in vehicles of the tests' own.
#pragma once

#include "GameTestSupport.h"

#include "FakePlayers.h"
#include "KVMainNewRend/Setup.h"
#include "game/KVPlayer.h"
#include "ui/hud/HudNode.h"
#include "ui/menuhost/KVMenu.h"
#include "ui/menuhost/MenuGameLink.h"
#include "ui/nodes/KvListBoxData.h"
#include "world/WorldTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace radiotest
{
using kv::game::KVPlayer;
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::u16;

// Nothing leaves the process: radio, chat and kit calls are appended to one vector in the order
// they were made, so comparing the whole vector catches an extra message as well as a missing one.
class RecordingGameLink : public kv::ui::MenuGameLink
{
public:
    struct Call
    {
        std::string what;
        // -2 marks the sends whose signature carries no player, and -1 a kit request made with a
        // null player.
        i32 playerId;
        i32 id;
        std::string text;
        bool operator==(const Call&) const = default;
    };
    Side side() override { return sideAnswered; }
    void sendTeamRadio(u16 id) override { calls.push_back({"team radio", -2, id, {}}); }
    void sendLocalRadio(u16 id) override { calls.push_back({"local radio", -2, id, {}}); }
    void sendChatAll(const std::string& text) override { calls.push_back({"chat all", -2, 0, text}); }
    void sendChatTeam(const std::string& text) override { calls.push_back({"chat team", -2, 0, text}); }
    void broadcastRadio(i32 playerId, i32 id, bool teamRadio) override
    {
        calls.push_back({teamRadio ? "broadcast team radio" : "broadcast local radio", playerId, id, {}});
    }
    void broadcastChat(i32 playerId, const std::string& text, bool teamOnly) override
    {
        calls.push_back({teamOnly ? "broadcast chat team" : "broadcast chat all", playerId, 0, text});
    }
    bool setArtilleryTarget(i32 requestId) override
    {
        targets.push_back(requestId);
        return true;
    }
    void requestKit(vesk::tyr3::IPlayer* player, i32 kit) override
    {
        calls.push_back({"kit", player ? player->getPlayerId() : -1, kit, {}});
    }
    // Read again at each side() call, so a test can turn the same menu from client to server
    // halfway through.
    Side sideAnswered = Client;
    std::vector<Call> calls;
    std::vector<i32> targets;
};

// A template whose objects count as soldiers (or as another class).
class ClassTemplate : public worldtest::TestBoxTemplate
{
public:
    explicit ClassTemplate(vesk::tyr3::u32 id) : classId(id) {}
    vesk::tyr3::u32 getClassId() override { return classId; }
    vesk::tyr3::u32 classId;
};

class RadioFixture : public gametest::GameFixture
{
protected:
    RadioFixture()
    {
        // The link goes in before the menu is built, and setup gets only a raw pointer to the
        // menu; the unique_ptr here stays the owner.
        kv::ui::setMenuGameLink(&link);
        setup = std::make_unique<kv::Setup>();
        menu = std::make_unique<kv::ui::KVMenu>();
        setup->menu = menu.get();
        // Zero means no control points but still lets radio lines through; with -1 the menu drops
        // them, as GuardsLeaveEverythingAlone checks.
        menu->numberOfControlPoints = 0;
    }
    ~RadioFixture() override
    {
        // The raw pointer is cleared before the menu it points to dies. The link is unset here in
        // the body because the member itself is destroyed right after it.
        setup->menu = nullptr;
        menu.reset();
        setup.reset();
        for (worldtest::FakeVehicle* v : vehicles)
            v->release();
        kv::ui::setMenuGameLink(nullptr);
    }

    // An alive player of the team standing (on foot, as a soldier) at x, z.
    KVPlayer* addPlayer(const char* name, i32 team, f32 x = 0.0f, f32 z = 0.0f, bool onFoot = true)
    {
        KVPlayer* p = KVPlayer::from(players().createPlayer(KVPlayer::ClassId, name, -1));
        if (!p) return nullptr;
        p->setTeam(team);
        p->setAlive(true);
        worldtest::FakeVehicle* body = vehicle(onFoot ? &soldierTemplate : &tankTemplate, x, z);
        p->setVehicle(body, 0);
        // On foot one body serves as both vehicle and secondary object. In a tank the soldier is a
        // second object at the same place, so the player still has one while his vehicle is of
        // another class.
        p->setSecondaryObject(onFoot ? body : vehicle(&soldierTemplate, x, z));
        return p;
    }
    worldtest::FakeVehicle* vehicle(vesk::tyr3::world::IObjectTemplate* t, f32 x, f32 z)
    {
        auto* v = new worldtest::FakeVehicle(t);
        v->getCameras().push_back(nullptr);
        v->setAbsolutePosition(vesk::tyr3::Vec3(x, 0.0f, z));
        // The list keeps the pointer for the release() in the destructor; callers must not release
        // it themselves.
        vehicles.push_back(v);
        return v;
    }
    // The text column of the message list's rows.
    std::vector<std::u16string> messageLines() const
    {
        std::vector<std::u16string> out;
        vesk::quil::KvListBoxData* list = menu->messageList;
        // A missing list gives the same empty result as a list without rows, so an emptiness check
        // alone does not prove that the list exists.
        if (!list) return out;
        for (int row = 0; row < list->getNumRows(); ++row)
            out.push_back(vesk::quil::KvListBoxData::getColumnCell(list->getColumn(1), row)->wideText);
        return out;
    }
    std::u16string text(const char* key) const { return menu->lookupText(key); }
    // Widens byte by byte, which is right for ASCII such as grid labels but not for multi-byte
    // text.
    static std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

    ClassTemplate soldierTemplate{KVPlayer::SoldierClassId};
    ClassTemplate tankTemplate{12345};
    RecordingGameLink link;
    std::unique_ptr<kv::Setup> setup;
    std::unique_ptr<kv::ui::KVMenu> menu;
    std::vector<worldtest::FakeVehicle*> vehicles;
};
} // namespace radiotest
