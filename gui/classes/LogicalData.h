// Logical and list data: values computed from other data when they are asked. The
// LogicalData family compares or combines two operands' floats into 1.0 (true) or 0.0
// (false), read as the text "true" or "false"; the list data gather several data into one
// indexed value (DataListData), pick an element by an index held in another data
// (IndexDataData), count elements (IndexCountData) or join texts (ConcatenateListData).
// A missing operand gives the neutral answer without asking the other.
#pragma once

#include "gui/classes/LinkedObjectList.h"
#include "gui/core/Data.h"

namespace vesk::quil
{
// The base: "Data 1" and "Data 2"; answers 0.0 and "false".
class LogicalData : public Data
{
    QUIL_CLASS(LogicalData)

    bool describe(System* owner, Stream* s) override;
    // "true" when getFloat is not 0.0 (NaN included), else "false".
    char16_t getChar(System* owner, int charIndex) override;

    Data* data1 = nullptr;
    Data* data2 = nullptr;

protected:
    // Both operands' values; false (nothing asked) when either is missing.
    bool operands(System* owner, float* a, float* b) const;
};

class EqualData : public LogicalData
{
    QUIL_CLASS(EqualData)
    float getFloat(System* owner) override;
};

class NotEqualData : public LogicalData
{
    QUIL_CLASS(NotEqualData)
    float getFloat(System* owner) override;
};

class LessEqualData : public LogicalData
{
    QUIL_CLASS(LessEqualData)
    float getFloat(System* owner) override;
};

class LessData : public LogicalData
{
    QUIL_CLASS(LessData)
    float getFloat(System* owner) override;
};

// Data 2 is asked only when Data 1 gives 0.
class OrData : public LogicalData
{
    QUIL_CLASS(OrData)
    float getFloat(System* owner) override;
};

// Data 2 is asked only when Data 1 is not 0.
class AndData : public LogicalData
{
    QUIL_CLASS(AndData)
    float getFloat(System* owner) override;
};

class ExclusiveOrData : public LogicalData
{
    QUIL_CLASS(ExclusiveOrData)
    float getFloat(System* owner) override;
};

// One operand, "Data": 1.0 when it gives 0.0.
class NotData : public LogicalData
{
    QUIL_CLASS(NotData)

    bool describe(System* owner, Stream* s) override;
    float getFloat(System* owner) override;
};

// Plain operations go to the first element, indexed ones to the element at the index.
class DataListData : public Data
{
    QUIL_CLASS(DataListData)

    bool describe(System* owner, Stream* s) override;
    bool setFloatAt(System* owner, int index, float value) override;
    bool setWideStringAt(System* owner, int index, const char16_t* text) override;
    bool setStringAt(System* owner, int index, const char* text) override;
    bool setFloat(System* owner, float value) override;
    bool setWideString(System* owner, const char16_t* text) override;
    bool setString(System* owner, const char* text) override;
    float getFloatAt(System* owner, int index) override;
    float getFloat(System* owner) override;
    char16_t getCharAt(System* owner, int index, int charIndex) override;
    char16_t getChar(System* owner, int charIndex) override;
    int getCount(System* owner) override;
    Data* getElement(int index) override;

    LinkedObjectList list{Data::classInfo()};
};

// The element of "Data" at the index "Index" holds (truncated toward zero).
class IndexDataData : public Data
{
    QUIL_CLASS(IndexDataData)

    bool describe(System* owner, Stream* s) override;
    bool setFloat(System* owner, float value) override;
    bool setWideString(System* owner, const char16_t* text) override;
    bool setString(System* owner, const char* text) override;
    float getFloat(System* owner) override;
    char16_t getChar(System* owner, int charIndex) override;

    Data* data = nullptr;
    Data* index = nullptr;

private:
    bool target(System* owner, int* at) const;
};

// The element count of "Data", as a number and as "%i" text.
class IndexCountData : public Data
{
    QUIL_CLASS(IndexCountData)

    bool describe(System* owner, Stream* s) override;
    float getFloat(System* owner) override;
    char16_t getChar(System* owner, int charIndex) override;

    Data* data = nullptr;
};

// The texts of the list's elements read as one text, in list order.
class ConcatenateListData : public Data
{
    QUIL_CLASS(ConcatenateListData)

    bool describe(System* owner, Stream* s) override;
    char16_t getChar(System* owner, int charIndex) override;

    LinkedObjectList list{Data::classInfo()};
};
} // namespace vesk::quil
