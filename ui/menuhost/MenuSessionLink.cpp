#include "ui/menuhost/MenuSessionLink.h"

#include "KVMainNewRend/Setup.h"
#include "foundation/Log.h"
#include "game/Game.h"

namespace kv::ui
{
namespace
{
// Whether the current game object answers the interface.
bool currentGameHas(vesk::tyr3::u32 interfaceId)
{
    game::IGame* current = game::currentGameObject();
    return current && current->queryInterface(interfaceId);
}

// The shell's restart and reconnect; the client's connection operations are not offered
// yet, so they report that they did nothing.
class ProgramSessionLink final : public MenuSessionLink
{
public:
    bool reconnect(const std::string& password) override
    {
        if (theSetup) return theSetup->reconnect(password);
        KV_LOG_AT(vesk::tyr3::LogLog) << "Reconnect is not available";
        return false;
    }
    bool setConnectionClass(vesk::tyr3::i32) override
    {
        return notOffered(game::NetGameIID, "connection class");
    }
    bool disconnectClient() override { return notOffered(game::NetGameIID, "disconnect"); }
    bool clearQuietDisconnect() override { return notOffered(game::GameClientIID, "quiet disconnect"); }
    void restartProgram(const std::string& options) override
    {
        if (theSetup) theSetup->restart(options);
        KV_LOG_ERROR << "No program to restart with " << options;
    }

private:
    static bool notOffered(vesk::tyr3::u32 interfaceId, const char* what)
    {
        if (currentGameHas(interfaceId))
            KV_LOG_AT(vesk::tyr3::LogLog) << "The game client's " << what << " is not available";
        return false;
    }
};

ProgramSessionLink programLink;
MenuSessionLink* installedLink = nullptr;
} // namespace

MenuSessionLink& menuSessionLink()
{
    return installedLink ? *installedLink : programLink;
}

void setMenuSessionLink(MenuSessionLink* link)
{
    installedLink = link;
}
} // namespace kv::ui
