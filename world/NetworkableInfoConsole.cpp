// The console vocabulary of networkable infos: the enum type "PredictionMode", the
// property globalPredictionMode of "Game" (while the network layer's descriptor registry
// exists), and the object "NetworkableInfo": creating and deleting infos, the setters of
// the current info, and the switch enableSpringFix.
#include "console/ConsoleBinding.h"
#include "console/ConsoleTypes.h"
#include "world/NetworkableInfoManager.h"

namespace vesk::tyr3::world
{
namespace
{
// Indexed by the enum's value, so the order must follow PredictionMode: PMCubic is 2 and is the
// third name. A new mode also needs the bound 4 raised in the reader and the writer.
const char* const PredictionModeNames[] = {"PMNone", "PMLinear", "PMCubic", "PMUsePhysics"};

// One word, compared with case; any other word is PMNone.
bool readPredictionMode(const std::string& text, PredictionMode& value)
{
    std::string word;
    io::readConsoleWord(text, word);
    // Set before the search so that an unknown word, such as "pmlinear" in lower case, ends as
    // PMNone.
    value = PredictionMode::PMNone;
    for (i32 i = 0; i < 4; ++i)
        if (word == PredictionModeNames[i]) value = PredictionMode(i);
    // Reading never fails, so a misspelt mode reaches the setter as PMNone instead of being
    // rejected.
    return true;
}

void writePredictionMode(const PredictionMode& value, std::string& text)
{
    // A value outside the table is written as PMNone, which keeps the index within the array.
    const i32 i = i32(value);
    text = PredictionModeNames[i >= 0 && i < 4 ? i : 0];
}

bool hasDescriptorRegistry()
{
    return globalPredictionModeHolder() != nullptr;
}
bool hasInfoManager()
{
    return networkableInfoManager() != nullptr;
}
// False before the first info is created, and again after createNewInfo was given a name already
// in use.
bool hasCurrentInfo()
{
    NetworkableInfoManager* m = networkableInfoManager();
    return m && m->getCurrentInfo();
}

PredictionMode readGlobalPredictionMode()
{
    IGlobalPredictionMode* holder = globalPredictionModeHolder();
    // PMLinear is the answer while no holder is set; a write in that state is dropped.
    return holder ? holder->getGlobalPredictionMode() : PredictionMode::PMLinear;
}
void writeGlobalPredictionMode(PredictionMode mode)
{
    if (IGlobalPredictionMode* holder = globalPredictionModeHolder()) holder->setGlobalPredictionMode(mode);
}

// The setters below fetch the info on each call, so they follow whichever one was created last.
NetworkableInfo* currentInfo()
{
    NetworkableInfoManager* m = networkableInfoManager();
    return m ? m->getCurrentInfo() : nullptr;
}

KV_CONSOLE_OBJECT(networkGameObject, networkableConsoleMethods, "Game", io::ConsoleAccess::Full);
KV_CONSOLE_PROPERTY(
    networkGameObject, "globalPredictionMode", &readGlobalPredictionMode, &writeGlobalPredictionMode,
    {.active = &hasDescriptorRegistry, .returnType = "PredictionMode", .argumentTypes = {"PredictionMode"}});

KV_CONSOLE_OBJECT(networkableInfoObject, networkableConsoleMethods, "NetworkableInfo",
                  io::ConsoleAccess::Full);
// The new info becomes the current one, so the setter lines after it in a script apply to it. If
// the name is taken there is no current info, and those setters are inactive instead of changing
// the existing record.
KV_CONSOLE_METHOD(networkableInfoObject, "createNewInfo",
                  [](const std::string& name)
                  {
                      if (NetworkableInfoManager* m = networkableInfoManager()) m->createNewInfo(name);
                  },
                  {.active = &hasInfoManager});
KV_CONSOLE_METHOD(networkableInfoObject, "deleteInfo",
                  [](const std::string& name)
                  {
                      if (NetworkableInfoManager* m = networkableInfoManager()) m->deleteInfo(name);
                  },
                  {.active = &hasInfoManager});
KV_CONSOLE_METHOD(networkableInfoObject, "setPredictionMode",
                  [](PredictionMode mode)
                  {
                      if (NetworkableInfo* info = currentInfo()) info->setPredictionMode(mode);
                  },
                  {.active = &hasCurrentInfo, .argumentTypes = {"PredictionMode"}});
// The record caps the priority at 255, so 300 is stored as 255.
KV_CONSOLE_METHOD(networkableInfoObject, "setBasePriority",
                  [](float priority)
                  {
                      if (NetworkableInfo* info = currentInfo()) info->setBasePriority(priority);
                  },
                  {.active = &hasCurrentInfo});
KV_CONSOLE_METHOD(networkableInfoObject, "setIsUnique",
                  [](bool on)
                  {
                      if (NetworkableInfo* info = currentInfo()) info->setIsUnique(on);
                  },
                  {.active = &hasCurrentInfo});
KV_CONSOLE_METHOD(networkableInfoObject, "setForceNetworkableId",
                  [](bool on)
                  {
                      if (NetworkableInfo* info = currentInfo()) info->setForceNetworkableId(on);
                  },
                  {.active = &hasCurrentInfo});
// Has no guard, because the switch is a plain global that needs neither the manager nor a current
// info.
KV_CONSOLE_PROPERTY(
    networkableInfoObject, "enableSpringFix", [] { return getEnableSpringFix(); },
    [](bool on) { setEnableSpringFix(on); });
} // namespace

// The static makes the registration run once, however often this is called. The module's init
// calls it before it registers the console methods, some of which use the type.
void registerNetworkableConsoleTypes()
{
    static const bool registered =
        io::registerConsoleType<PredictionMode, &readPredictionMode, &writePredictionMode>("PredictionMode");
    (void)registered;
}
} // namespace vesk::tyr3::world
