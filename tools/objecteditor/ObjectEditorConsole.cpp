// The console object "ObjectEditor": scripts feed the active object editor's input
// operations (always without a camera) and set its mouse and randomisation values. Every
// member is refused while no object editor is active.
//
//   ObjectEditor.addMousePos 0.5 0.5 Shift
//   ObjectEditor.addMouseLeft            (pressed; "addMouseLeft 0" releases)
//   ObjectEditor.enableRandTilt 1
#include "tools/objecteditor/ObjectEditor.h"

#include "console/ConsoleBinding.h"
#include "console/ConsoleTypes.h"
#include "tools/handler/ToolModule.h"

namespace vesk::tyr3::tool
{
namespace
{
// "ObjectEditor2::Modifier": one word, compared exactly; a combination cannot be written.
enum class ConsoleModifier : u32
{
    None = EditModifier::None,
    Alt = EditModifier::Alt,
    Ctrl = EditModifier::Ctrl,
    Shift = EditModifier::Shift,
};

// Fails when no word can be read or the word is not in the table, and then leaves value as it was.
// The comparison counts case, so "Shift" matches and "shift" does not.
bool readModifier(const std::string& text, ConsoleModifier& value)
{
    std::string word;
    if (!io::readConsoleWord(text, word)) return false;
    static const std::pair<const char*, ConsoleModifier> words[] = {{"None", ConsoleModifier::None},
                                                                    {"Alt", ConsoleModifier::Alt},
                                                                    {"Ctrl", ConsoleModifier::Ctrl},
                                                                    {"Shift", ConsoleModifier::Shift}};
    for (const auto& [name, modifier] : words)
        if (word == name)
        {
            value = modifier;
            return true;
        }
    return false;
}

// The inverse of readModifier for the four named values. A value that is not exactly Alt, Ctrl or
// Shift, such as two of them combined, falls to the default and is written as None.
void writeModifier(const ConsoleModifier& value, std::string& text)
{
    switch (value)
    {
    case ConsoleModifier::Alt:
        text = "Alt";
        break;
    case ConsoleModifier::Ctrl:
        text = "Ctrl";
        break;
    case ConsoleModifier::Shift:
        text = "Shift";
        break;
    default:
        text = "None";
        break;
    }
}

// Initialising this constant is what registers the type: the call runs with the file's static
// initialisation, and the bool itself is not read here.
const bool modifierTypeRegistered =
    io::registerConsoleType<ConsoleModifier, &readModifier, &writeModifier>("ObjectEditor2::Modifier");

// Has to stay the same text as the name registered above, because the methods below refer to the
// modifier type by this string in argumentTypes.
constexpr const char* ModifierType = "ObjectEditor2::Modifier";

// Each method below names this function as its active condition. A new method needs it too, since
// consoleEditor does not test for null.
bool hasObjectEditor()
{
    return activeObjectEditor() != nullptr;
}

// Requires that hasObjectEditor holds, as it dereferences the pointer directly. The editor is
// looked up anew on each call, so no pointer is kept here that could outlive the editor.
ObjectEditor2& consoleEditor()
{
    return *activeObjectEditor();
}

u32 modifierBits(ConsoleModifier m)
{
    return u32(m);
}

// A switch of the randomisation settings: read without an argument, set with one.
bool randomSwitch(io::ConsoleArgCount given, bool on, bool RandomizeSettings::*field)
{
    // The pointer to member chooses the flag, which lets the four enableRand methods share this
    // function. value refers into the editor's own settings, so the assignment below changes the
    // editor and not a copy.
    bool& value = consoleEditor().randomizeSettings().*field;
    // The count tells a missing argument from a given 0: with "enableRandTilt 0" it is 1 and the
    // flag is cleared, while a bare "enableRandTilt" leaves the flag alone and only reports it.
    if (given.count >= 1) value = on;
    return value;
}

KV_CONSOLE_OBJECT(objectEditorObject, toolConsoleMethods, "ObjectEditor", io::ConsoleAccess::Full);
KV_CONSOLE_METHOD(
    objectEditorObject, "addMousePos",
    [](f32 x, f32 y, ConsoleModifier m) { consoleEditor().addMousePos(x, y, modifierBits(m), nullptr); },
    {.minArguments = 2, .active = &hasObjectEditor, .argumentTypes = {nullptr, nullptr, ModifierType}});
// A call without arguments counts as a press, which is why the count is tested and not the value
// of down. ConsoleArgCount is no script argument: argumentTypes starts at down, so the modifier
// type stands second though it is the lambda's third parameter.
KV_CONSOLE_METHOD(objectEditorObject, "addMouseLeft",
                  [](io::ConsoleArgCount given, bool down, ConsoleModifier m)
                  { consoleEditor().addMouseLeft(given.count >= 1 ? down : true, modifierBits(m), nullptr); },
                  {.minArguments = 0, .active = &hasObjectEditor, .argumentTypes = {nullptr, ModifierType}});
KV_CONSOLE_METHOD(objectEditorObject, "addMouseRight",
                  [](io::ConsoleArgCount given, bool down, ConsoleModifier m) {
                      consoleEditor().addMouseRight(given.count >= 1 ? down : true, modifierBits(m), nullptr);
                  },
                  {.minArguments = 0, .active = &hasObjectEditor, .argumentTypes = {nullptr, ModifierType}});
KV_CONSOLE_METHOD(
    objectEditorObject, "addKeyDown",
    [](u32 key, ConsoleModifier m) { consoleEditor().addKeyDown(key, modifierBits(m), nullptr); },
    {.minArguments = 1, .active = &hasObjectEditor, .argumentTypes = {"unsigned int", ModifierType}});
KV_CONSOLE_METHOD(objectEditorObject, "addKeyUp",
                  [](u32 key, ConsoleModifier m) { consoleEditor().addKeyUp(key, modifierBits(m), nullptr); },
                  {.minArguments = 1,
                   .active = &hasObjectEditor,
                   .argumentTypes = {"unsigned int", ModifierType}});
KV_CONSOLE_METHOD(objectEditorObject, "setLimits",
                  [](f32 a, f32 b, f32 c) { consoleEditor().setLimits(a, b, c); },
                  {.active = &hasObjectEditor});
// Motion is divided by the sensitivity, so a larger value makes the cursor slower.
KV_CONSOLE_METHOD(objectEditorObject, "setMouseSensitivity",
                  [](f32 v) { consoleEditor().setMouseSensitivity(v); }, {.active = &hasObjectEditor});
KV_CONSOLE_METHOD(objectEditorObject, "setMouseSensitivityFast",
                  [](f32 v) { consoleEditor().setMouseSensitivityFast(v); }, {.active = &hasObjectEditor});
KV_CONSOLE_METHOD(objectEditorObject, "setMouseSensitivitySlow",
                  [](f32 v) { consoleEditor().setMouseSensitivitySlow(v); }, {.active = &hasObjectEditor});
KV_CONSOLE_METHOD(objectEditorObject, "setToolSensitivity",
                  [](f32 v) { consoleEditor().setToolSensitivity(v); }, {.active = &hasObjectEditor});
KV_CONSOLE_METHOD(objectEditorObject, "invertMouse", [] { consoleEditor().invertMouse(); },
                  {.active = &hasObjectEditor});
// The setters for minimum and maximum do not compare the two, so a script may set them in either
// order.
KV_CONSOLE_METHOD(objectEditorObject, "setRandMinScale",
                  [](const Vec3& v) { consoleEditor().randomizeSettings().minScale = v; },
                  {.active = &hasObjectEditor});
KV_CONSOLE_METHOD(objectEditorObject, "setRandMaxScale",
                  [](const Vec3& v) { consoleEditor().randomizeSettings().maxScale = v; },
                  {.active = &hasObjectEditor});
KV_CONSOLE_METHOD(objectEditorObject, "setRandMinColor",
                  [](const Vec3& v) { consoleEditor().randomizeSettings().minColor = v; },
                  {.active = &hasObjectEditor});
KV_CONSOLE_METHOD(objectEditorObject, "setRandMaxColor",
                  [](const Vec3& v) { consoleEditor().randomizeSettings().maxColor = v; },
                  {.active = &hasObjectEditor});
// Stores the limit only; the tilt flag is separate and is switched by enableRandTilt.
KV_CONSOLE_METHOD(objectEditorObject, "setRandMaxTilt",
                  [](f32 v) { consoleEditor().randomizeSettings().maxTilt = v; },
                  {.active = &hasObjectEditor});
// Returns the flag as it is after any change. None of these four flags is "enabled", the one the
// Randomize status line shows, so that line does not follow them.
KV_CONSOLE_METHOD(objectEditorObject, "enableRandScale",
                  [](io::ConsoleArgCount given, bool on)
                  { return randomSwitch(given, on, &RandomizeSettings::scale); },
                  {.minArguments = 0, .active = &hasObjectEditor});
KV_CONSOLE_METHOD(objectEditorObject, "enableRandRotation",
                  [](io::ConsoleArgCount given, bool on)
                  { return randomSwitch(given, on, &RandomizeSettings::rotation); },
                  {.minArguments = 0, .active = &hasObjectEditor});
KV_CONSOLE_METHOD(objectEditorObject, "enableRandTilt",
                  [](io::ConsoleArgCount given, bool on)
                  { return randomSwitch(given, on, &RandomizeSettings::tilt); },
                  {.minArguments = 0, .active = &hasObjectEditor});
KV_CONSOLE_METHOD(objectEditorObject, "enableRandColor",
                  [](io::ConsoleArgCount given, bool on)
                  { return randomSwitch(given, on, &RandomizeSettings::color); },
                  {.minArguments = 0, .active = &hasObjectEditor});
} // namespace
} // namespace vesk::tyr3::tool
