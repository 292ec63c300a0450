// The template console of seat templates: the flags and the two animation state names.
#include "game/classes/GameConsoleMember.h"
#include "game/vehicles/SeatObject.h"
#include "world/ObjectTemplateManager.h"

namespace kv::game
{
namespace
{
using namespace vesk::tyr3;
using Kind = io::ConsoleMethodKind;

// Gives null unless a seat template is the active one. The console's active test and the handlers
// share this lookup, and the cast is right because it asks for the seat template's own class id.
SeatObjectTemplate* activeSeat()
{
    return static_cast<SeatObjectTemplate*>(world::getActiveTemplateAs(SeatObjectTemplate::ClassId));
}
bool seatIsActive()
{
    return activeSeat() != nullptr;
}

KV_CONSOLE_OBJECT(seatTemplateFront, gameClassConsoleMethods, "ObjectTemplate", io::ConsoleAccess::Full);

// Setting ORs the value into the flags.
KV_GAME_MEMBER(seatTemplateFront, "seatFlags", Kind::Property, "int", {"int"}, &seatIsActive,
               [](WorldCall& c)
               {
                   // Two lines with 1 and 8 leave 9, which is how the several seatFlags lines of a
                   // saved template add up again. A bit once set can't be cleared from here.
                   SeatObjectTemplate* t = activeSeat();
                   if (!t) return;
                   if (c.count() == 0) return c.result(t->getSeatFlags());
                   i32 value = 0;
                   if (c.arg(1, value)) t->addSeatFlags(value);
               });
KV_GAME_MEMBER(seatTemplateFront, "seatAnimationUpperBody", Kind::Property, "std::string", {"std::string"},
               &seatIsActive,
               [](WorldCall& c)
               {
                   // Without an argument the current name is returned; otherwise the setter is
                   // used rather than the string itself, because it also marks the name as given.
                   // Without that mark appendScript would leave the line out and the name would be
                   // lost on saving.
                   SeatObjectTemplate* t = activeSeat();
                   if (!t) return;
                   if (c.count() == 0) return c.result(t->getSeatAnimationUpperBody());
                   std::string name;
                   if (c.arg(1, name)) t->setSeatAnimationUpperBody(name);
               });
KV_GAME_MEMBER(seatTemplateFront, "seatAnimationLowerBody", Kind::Property, "std::string", {"std::string"},
               &seatIsActive,
               [](WorldCall& c)
               {
                   // Works as the upper body does, with its own mark, so either name can be saved
                   // without the other.
                   SeatObjectTemplate* t = activeSeat();
                   if (!t) return;
                   if (c.count() == 0) return c.result(t->getSeatAnimationLowerBody());
                   std::string name;
                   if (c.arg(1, name)) t->setSeatAnimationLowerBody(name);
               });
} // namespace
} // namespace kv::game
