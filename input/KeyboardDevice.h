// The system keyboard over the platform input layer: 256 key states by scan code for the
// last poll and the poll before, with the buffered presses folded in so that a key that
// went down and up between two polls reads as down for one poll.
//
//   keyToAscii(IDKey_A, text) gives the characters that key types now (for text fields).
#pragma once

#include "input/InputDevice.h"
#include "input/InputDeviceBase.h"

namespace vesk::tyr3::io
{
class KeyboardDevice final : public RefCounted<IKeyboardDevice>
{
public:
    static constexpr u32 BufferedEvents = 10;

    IBase* queryInterface(u32 id) override;
    i32 getType() override { return InputDeviceKeyboard; }
    bool setNonExclusive(bool nonExclusive) override { return base.setNonExclusive(nonExclusive, true); }
    bool isNonExclusive() override { return base.isNonExclusive(); }
    bool acquire() override { return base.acquire(); }
    bool unacquire() override { return base.unacquire(); }
    void update(f32 dt) override;
    bool isAcquired() override { return base.isAcquired(); }

    bool isKeyDown(u32 key) override { return (keys[key & 0xFF] & 0x80) != 0; }
    bool wasKeyPressed(u32 key) override;
    bool wasKeyReleased(u32 key) override;
    bool init() override;

private:
    ~KeyboardDevice() override;

    InputDeviceBase base;
    u8 keys[256] = {};
    u8 previousKeys[256] = {};
};

// The characters the key types with the modifiers now held; answers how many were written
// to out (0 or 1).
i32 keyToAscii(u32 key, char16_t* out);
} // namespace vesk::tyr3::io
