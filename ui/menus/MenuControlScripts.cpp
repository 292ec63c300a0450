// The control configuration's bindings and the lines of the control scripts: the row writer
// turns the controls of a page table into ControlMap lines, the line parse takes such a line
// back into the bindings, so that a saved script loads into the same bindings.
#include "ui/menuhost/KVMenu.h"

#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "input/InputVocabulary.h"
#include "platform/win32/KeyboardLayout.h"

#include <charconv>
#include <vector>

namespace kv::ui
{
namespace io = vesk::tyr3::io;
using vesk::tyr3::appendFormat;

namespace
{
// A binding keeps device and input in one name, such as Mouse_IDButton_0, while a script line has
// them as two words, IDFMouse IDButton_0. These prefixes and the device words below are what the
// two forms are converted with.
constexpr std::string_view MousePrefix = "Mouse_";
constexpr std::string_view JoystickPrefix = "Joystick_";
constexpr std::string_view WheelUp = "MWheelUp";
constexpr std::string_view WheelDown = "MWheelDown";
constexpr std::string_view Keyboard = "IDFKeyboard";
constexpr std::string_view Mouse = "IDFMouse";
constexpr std::string_view Controller = "IDFGameController_0";
// A script token longer than this drops its line.
constexpr std::size_t MaxTokenLength = 255;

// substr cuts the length to what is there, so a name shorter than the prefix compares unequal
// instead of reading past its end.
bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}
bool isWheel(std::string_view input)
{
    return input == WheelUp || input == WheelDown;
}
bool isAxis(std::string_view input)
{
    return input.find("IDAxis") != std::string_view::npos;
}
// Keyboard names carry no prefix, so whatever matches nothing else counts as the keyboard, an
// empty name included. The wheel gets a word of its own that equals none of the three device
// constants, which keeps it out of the button and key tests.
std::string_view deviceOf(std::string_view input)
{
    if (startsWith(input, MousePrefix)) return Mouse;
    if (startsWith(input, JoystickPrefix)) return Controller;
    if (isWheel(input)) return "MWheel";
    return Keyboard;
}
std::string_view withoutDevice(std::string_view input)
{
    if (startsWith(input, MousePrefix)) return input.substr(MousePrefix.size());
    if (startsWith(input, JoystickPrefix)) return input.substr(JoystickPrefix.size());
    return input;
}
// The name prefix of a button or axis of the device flag; empty for the keyboard.
std::string_view prefixOf(std::string_view device)
{
    return device == Mouse ? MousePrefix : device == Controller ? JoystickPrefix : std::string_view{};
}
// Gives an owned string, which can be joined with + and outlives the line or name that the view
// points into.
std::string text(std::string_view s)
{
    return std::string(s);
}

// The blank-separated tokens of a line without its line end; false when a token is too long.
bool tokenise(std::string_view line, std::vector<std::string_view>& tokens)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    // The tokens are views into the caller's line and are valid only while that line is. Runs of
    // blanks and tabs yield no empty tokens.
    std::size_t at = 0;
    while (at < line.size())
    {
        if (line[at] == ' ' || line[at] == '\t')
        {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        // The tokens found before the long one stay in the list, so the caller must go by the
        // result and not by the list.
        if (end - at > MaxTokenLength) return false;
        tokens.push_back(line.substr(at, end - at));
        at = end;
    }
    return true;
}

// The whole token must be a decimal number: 1 passes, while 1x, +1 and a value too large for 32
// bits fail.
bool readNumber(std::string_view token, i32& value)
{
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return error == std::errc{} && end == token.data() + token.size();
}
} // namespace

// The two directions of one axis are separate controls, and each pair here names both: 6 gives 7
// and 7 gives 6. Control 0 is in no pair, so 0 is free to mean that there is no opposite.
i32 KVMenu::getOppositeControl(i32 controlId)
{
    static constexpr i32 Pairs[][2] = {{6, 7},   {8, 9},   {16, 17}, {26, 27}, {28, 29},
                                       {30, 31}, {43, 44}, {45, 46}, {47, 48}, {49, 50}};
    for (const auto& pair : Pairs)
    {
        if (controlId == pair[0]) return pair[1];
        if (controlId == pair[1]) return pair[0];
    }
    return 0;
}

std::string KVMenu::getControlInputName(i32 controlId, bool primary) const
{
    if (controlId < 0 || controlId >= ControlCount) return {};
    return text(withoutDevice(primary ? primaryKeyNames[controlId] : alternateKeyNames[controlId]));
}

