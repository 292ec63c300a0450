// The framework's event filters: a record of one kind, a named button (optionally at one
// repeat number of a held button), or any key or character. Each first checks the input
// index (0: every input); button and repeat numbers compare as floats, exactly.
#pragma once

#include "gui/core/Input.h"

namespace vesk::quil
{
// Matches records of one kind ("Event type", any kind of the event-kind table).
class TypeEvent : public Event
{
    QUIL_CLASS(TypeEvent)

    bool describe(System* owner, Stream* s) override;
    bool matches(System* owner, const InputRecord* record) override;

    int eventType = InputButtonPress;
};

// Matches a press or release of one button.
class ButtonEvent : public TypeEvent
{
    QUIL_CLASS(ButtonEvent)

    bool describe(System* owner, Stream* s) override;
    bool matches(System* owner, const InputRecord* record) override;

    int buttonType = ButtonSelect;

protected:
    // Event's property, then the narrower "Event type" and "Button type".
    bool describeButton(System* owner, Stream* s);
};

// As ButtonEvent, at one repeat number: 1 is the press, 2 the first automatic repeat.
class ExtendedButtonEvent : public ButtonEvent
{
    QUIL_CLASS(ExtendedButtonEvent)

    bool describe(System* owner, Stream* s) override;
    bool matches(System* owner, const InputRecord* record) override;

    int repeatCount = 0;
};

// Any key or character: 1 pressed, 2 released, 3 released outside.
class AnyKeyEvent : public Event
{
    QUIL_CLASS(AnyKeyEvent)

    bool describe(System* owner, Stream* s) override;
    bool matches(System* owner, const InputRecord* record) override;

    int eventType = 1;
};

// The value lists and names of the enumerated properties above (0 ends a list).
int eventKindValueAt(int index);
int buttonEventKindValueAt(int index);
int buttonValueAt(int index);
int anyKeyValueAt(int index);
const char* anyKeyName(int value);
} // namespace vesk::quil
