// Console objects "ControlMap" and "InputDevices".
#include "console/ConsoleBinding.h"
#include "foundation/Log.h"
#include "input/ControlMapManager.h"
#include "input/InputDevice.h"
#include "input/InputModule.h"
#include "input/InputVocabulary.h"
#include "io/InputDeviceManager.h"

namespace vesk::tyr3::io
{
namespace
{
// Both objects put their methods in inputConsoleMethods, the one list that module init registers
// and shutdown unregisters, so a method added here needs no registration call of its own.
KV_CONSOLE_OBJECT(controlMapObject, inputConsoleMethods, "ControlMap", ConsoleAccess::Full);
KV_CONSOLE_OBJECT_AS_NAMED(inputDevicesObject, inputConsoleMethods, "InputDevices", ConsoleAccess::Full);

// The active condition of create and deleteControlMap. It asks only for a manager, since the first
// map must be creatable while no map is current.
bool controlMapManagerExists()
{
    return controlMapManager() != nullptr;
}

bool hasCurrentControlMap()
{
    ControlMapManager* manager = controlMapManager();
    return manager && manager->getCurrent();
}

// The current map for a mapping line, or null when the line is to be skipped: a word that
// names no device, axis, button or key, or an input number that no snapshot holds.
ControlMap* mappingTarget(const char* member, std::initializer_list<i32> inputs)
{
    // Taken before the early return below, so the flag is cleared even when there is no current
    // map. Left standing, it would make a later mapping line be skipped for a word that line never
    // contained.
    const bool unknownWord = takeUnknownInputWords();
    ControlMapManager* manager = controlMapManager();
    ControlMap* map = manager ? manager->getCurrent() : nullptr;
    if (!map) return nullptr;
    // The readers replace an unknown word by a default that can be a real value: a misspelt axis
    // arrives as 0, the same as IDAxis_0. Without this test the line would map that axis.
    if (unknownWord)
    {
        KV_LOG_AT(LogWarning) << "ControlMap." << member << ": skipped for map \"" << map->getName() << "\"";
        return nullptr;
    }
    for (i32 input : inputs)
    {
        // Input numbers stop at 63 because the snapshot masks are 64 bits wide, one bit per input.
        // With inputs 3 and 64 the first passes and the second returns null, so neither half of
        // the pair is mapped.
        if (input >= 0 && input < 64) continue;
        KV_LOG_AT(LogWarning) << "ControlMap." << member << ": input " << input
                              << " is out of range; skipped";
        return nullptr;
    }
    return map;
}

// Names of the console types that turn words into numbers. They must match the names used in
// registerInputConsoleTypes letter for letter.
constexpr const char* Flags = "InputDeviceFlags";
constexpr const char* Axes = "InputDeviceAxes";
constexpr const char* Buttons = "InputDeviceButtons";
constexpr const char* Keys = "InputDeviceKeys";

KV_CONSOLE_METHOD(controlMapObject, "create",
                  [](const std::string& name)
                  {
                      if (ControlMapManager* manager = controlMapManager()) manager->create(name);
                  },
                  {.active = &controlMapManagerExists});

KV_CONSOLE_METHOD(controlMapObject, "deleteControlMap",
                  [](const std::string& name)
                  {
                      if (ControlMapManager* manager = controlMapManager()) manager->deleteByName(name);
                  },
                  {.active = &controlMapManagerExists});

// An empty input list leaves the range loop nothing to check, so only the current map and the
// unknown-word flag decide whether the time is set.
KV_CONSOLE_METHOD(controlMapObject, "setButtonRiseTime",
                  [](f32 seconds)
                  {
                      if (ControlMap* map = mappingTarget("setButtonRiseTime", {}))
                          map->setButtonRiseTime(seconds);
                  },
                  {.active = &hasCurrentControlMap});

KV_CONSOLE_METHOD(controlMapObject, "setButtonFallTime",
                  [](f32 seconds)
                  {
                      if (ControlMap* map = mappingTarget("setButtonFallTime", {}))
                          map->setButtonFallTime(seconds);
                  },
                  {.active = &hasCurrentControlMap});

// Argument types go by position: null for the plain input number, then the word types; invert and
// secondary have no entry. IDFGameController_0 and IDAxis_2 arrive as 4 and 2. Four of the five
// arguments are required, so secondary may be left out.
KV_CONSOLE_METHOD(controlMapObject, "addAxisToAxisMapping",
                  [](i32 input, u32 flags, u32 axis, bool invert, bool secondary)
                  {
                      if (ControlMap* map = mappingTarget("addAxisToAxisMapping", {input}))
                          map->addAxisToAxisMapping(input, flags, axis, invert, secondary);
                  },
                  {.minArguments = 4,
                   .active = &hasCurrentControlMap,
                   .argumentTypes = {nullptr, Flags, Axes}});

// Positive and negative are button masks, not button numbers: IDButton_0 arrives as 1 and
// IDButton_3 as 8. One flags value covers both buttons.
KV_CONSOLE_METHOD(controlMapObject, "addButtonsToAxisMapping",
                  [](i32 input, u32 flags, u32 positive, u32 negative, bool secondary)
                  {
                      if (ControlMap* map = mappingTarget("addButtonsToAxisMapping", {input}))
                          map->addButtonsToAxisMapping(input, flags, positive, negative, secondary);
                  },
                  {.minArguments = 4,
                   .active = &hasCurrentControlMap,
                   .argumentTypes = {nullptr, Flags, Buttons, Buttons}});

// Key and button each carry their own flags, so the two halves can name different devices, such as
// IDFKeyboard and IDFMouse.
KV_CONSOLE_METHOD(controlMapObject, "addKeyAndButtonToAxisMapping",
                  [](i32 input, u32 keyFlags, u32 key, u32 buttonFlags, u32 button, bool secondary)
                  {
                      if (ControlMap* map = mappingTarget("addKeyAndButtonToAxisMapping", {input}))
                          map->addKeyAndButtonToAxisMapping(input, keyFlags, key, buttonFlags, button,
                                                            secondary);
                  },
                  {.minArguments = 5,
                   .active = &hasCurrentControlMap,
                   .argumentTypes = {nullptr, Flags, Keys, Flags, Buttons}});

// The button comes first here, and the argument types swap with it. If the two orders differed, a
// key word would reach the button reader, count as unknown and have the line skipped.
KV_CONSOLE_METHOD(controlMapObject, "addButtonAndKeyToAxisMapping",
                  [](i32 input, u32 buttonFlags, u32 button, u32 keyFlags, u32 key, bool secondary)
                  {
                      if (ControlMap* map = mappingTarget("addButtonAndKeyToAxisMapping", {input}))
                          map->addButtonAndKeyToAxisMapping(input, buttonFlags, button, keyFlags, key,
                                                            secondary);
                  },
                  {.minArguments = 5,
                   .active = &hasCurrentControlMap,
                   .argumentTypes = {nullptr, Flags, Buttons, Flags, Keys}});

// Both keys arrive as scan codes, for example IDKey_W as 17 and IDKey_S as 31.
KV_CONSOLE_METHOD(controlMapObject, "addKeysToAxisMapping",
                  [](i32 input, u32 flags, u32 positive, u32 negative, bool secondary)
                  {
                      if (ControlMap* map = mappingTarget("addKeysToAxisMapping", {input}))
                          map->addKeysToAxisMapping(input, flags, positive, negative, secondary);
                  },
                  {.minArguments = 4,
                   .active = &hasCurrentControlMap,
                   .argumentTypes = {nullptr, Flags, Keys, Keys}});

KV_CONSOLE_METHOD(controlMapObject, "addButtonToTriggerMapping",
                  [](i32 input, u32 flags, u32 button, f32 mode, bool secondary)
                  {
                      if (ControlMap* map = mappingTarget("addButtonToTriggerMapping", {input}))
                          map->addButtonToTriggerMapping(input, flags, button, mode, secondary);
                  },
                  {.minArguments = 4,
                   .active = &hasCurrentControlMap,
                   .argumentTypes = {nullptr, Flags, Buttons}});

// The console name starts with a capital A although the map's own method does not. The name given
// to mappingTarget follows the console spelling, so a warning shows it as scripts write it.
KV_CONSOLE_METHOD(controlMapObject, "AddKeyToTriggerMapping",
                  [](i32 input, u32 flags, u32 key, f32 mode, bool secondary)
                  {
                      if (ControlMap* map = mappingTarget("AddKeyToTriggerMapping", {input}))
                          map->addKeyToTriggerMapping(input, flags, key, mode, secondary);
                  },
                  {.minArguments = 4,
                   .active = &hasCurrentControlMap,
                   .argumentTypes = {nullptr, Flags, Keys}});

// Two input numbers share one axis, so both are range checked before the map is touched.
KV_CONSOLE_METHOD(controlMapObject, "addAxisToTriggerMapping",
                  [](i32 positive, i32 negative, u32 flags, u32 axis, bool secondary)
                  {
                      if (ControlMap* map = mappingTarget("addAxisToTriggerMapping", {positive, negative}))
                          map->addAxisToTriggerMapping(positive, negative, flags, axis, secondary);
                  },
                  {.minArguments = 4,
                   .active = &hasCurrentControlMap,
                   .argumentTypes = {nullptr, nullptr, Flags, Axes}});

// The axis device of a flag, or null; a word that names no device or axis finds none.
IAxisDevice* axisDeviceFor(u32 flags)
{
    // Taken even when there is no manager, so that a bad word here cannot carry over into a later
    // call.
    const bool unknownWord = takeUnknownInputWords();
    InputDeviceManager* manager = inputDeviceManager();
    if (unknownWord || !manager) return nullptr;
    return queryInterfaceAs<IAxisDevice>(manager->getDevice(flags));
}

// Answers false when nothing was changed. Both words are read before the body runs and share one
// flag, so axisDeviceFor also refuses a misspelt axis, although it is given only the device flags.
KV_CONSOLE_METHOD(inputDevicesObject, "setInvertAxis",
                  [](u32 flags, u32 axis, bool invert)
                  {
                      IAxisDevice* device = axisDeviceFor(flags);
                      if (!device) return false;
                      device->setInvertAxis(axis, invert);
                      return true;
                  },
                  {.argumentTypes = {Flags, Axes}});

KV_CONSOLE_METHOD(inputDevicesObject, "setAxisScale",
                  [](u32 flags, u32 axis, f32 scale)
                  {
                      IAxisDevice* device = axisDeviceFor(flags);
                      if (!device) return false;
                      device->setAxisScale(axis, scale);
                      return true;
                  },
                  {.argumentTypes = {Flags, Axes}});
} // namespace
} // namespace vesk::tyr3::io