std::string KVMenu::getControlDevice(i32 controlId, bool primary) const
{
    if (controlId < 0 || controlId >= ControlCount) return text(Keyboard);
    return text(deviceOf(primary ? primaryKeyNames[controlId] : alternateKeyNames[controlId]));
}

// Only mouse and controller inputs count as buttons. The keyboard, an id out of range and the
// wheel all end up with the key form.
std::string KVMenu::getTriggerMethod(i32 controlId, bool primary) const
{
    const std::string device = getControlDevice(controlId, primary);
    return device == Mouse || device == Controller ? "addButtonToTriggerMapping" : "addKeyToTriggerMapping";
}

std::u16string KVMenu::getInputDisplayText(const std::string& inputName)
{
    if (startsWith(inputName, "IDKey_"))
    {
        // The name stands for a place on the keyboard. Going from scan code to virtual key to
        // character finds what the user's layout has there, so the text matches the key's label.
        const u32 scanCode = io::inputDeviceKeyFromName(inputName);
        const u32 virtualKey =
            scanCode < 0x80
                ? platform::win32::mapVirtualKey(scanCode, platform::win32::KeyMapping::ScanCodeToVirtualKey)
                : 0;
        const u32 character =
            virtualKey
                ? platform::win32::mapVirtualKey(virtualKey, platform::win32::KeyMapping::VirtualKeyToChar)
                : 0;
        // Takes printable ASCII only. Space, keys without a character, dead keys and scan codes
        // from 0x80 up fall through to the lexicon, which has words for them.
        if (character > ' ' && character < 127)
        {
            const char upper =
                (character >= 'a' && character <= 'z') ? char(character - 'a' + 'A') : char(character);
            return std::u16string(1, char16_t(upper));
        }
    }
    return lexiconText(inputName.c_str());
}

void KVMenu::setControlBinding(const std::string& inputName, const std::u16string& displayText)
{
    // The target is the control and slot chosen earlier through activeKey and alternate; with no
    // control chosen nothing changes.
    if (activeKey < 0 || activeKey >= ControlCount) return;
    const i32 id = activeKey;
    std::string& name = alternate ? alternateKeyNames[id] : primaryKeyNames[id];
    // Must be read before the assignment, because name refers to the stored binding and would
    // already hold the new input.
    const bool replacedAxis = isAxis(name);
    name = inputName;
    (alternate ? alternateKeyTexts[id] : primaryKeyTexts[id]) = displayText;
    pushText(alternate ? alternateKeyData[id] : primaryKeyData[id], displayText);
    const i32 opposite = getOppositeControl(id);
    // An axis fills both directions with the same name. Once one of them is rebound, the other
    // half would still claim the whole axis, so it is emptied: rebinding 6 also clears 7, but only
    // in the same slot.
    if (replacedAxis && opposite)
    {
        (alternate ? alternateKeyNames[opposite] : primaryKeyNames[opposite]).clear();
        (alternate ? alternateKeyTexts[opposite] : primaryKeyTexts[opposite]).clear();
        pushText(alternate ? alternateKeyData[opposite] : primaryKeyData[opposite], {});
    }
}

void KVMenu::clearControlsPage(i32 page)
{
    for (i32 id = 0; id < ControlCount; ++id)
    {
        // Page 0 stands for all pages, which is how clearAllControls uses it.
        if (page != 0 && getControlsPage(id) != page) continue;
        primaryKeyNames[id].clear();
        alternateKeyNames[id].clear();
        primaryKeyTexts[id].clear();
        alternateKeyTexts[id].clear();
        pushText(primaryKeyData[id], {});
        pushText(alternateKeyData[id], {});
    }
}

void KVMenu::clearAllControls()
{
    clearControlsPage(0);
}

// ---- writing

