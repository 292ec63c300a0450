// Console conversions of the world pointer types. An object argument is one word: "id"
// (any case) and a number names a collision-grid object by id, any other word an object
// by name; an object result is "NoObject", its name, or "id" and its id. A template
// argument is a template name; a template result its name or "NoObjectTemplate".
//
// Type names: "IObject*", "world::IObject*" (world::IObject*), "IObjectTemplate*",
// "world::IObjectTemplate*", "const IObjectTemplate*", "const world::IObjectTemplate*"
// (world::IObjectTemplate*).
#pragma once

#include <string>

namespace vesk::tyr3::world
{
class IObject;
class IObjectTemplate;

// Enters the conversions (once; later calls do nothing).
void registerWorldConsoleTypes();

bool readConsoleObject(const std::string& text, IObject*& value);
void writeConsoleObject(IObject* const& value, std::string& text);
bool readConsoleTemplate(const std::string& text, IObjectTemplate*& value);
void writeConsoleTemplate(IObjectTemplate* const& value, std::string& text);
} // namespace vesk::tyr3::world

namespace vesk::tyr3
{
class IPlayer;
}
namespace vesk::tyr3::world
{
// "IPlayer*": one word naming a player (without regard to case); written as the player's
// name or "NoPlayer".
void registerPlayerConsoleType();
bool readConsolePlayer(const std::string& text, IPlayer*& value);
void writeConsolePlayer(IPlayer* const& value, std::string& text);

// The per-user path ("user:/...") a script may write a player file to; empty (and a log
// line) for a name that would leave the folder.
std::string perUserScriptPath(const std::string& fileName);
} // namespace vesk::tyr3::world
