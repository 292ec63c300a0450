// Stand-ins for the editor tools' tests: input devices whose keys, axes and buttons a test
// sets, edit modes that record what the tool tells them, and a font that records what is
// drawn.
#pragma once

#include "KVMainNewRend/services/FxService.h"
#include "foundation/IBase.h"
#include "input/InputDevice.h"
#include "input/InputVocabulary.h"
#include "io/InputDeviceManager.h"
#include "tools/objecteditor/EditMode.h"

#include <string>
#include <vector>

namespace tooltest
{
using namespace vesk::tyr3;

// The device part of the fake devices: always there and acquired.
template <class Device> class FakeDevice : public RefCounted<Device>
{
public:
    // Answers for the base, the general device interface and the concrete one the template was
    // given, so a caller can get from any of them to the others. No reference is added here.
    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == io::IInputDevice::IID || iid == Device::IID ? this : nullptr;
    }
    bool setNonExclusive(bool) override { return true; }
    bool isNonExclusive() override { return true; }
    bool acquire() override { return true; }
    bool unacquire() override { return true; }
    void update(f32) override {}
    bool isAcquired() override { return true; }
};

// Keys held down by scan code.
class FakeKeyboard final : public FakeDevice<io::IKeyboardDevice>
{
public:
    i32 getType() override { return io::InputDeviceKeyboard; }
    // The mask keeps the index inside the 256 entries: a code of 0x11E reads entry 0x1E.
    bool isKeyDown(u32 key) override { return down[key & 0xFF]; }
    // Edges are never reported, so a key press shows only as isKeyDown changing between two
    // samples.
    bool wasKeyPressed(u32) override { return false; }
    bool wasKeyReleased(u32) override { return false; }
    bool init() override { return true; }

    bool down[256] = {};
};

// Two axes and the buttons held. The device's own press and release edges stay off: the
// devices are sampled at their own rate, and a second sample before the frame clears them.
class FakeMouse final : public FakeDevice<io::IAxisDevice>
{
public:
    i32 getType() override { return io::InputDeviceMouse; }
    u32 getAxisCount() override { return 2; }
    // Reading does not use up the value: an axis gives the same number on every sample until the
    // test changes it. Axes past the second read as zero.
    f32 getAxis(u32 axis, bool) override { return axis < 2 ? axes[axis] : 0.0f; }
    void setInvertAxis(u32, bool) override {}
    bool getInvertAxis(u32) override { return false; }
    void setAxisScale(u32, f32) override {}
    f32 getAxisScale(u32) override { return 1.0f; }
    void setAxisOffset(u32, f32) override {}
    f32 getAxisOffset(u32) override { return 0.0f; }
    u32 getButtonCount() override { return 3; }
    // One shared bit is enough. With held at 5, a mask of 4 or 6 answers true and a mask of 2
    // answers false.
    bool isButtonDown(u32 mask) override { return (held & mask) != 0; }
    bool wasButtonPressed(u32) override { return false; }
    bool wasButtonReleased(u32) override { return false; }

    f32 axes[2] = {};
    u32 held = 0;
};

class FakeDevices final : public RefCounted<io::InputDeviceManager>
{
public:
    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == io::InputDeviceManager::IID ? this : nullptr;
    }
    bool init(u32&) override { return true; }
    // The flag is compared whole, so a combination of flags gives null. The pointer is borrowed:
    // the manager's own references keep the devices alive.
    io::IInputDevice* getDevice(u32 flag) override
    {
        if (flag == io::IDFKeyboard) return keyboard.get();
        if (flag == io::IDFMouse && withMouse) return mouse.get();
        return nullptr;
    }
    u32 getAvailableDevices() override { return io::IDFKeyboard | io::IDFMouse; }
    bool acquire(u32) override { return true; }
    bool unacquire(u32) override { return true; }
    void update(f32) override {}
    u32 getActiveFlags() override { return 0; }

    // Public so that a test can set keys, axes and buttons directly on the devices the tool reads.
    RefPtr<FakeKeyboard> keyboard{new FakeKeyboard};
    RefPtr<FakeMouse> mouse{new FakeMouse};
    // When false, getDevice gives null for the mouse, which lets a test run the tool without one.
    bool withMouse = true;
};