void KVMenu::writeControlLine(std::string& out, i32 controlId, std::string_view action, std::string_view mode,
                              const std::string& positive, const std::string& negative,
                              bool alternateSlot) const
{
    // Wheel bindings are written in pairs by the row writer.
    if (positive.empty() || isWheel(positive) || isWheel(negative)) return;
    // Remembered so that the end of the method can tell whether a line was added.
    const std::size_t start = out.size();
    const std::string_view positiveDevice = deviceOf(positive);
    const std::string positiveInput = text(withoutDevice(positive));
    // A row with a control mode is a trigger action: it has one input and ends with the mode, and
    // the negative input plays no part.
    if (!mode.empty())
    {
        const bool button = positiveDevice == Mouse || positiveDevice == Controller;
        // The views are not null-terminated, so each is printed with its length through %.*s,
        // which takes an int.
        appendFormat(out, "ControlMap.%s %.*s %.*s %s %.*s",
                     button ? "addButtonToTriggerMapping" : "addKeyToTriggerMapping", int(action.size()),
                     action.data(), int(positiveDevice.size()), positiveDevice.data(), positiveInput.c_str(),
                     int(mode.size()), mode.data());
    }
    else if (isAxis(positive))
    {
        const bool controller = positiveDevice == Controller;
        const bool mark =
            controller && (alternateSlot ? alternateKeyFlags[controlId] : primaryKeyFlags[controlId]);
        appendFormat(out, "ControlMap.addAxisToAxisMapping %.*s %.*s %s %d", int(action.size()),
                     action.data(), int(positiveDevice.size()), positiveDevice.data(), positiveInput.c_str(),
                     mark ? 1 : 0);
    }
    else
    {
        // The remaining forms name an input for each direction, so an axis with only one of them
        // bound writes no line.
        if (negative.empty()) return;
        const std::string_view negativeDevice = deviceOf(negative);
        const std::string negativeInput = text(withoutDevice(negative));
        const char* a = action.data();
        const int n = int(action.size());
        // The devices of the two directions pick the form. Two keys give addKeysToAxisMapping, two
        // mouse buttons addButtonsToAxisMapping, and a key with a mouse button
        // addKeyAndButtonToAxisMapping.
        if (positiveDevice == negativeDevice && positiveDevice == Keyboard)
            appendFormat(out, "ControlMap.addKeysToAxisMapping %.*s IDFKeyboard %s %s", n, a,
                         positiveInput.c_str(), negativeInput.c_str());
        else if (positiveDevice == negativeDevice)
            appendFormat(out, "ControlMap.addButtonsToAxisMapping %.*s %.*s %s %s", n, a,
                         int(positiveDevice.size()), positiveDevice.data(), positiveInput.c_str(),
                         negativeInput.c_str());
        else if (positiveDevice == Keyboard)
            appendFormat(out, "ControlMap.addKeyAndButtonToAxisMapping %.*s IDFKeyboard %s %.*s %s", n, a,
                         positiveInput.c_str(), int(negativeDevice.size()), negativeDevice.data(),
                         negativeInput.c_str());
        else
            appendFormat(out, "ControlMap.addButtonAndKeyToAxisMapping %.*s %.*s %s %.*s %s", n, a,
                         int(positiveDevice.size()), positiveDevice.data(), positiveInput.c_str(),
                         int(negativeDevice.size()), negativeDevice.data(), negativeInput.c_str());
    }
    if (out.size() == start) return;
    // The final 1 marks the alternate slot for parseControlLine. The row writer relies on this
    // ending being exactly three characters long.
    out += alternateSlot ? " 1\n" : "\n";
}

