// Value data: the leaves of the Data interface that hold a number or a text of their own
// (IntData, StringData, WstringData), that read and write one owned by the program (the Ref
// kinds, bound by the menu set-up to fields of the menu host), and two that read live System
// state: the pointer's player numbering (PlayerInputIndexData) and the lock count
// (FocusLockedData).
//
//   IntRefData* volume = new IntRefData(&settings.volume, "MasterVolume");
//   owner->registerObject(volume, nullptr);
//
// Numbers become text exactly: integers as "%i", floats with truncated (never rounded)
// decimals (quilFormatFixed).
#pragma once

#include "gui/core/Data.h"

namespace vesk::quil
{
// Room for every text quilFormatFixed writes: sign, ten digits, point, nine decimals, NUL.
constexpr int QuilFixedTextSize = 32;

// The value as text with the given number of decimals (at most 9): an optional '-', the
// integer part truncated toward zero (clamped to 32 bits), '.', and decimals made by
// multiplying the exact remaining fraction by ten and truncating. "inf", "-inf" and "nan"
// for the values that have no digits. Returns the text's length.
int quilFormatFixed(char* buffer, int size, float value, int decimals);
// "%i".
int quilFormatInt(char* buffer, int size, int value);
// The value rounded half away from zero, clamped to 32 bits; 0 for NaN.
int quilRoundToInt(float value);
// The value truncated toward zero, clamped to 32 bits; 0 for NaN.
int quilTruncateToInt(float value);
// C atof of the text; 0.0 for null.
float quilTextToFloat(const char* text);
// Character i of a NUL-terminated text, or 0 at or past its end (and for a null text).
char16_t quilTextChar(const char* text, int i);
char16_t quilTextChar(const char16_t* text, int i);

// The decimal text of an integer, made again only when the value changes.
class IntTextCache
{
public:
    IntTextCache() = default;
    ~IntTextCache();
    IntTextCache(const IntTextCache&) = delete;
    IntTextCache& operator=(const IntTextCache&) = delete;

    char16_t charAt(int value, int i);

private:
    char* buffer = nullptr; // 12 bytes once needed
    int lastFormatted = 0;
};

// The fixed text of a float with nine decimals, made again only when the value changes (a
// NaN never equals the last value).
class FloatTextCache
{
public:
    FloatTextCache() = default;
    ~FloatTextCache();
    FloatTextCache(const FloatTextCache&) = delete;
    FloatTextCache& operator=(const FloatTextCache&) = delete;

    char16_t charAt(float value, int i);

private:
    char* buffer = nullptr; // QuilFixedTextSize bytes once needed
    float lastFormatted = 0.0f;
};

class IntData : public Data
{
    QUIL_CLASS(IntData)

    explicit IntData(const char* name = nullptr) : Data(name) {}

    bool describe(System* owner, Stream* s) override;
    // Rounds half away from zero.
    bool setFloat(System* owner, float value) override;
    // The text through atof and setFloat ("2.6" stores 3).
    bool setString(System* owner, const char* text) override;
    float getFloat(System* owner) override;
    char16_t getChar(System* owner, int charIndex) override;

    int value = 0;

private:
    IntTextCache text;
};

// An integer owned elsewhere; saved and found as a plain Data.
class IntRefData : public Data
{
public:
    // A null target makes the object use its own value.
    IntRefData(int* target, const char* name);

    bool setFloat(System* owner, float value) override;
    bool setString(System* owner, const char* text) override;
    float getFloat(System* owner) override;
    char16_t getChar(System* owner, int charIndex) override;

    int* getTarget() const { return target; }

private:
    int* target;
    int ownValue = 0;
    IntTextCache text;
};

class StringData : public Data
{
    QUIL_CLASS(StringData)

    StringData() = default;
    // Copies the text (null stays null).
    StringData(const char* text, const char* name);
    ~StringData() override;

    bool describe(System* owner, Stream* s) override;
    // The value with seven truncated decimals.
    bool setFloat(System* owner, float value) override;
    bool setString(System* owner, const char* text) override;
    float getFloat(System* owner) override;
    char16_t getChar(System* owner, int charIndex) override;

    const char* getText() const { return text; }

private:
    char* text = nullptr;
};

// A text owned elsewhere: the target slot holds a heap string of the framework allocator,
// which this object frees and replaces.
class StringRefData : public Data
{
    QUIL_CLASS(StringRefData)

    StringRefData() = default;
    // A null target makes the object use its own slot.
    StringRefData(char** target, const char* name);
    ~StringRefData() override;

    bool setFloat(System* owner, float value) override;
    bool setString(System* owner, const char* text) override;
    float getFloat(System* owner) override;
    char16_t getChar(System* owner, int charIndex) override;

private:
    char* ownText = nullptr;
    char** target = &ownText;
};

class WstringData : public Data
{
    QUIL_CLASS(WstringData)

    WstringData() = default;
    // Copies the text; a null or empty text is kept as null.
    WstringData(const char16_t* text, const char* name);
    ~WstringData() override;

    bool describe(System* owner, Stream* s) override;
    bool setFloat(System* owner, float value) override;
    // Each byte becomes one 16-bit unit.
    bool setString(System* owner, const char* text) override;
    bool setWideString(System* owner, const char16_t* text) override;
    // atof of the text narrowed to its low bytes (at most 63 units).
    float getFloat(System* owner) override;
    char16_t getChar(System* owner, int charIndex) override;

    const char16_t* getText() const { return text; }

private:
    char16_t* text = nullptr;
};

// Element i: which input device (from 0) acts as player i + 1 under the System's
// DynamicIndexPointer; 0.0 when none does or the pointer numbers no players.
class PlayerInputIndexData : public Data
{
    QUIL_CLASS(PlayerInputIndexData)

    float getFloatAt(System* owner, int index) override;
    int getCount(System* owner) override;
    char16_t getCharAt(System* owner, int index, int charIndex) override;
};

// The System's lock count; as text "true" while it is not 0, else "false".
class FocusLockedData : public Data
{
    QUIL_CLASS(FocusLockedData)

    float getFloat(System* owner) override;
    char16_t getChar(System* owner, int charIndex) override;
};

// Character i of "true" for a set flag, of "false" for a clear one; 0 at any other index.
char16_t boolDataChar(bool flag, int i);
} // namespace vesk::quil
