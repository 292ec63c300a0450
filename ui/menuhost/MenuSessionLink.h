// The menu host's way to the running session and the program: joining the last server
// again, the joined game's connection class and disconnect, and the program's restart into
// a menu page. The shell and the game client answer through the default link; tests put a
// link of their own in its place.
//
//   if (menuSessionLink().reconnect(password)) menuSessionLink().setConnectionClass(5);
//   menuSessionLink().restartProgram("+goToInterface 3");
#pragma once

#include "foundation/Types.h"

#include <string>
#include <vector>

namespace kv::ui
{
class MenuSessionLink
{
public:
    virtual ~MenuSessionLink() = default;
    // Joins the server joined last again with the password; false when that fails.
    virtual bool reconnect(const std::string& password) = 0;
    // Gives the current network game its connection class; false without one.
    virtual bool setConnectionClass(vesk::tyr3::i32 connectionClass) = 0;
    // Closes the current game client's connection; false without a client.
    virtual bool disconnectClient() = 0;
    // Clears the current game client's quiet-disconnect flag; false without a client.
    virtual bool clearQuietDisconnect() = 0;
    // Ends this process and starts the program again with the options.
    virtual void restartProgram(const std::string& options) = 0;
    // The same with the options as separate arguments, each passed on unsplit.
    virtual void restartProgramWith(const std::vector<std::string>& arguments) = 0;
    // Joins the server ("address:port") as the player; false when the join was refused.
    virtual bool joinServer(const std::string& address, const std::string& playerName,
                            const std::string& password) = 0;
    // A game client or server was made in this run.
    virtual bool hasGame() = 0;
};

// The link in force: the one set last, else the program's own.
MenuSessionLink& menuSessionLink();
// Null puts the program's own link back.
void setMenuSessionLink(MenuSessionLink* link);
} // namespace kv::ui