void KVMenu::writeControlRows(std::string& out, io::ControlsPageTable table, i32 firstRow) const
{
    // Wheel bindings met so far, and per slot (0 primary, 1 alternate) the actions on each direction.
    i32 wheelCount = 0;
    std::string_view upAction[2], downAction[2];
    const std::string* names[2] = {primaryKeyNames.data(), alternateKeyNames.data()};
    // An empty string for binding to refer to; it returns a reference, so it cannot return a
    // temporary.
    const std::string none;
    // A negative first row starts at the top, and one past the end writes nothing.
    for (std::size_t r = firstRow < 0 ? 0 : std::size_t(firstRow); r < table.size(); ++r)
    {
        const io::ControlsPageAction& row = table[r];
        const i32 id = i32(row.id);
        // An axis row stands for two controls, its own id and the next one. Other rows use -1,
        // which binding answers with the empty name.
        const i32 negativeId = row.isAxis() ? id + 1 : -1;
        auto binding = [&](i32 control, int slot) -> const std::string&
        { return control < 0 || control >= ControlCount ? none : names[slot][control]; };

        // Set in the row where the second wheel binding turns up. With wheel up on one action and
        // wheel down on a later one, the first row only notes its action and the later row writes
        // the line for both.
        int pairedSlot = -1;
        for (int slot = 0; slot < 2; ++slot)
            for (i32 control : {id, negativeId})
            {
                const std::string& input = binding(control, slot);
                // The count is raised to 3 after a pair, so at most one pair is written per call.
                if (!isWheel(input) || wheelCount > 2) continue;
                (input == WheelUp ? upAction : downAction)[slot] = row.actionName;
                if (++wheelCount == 2) pairedSlot = slot;
            }

        // A control map takes an alternate binding only beside a primary one: a row bound in
        // its alternate slot alone writes that binding as its primary line.
        bool primaryWritten = false;
        auto ordinary = [&](int slot)
        {
            // An alternate binding without a display text counts as unbound.
            if (slot == 1 && alternateKeyTexts[id].empty()) return;
            const std::size_t before = out.size();
            writeControlLine(out, id, row.actionName, row.controlMode, binding(id, slot),
                             binding(negativeId, slot), slot == 1);
            // Cuts the alternate mark off again: a line ending in " 1\n" then ends in "\n" and
            // loads as the primary binding.
            if (slot == 1 && !primaryWritten && out.size() > before) out.replace(out.size() - 3, 3, "\n");
        };
        // A wheel binding writes no ordinary line; the slot of a row's other bindings still
        // writes its line, so that a wheel waiting for its partner loses no binding.
        if (pairedSlot >= 0) wheelCount = 3;
        for (int slot = 0; slot < 2; ++slot)
        {
            const std::size_t before = out.size();
            if (slot != pairedSlot)
            {
                ordinary(slot);
                primaryWritten = primaryWritten || out.size() != before;
                continue;
            }
            // The slot needs an action on both directions. Two bindings on the same direction, or
            // one in each slot, give no wheel line.
            if (upAction[slot].empty() || downAction[slot].empty()) continue;
            const char* end = slot == 1 ? " 1\n" : "\n";
            // Here both directions belong to one axis. The last number is 0 when wheel up is the
            // positive direction and 1 when it is the negative one, just as the parser reads it.
            if (row.isAxis())
                appendFormat(out, "ControlMap.addAxisToAxisMapping %.*s IDFMouse IDAxis_2 %d%s",
                             int(row.actionName.size()), row.actionName.data(),
                             binding(negativeId, slot) == WheelUp ? 1 : 0, end);
            else
                appendFormat(out, "ControlMap.addAxisToTriggerMapping %.*s %.*s IDFMouse IDAxis_2%s",
                             int(upAction[slot].size()), upAction[slot].data(), int(downAction[slot].size()),
                             downAction[slot].data(), end);
            primaryWritten = primaryWritten || out.size() != before;
        }
    }
}

// ---- reading

