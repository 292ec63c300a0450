#include "gui/core/ButtonEvents.h"

#include "gui/core/Stream.h"

namespace vesk::quil
{
// ExtendedButtonEvent's parent is TypeEvent: it repeats ButtonEvent's properties itself.
QUIL_IMPLEMENT_CLASS(TypeEvent, "vesk::quil::TypeEvent", Event, quilCreate<TypeEvent>)
QUIL_IMPLEMENT_CLASS(ButtonEvent, "vesk::quil::ButtonEvent", TypeEvent, quilCreate<ButtonEvent>)
QUIL_IMPLEMENT_CLASS(ExtendedButtonEvent, "vesk::quil::ExtendedButtonEvent", TypeEvent,
                     quilCreate<ExtendedButtonEvent>)
QUIL_IMPLEMENT_CLASS(AnyKeyEvent, "vesk::quil::AnyKeyEvent", Event, quilCreate<AnyKeyEvent>)

int eventKindValueAt(int index)
{
    // Every kind but "No event", which is also the list's end.
    return index >= 0 && index < InputUpdate ? index + 1 : 0;
}

int buttonEventKindValueAt(int index)
{
    return index >= 0 && index < 3 ? InputButtonPress + index : 0;
}

int buttonValueAt(int index)
{
    return index >= 0 && index < ButtonScrollDown ? index + 1 : 0;
}

int anyKeyValueAt(int index)
{
    return index >= 0 && index < 3 ? index + 1 : 0;
}

const char* anyKeyName(int value)
{
    static const char* const names[] = {"pressed", "released", "released outside"};
    return value >= 1 && value <= 3 ? names[value - 1] : nullptr;
}

bool TypeEvent::describe(System* owner, Stream* s)
{
    if (!Event::describe(owner, s)) return false;
    return s->enumProperty(&eventType, &eventKindValueAt, &inputKindName, "Event type");
}

bool TypeEvent::matches(System* owner, const InputRecord* record)
{
    return Event::matches(owner, record) && record->kind == eventType;
}

bool ButtonEvent::describeButton(System* owner, Stream* s)
{
    if (!Event::describe(owner, s)) return false;
    return s->enumProperty(&eventType, &buttonEventKindValueAt, &inputKindName, "Event type") &&
           s->enumProperty(&buttonType, &buttonValueAt, &buttonName, "Button type");
}

bool ButtonEvent::describe(System* owner, Stream* s)
{
    return describeButton(owner, s);
}

bool ButtonEvent::matches(System* owner, const InputRecord* record)
{
    return TypeEvent::matches(owner, record) && record->a == float(buttonType);
}

bool ExtendedButtonEvent::describe(System* owner, Stream* s)
{
    return describeButton(owner, s) && s->intProperty(&repeatCount, "Repeat count");
}

bool ExtendedButtonEvent::matches(System* owner, const InputRecord* record)
{
    return ButtonEvent::matches(owner, record) && record->b == float(repeatCount);
}

bool AnyKeyEvent::describe(System* owner, Stream* s)
{
    if (!Event::describe(owner, s)) return false;
    return s->enumProperty(&eventType, &anyKeyValueAt, &anyKeyName, "Event type");
}

bool AnyKeyEvent::matches(System* owner, const InputRecord* record)
{
    if (!Event::matches(owner, record)) return false;
    switch (eventType)
    {
    case 1:
        return record->kind == InputButtonPress || record->kind == InputUnicodePress;
    case 2:
        return record->kind == InputButtonRelease || record->kind == InputUnicodeRelease;
    case 3:
        return record->kind == InputButtonReleaseOutside || record->kind == InputUnicodeReleaseOutside;
    default:
        return false;
    }
}
} // namespace vesk::quil