// What the recording modes were told, in order ("Move:activate", "Select:key 32", ...).
struct ModeCall
{
    std::string text;
    // Filled only by a mouse move; every other call leaves the position at zero.
    f32 x = 0.0f, y = 0.0f;
    u32 modifiers = 0;
};

class RecordingMode final : public tool::EditMode
{
public:
    // The list is held by reference, so several modes can share one and the order of calls between
    // them is kept. The list and the name have to outlive the mode, since neither is copied.
    RecordingMode(std::vector<ModeCall>& calls, const char* name, u32 key)
        : calls(calls), name(name), key(key)
    {
    }
    // Setup, shutdown and drawing are not recorded, so a test's expected list holds only
    // activation, input and sensitivity.
    void init() override {}
    void shutdown() override {}
    void activate() override { note("activate"); }
    void draw(tool::ObjectSelection*, kv::IFont*, rend::IRenderView*) override {}
    void onMouseMove(f32 x, f32 y, u32 modifiers, tool::ObjectSelection*, rend::IRenderView*) override
    {
        calls.push_back({std::string(name) + ":move", x, y, modifiers});
    }
    void onLeftButton(bool down, u32 modifiers, tool::RandomizeSettings*, tool::ObjectSelection*,
                      rend::IRenderView*) override
    {
        calls.push_back({std::string(name) + (down ? ":left down" : ":left up"), 0, 0, modifiers});
    }
    void onRightButton(bool down, u32 modifiers, tool::RandomizeSettings*, tool::ObjectSelection*,
                       rend::IRenderView*) override
    {
        calls.push_back({std::string(name) + (down ? ":right down" : ":right up"), 0, 0, modifiers});
    }
    void onKey(u32 character, tool::ObjectSelection*, rend::IRenderView*) override
    {
        // The character is written as its decimal code, so a space gives "key 32".
        note("key " + std::to_string(character));
    }
    // The cast drops the fraction, so 2.75 is noted as "sensitivity 2" and expected texts need no
    // decimals.
    void setSensitivity(f32 value) override { note("sensitivity " + std::to_string(i32(value))); }
    const char* getName() override { return name; }
    u32 getKey() override { return key; }

private:
    // Only the text is given, so position and modifiers keep their zero defaults.
    void note(const std::string& what) { calls.push_back({std::string(name) + ":" + what}); }
    std::vector<ModeCall>& calls;
    const char* name;
    u32 key;
};

// Every text drawn, with its place and colour.
class RecordingFont final : public kv::IFont
{
public:
    struct Text
    {
        i32 x, y;
        std::string text;
        u32 colour;
    };
    bool load(const std::string&) override { return true; }
    i32 getLineHeight() override { return 10; }
    u32 getColor() override { return colour; }
    void setColor(u32 argb) override { colour = argb; }
    // The colour is stored with each text, so a later setColor does not change what was already
    // recorded.
    void drawText(i32 x, i32 y, const std::string& text) override { texts.push_back({x, y, text, colour}); }
    // Gives the first text that matches exactly, or null if it was never drawn. The pointer goes
    // into the vector, so it must not be kept across another drawText, which may move the entries.
    const Text* find(const std::string& text) const
    {
        for (const Text& t : texts)
            if (t.text == text) return &t;
        return nullptr;
    }
    std::vector<Text> texts;
    // Opaque white until the first setColor, so a text drawn before any colour was chosen is
    // recorded as 0xFFFFFFFF.
    u32 colour = 0xFFFFFFFF;
};
} // namespace tooltest
