// Data: the typed value interface through which nodes and actions read and write every
// value they show or change. A value is a float, a text defined one character at a time
// through getChar (ending at the first 0), and, for list-like data, a count of elements.
// The base answers an empty text, 0.0 and one element (itself) and ignores writes.
#pragma once

#include "gui/core/Object.h"

namespace vesk::quil
{
class Data : public Object
{
    QUIL_CLASS(Data)

    explicit Data(const char* name = nullptr);

    const char* getName() const override { return name.get(); }
    bool setName(const char* newName) override { return name.set(newName); }

    // Indexed writes address one element; a scalar data ignores the index.
    virtual bool setFloatAt(System* owner, int index, float value);
    virtual bool setWideStringAt(System* owner, int index, const char16_t* text);
    virtual bool setStringAt(System* owner, int index, const char* text);
    virtual bool setFloat(System* owner, float value);
    // The base narrows the text (low byte, at most 511 characters) into setString.
    virtual bool setWideString(System* owner, const char16_t* text);
    virtual bool setString(System* owner, const char* text);
    virtual float getFloatAt(System* owner, int index);
    virtual float getFloat(System* owner);
    virtual char16_t getCharAt(System* owner, int index, int charIndex);
    // The text's character at the position; 0 at its end.
    virtual char16_t getChar(System* owner, int charIndex);
    virtual int getCount(System* owner);
    // This data for index 0, null for any other.
    virtual Data* getElement(int index);

    // Copy the text into the buffer (narrowed to bytes, or 16-bit), always terminated;
    // answer its length, or size when it did not fit.
    int getString(System* owner, char* buffer, int size);
    int getWideString(System* owner, char16_t* buffer, int size);
    int getStringLength(System* owner);

private:
    QuilName name;
};
} // namespace vesk::quil