bool KVMenu::parseControlLine(std::string_view line, io::ControlsPageTable table, bool gameInputs)
{
    std::vector<std::string_view> t;
    if (!tokenise(line, t))
    {
        KV_LOG_AT(vesk::tyr3::LogWarning) << "control script line with an overlong word dropped";
        return false;
    }
    if (t.size() < 4 || !startsWith(t[0], "ControlMap.")) return false;
    // Skips the 11 characters of "ControlMap.".
    const std::string_view method = t[0].substr(11);
    const std::string_view actionPrefix = gameInputs ? "c_GI" : "c_PI";
    // Game inputs and player inputs have different action prefixes, so a line of the other kind is
    // passed over before anything is stored.
    if (!startsWith(t[1], actionPrefix)) return false;

    // Fields of each form; one more token "1" selects the alternate slot.
    const bool twoDevices =
        method == "addKeyAndButtonToAxisMapping" || method == "addButtonAndKeyToAxisMapping";
    const std::size_t fields = twoDevices ? 6 : 5;
    // The exact token count matters: addAxisToAxisMapping with 5 tokens may itself end in 1 as its
    // axis number, and only a sixth token means the alternate slot.
    const bool alternateSlot = t.size() == fields + 1 && t.back() == "1";

    auto store = [&](i32 control, const std::string& input)
    {
        if (control < 0 || control >= ControlCount) return;
        // Loading moves the current selection too: after a stored line, activeKey and alternate
        // point at the last control it bound.
        activeKey = control;
        alternate = alternateSlot;
        (alternateSlot ? alternateKeyNames : primaryKeyNames)[control] = input;
        const std::u16string shown = getInputDisplayText(input);
        (alternateSlot ? alternateKeyTexts : primaryKeyTexts)[control] = shown;
        pushText((alternateSlot ? alternateKeyData : primaryKeyData)[control], shown);
    };
    auto mark = [&](i32 control, bool on)
    {
        if (control >= 0 && control < ControlCount)
            (alternateSlot ? alternateKeyFlags : primaryKeyFlags)[control] = on;
    };

    if (method == "addAxisToTriggerMapping")
    {
        if (gameInputs || t.size() < 5 || !startsWith(t[2], "c_PI") || t[3] != Mouse || t[4] != "IDAxis_2")
            return false;
        // Each action is looked for by itself, so a page that holds only one of the two takes just
        // its half of the wheel.
        for (const io::ControlsPageAction& row : table)
        {
            if (row.actionName == t[1]) store(i32(row.id), text(WheelUp));
            if (row.actionName == t[2]) store(i32(row.id), text(WheelDown));
        }
        return false;
    }

    // Null when this page table does not have the action. Each form below tests for that before
    // storing, so the same script can be read once per page.
    const io::ControlsPageAction* row = io::findControlsPageRow(table, t[1]);
    const std::string_view device = t[2];
    const bool trigger = method == "addKeyToTriggerMapping" || method == "addButtonToTriggerMapping";
    if (gameInputs && !trigger) return false;
    if (trigger)
    {
        // The method and the device word must agree; game inputs may also name the keyboard in the
        // button form.
        const bool key = method == "addKeyToTriggerMapping";
        if (key ? device != Keyboard
                : (device != Mouse && device != Controller && !(gameInputs && device == Keyboard)))
            return false;
        if (!row) return false;
        // Puts the device back in front of the input: IDFMouse and IDButton_0 become
        // Mouse_IDButton_0, the form the writer takes apart.
        store(i32(row->id), text(prefixOf(device)) + text(t[3]));
        return true;
    }
    if (t.size() < 5) return false;
    const i32 id = row ? i32(row->id) : -1;
    if (method == "addKeysToAxisMapping")
    {
        if (device != Keyboard || !row) return false;
        store(id, text(t[3]));
        store(id + 1, text(t[4]));
        return true;
    }
    if (method == "addAxisToAxisMapping")
    {
        i32 number = 0;
        if ((device != Mouse && device != Controller) || !readNumber(t[4], number) || !row) return false;
        // The mouse's third axis is the wheel and is kept as two separate inputs. A 0 puts wheel
        // up on the positive control and wheel down on the next one, a 1 the other way round.
        if (device == Mouse && t[3] == "IDAxis_2")
        {
            store(id, text(number == 0 ? WheelUp : WheelDown));
            store(id + 1, text(number == 0 ? WheelDown : WheelUp));
            return true;
        }
        // Both directions get the same name, which is how setControlBinding later knows to clear
        // the second when the first is replaced.
        const std::string axis = text(prefixOf(device)) + text(t[3]);
        store(id, axis);
        store(id + 1, axis);
        if (device == Mouse)
            mark(id, false);
        else
        {
            const bool flipped = vesk::tyr3::compareNoCase(t[3], "IDAxis_1") == 0 ||
                                 vesk::tyr3::compareNoCase(t[3], "IDAxis_2") == 0;
            mark(id, flipped ? number != 0 : number == 0);
            mark(id + 1, flipped ? number == 0 : number != 0);
        }
        return true;
    }
    if (method == "addButtonsToAxisMapping")
    {
        if ((device != Mouse && device != Controller) || !row) return false;
        store(id, text(prefixOf(device)) + text(t[3]));
        store(id + 1, text(prefixOf(device)) + text(t[4]));
        return true;
    }
    // The two forms below name a device for each direction and read up to the sixth token.
    if (t.size() < 6) return false;
    if (method == "addKeyAndButtonToAxisMapping")
    {
        if (device != Keyboard || !row) return false;
        store(id, text(t[3]));
        store(id + 1, text(t[4] == Mouse ? MousePrefix : JoystickPrefix) + text(t[5]));
        return true;
    }
    if (method == "addButtonAndKeyToAxisMapping")
    {
        if (t[4] != Keyboard || !row) return false;
        store(id, text(device == Mouse ? MousePrefix : JoystickPrefix) + text(t[3]));
        store(id + 1, text(t[5]));
        return true;
    }
    return false;
}
} // namespace kv::ui
