// Number data: the pointer position as data (PointerXData, PointerYData), arithmetic over two
// other data (AddData, SubData, MulData, DivData), and values of their own or owned by the
// program (BoolData, BoolRefData, FloatData, FloatRefData). Numbers read as text with nine
// truncated decimals, formatted again only when the value changes.
#pragma once

#include "gui/classes/ValueData.h"

namespace vesk::quil
{
// The pointer's x position; set directly, without the pointer's clamping or input records.
class PointerXData : public Data
{
    QUIL_CLASS(PointerXData)

    bool setFloat(System* owner, float value) override;
    bool setString(System* owner, const char* text) override;
    float getFloat(System* owner) override;
    char16_t getChar(System* owner, int charIndex) override;

private:
    FloatTextCache text;
};

class PointerYData : public Data
{
    QUIL_CLASS(PointerYData)

    bool setFloat(System* owner, float value) override;
    bool setString(System* owner, const char* text) override;
    float getFloat(System* owner) override;
    char16_t getChar(System* owner, int charIndex) override;

private:
    FloatTextCache text;
};

// "Data 1" and "Data 2", the operands of every two-operand data.
bool describeOperands(System* owner, Stream* s, Data** data1, Data** data2);
// Both operands' values; false (neither asked) when either is missing.
bool readOperands(System* owner, Data* data1, Data* data2, float* a, float* b);

// The base of the operators: answers 0.0; the operands are read afresh on every call.
class OperatorData : public Data
{
    QUIL_CLASS(OperatorData)

    bool describe(System* owner, Stream* s) override;
    char16_t getChar(System* owner, int charIndex) override;

    Data* data1 = nullptr;
    Data* data2 = nullptr;

protected:
    // Both operands' values; false when either is missing.
    bool operands(System* owner, float* a, float* b) const;

private:
    FloatTextCache text;
};

class AddData : public OperatorData
{
    QUIL_CLASS(AddData)

    float getFloat(System* owner) override;
};

class SubData : public OperatorData
{
    QUIL_CLASS(SubData)

    float getFloat(System* owner) override;
};

class MulData : public OperatorData
{
    QUIL_CLASS(MulData)

    float getFloat(System* owner) override;
};

// Float division without a test of the divisor.
class DivData : public OperatorData
{
    QUIL_CLASS(DivData)

    float getFloat(System* owner) override;
};

// Set by exactly 1.0, "1" or "true" in any case; reads as "true" or "false".
class BoolData : public Data
{
    QUIL_CLASS(BoolData)

    bool describe(System* owner, Stream* s) override;
    bool setFloat(System* owner, float value) override;
    bool setString(System* owner, const char* text) override;
    float getFloat(System* owner) override;
    char16_t getChar(System* owner, int charIndex) override;

    bool value = false;
};

// A flag owned elsewhere; saved and found as a plain Data.
class BoolRefData : public Data
{
public:
    // A null target makes the object use its own flag.
    BoolRefData(bool* target, const char* name);

    bool setFloat(System* owner, float value) override;
    bool setString(System* owner, const char* text) override;
    float getFloat(System* owner) override;
    char16_t getChar(System* owner, int charIndex) override;

private:
    bool* target;
    bool ownValue = false;
};

class FloatData : public Data
{
    QUIL_CLASS(FloatData)

    FloatData() = default;
    FloatData(float value, const char* name) : Data(name), value(value) {}

    bool describe(System* owner, Stream* s) override;
    bool setFloat(System* owner, float value) override;
    bool setString(System* owner, const char* text) override;
    float getFloat(System* owner) override;
    char16_t getChar(System* owner, int charIndex) override;

    float value = 0.0f;

private:
    FloatTextCache text;
};

// A float owned elsewhere.
class FloatRefData : public Data
{
    QUIL_CLASS(FloatRefData)

    FloatRefData() = default;
    // A null target makes the object use its own value.
    FloatRefData(float* target, const char* name);

    bool setFloat(System* owner, float value) override;
    bool setString(System* owner, const char* text) override;
    float getFloat(System* owner) override;
    char16_t getChar(System* owner, int charIndex) override;

private:
    float ownValue = 0.0f;
    float* target = &ownValue;
    FloatTextCache text;
};
} // namespace vesk::quil
