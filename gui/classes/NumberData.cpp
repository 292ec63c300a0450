#include "gui/classes/NumberData.h"

#include "gui/core/Stream.h"
#include "gui/core/System.h"

#include <cstring>
#include <strings.h>

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS_DESCRIBED(PointerXData, "vesk::quil::PointerXData", Data, quilCreate<PointerXData>,
                               "Returns x coordinate from pointer")
QUIL_IMPLEMENT_CLASS_DESCRIBED(PointerYData, "vesk::quil::PointerYData", Data, quilCreate<PointerYData>,
                               "Returns y coordinate from pointer")
QUIL_IMPLEMENT_CLASS(OperatorData, "vesk::quil::OperatorData", Data, quilCreate<OperatorData>)
QUIL_IMPLEMENT_CLASS(AddData, "vesk::quil::AddData", OperatorData, quilCreate<AddData>)
QUIL_IMPLEMENT_CLASS(SubData, "vesk::quil::SubData", OperatorData, quilCreate<SubData>)
QUIL_IMPLEMENT_CLASS(MulData, "vesk::quil::MulData", OperatorData, quilCreate<MulData>)
QUIL_IMPLEMENT_CLASS(DivData, "vesk::quil::DivData", OperatorData, quilCreate<DivData>)
QUIL_IMPLEMENT_CLASS(BoolData, "vesk::quil::BoolData", Data, quilCreate<BoolData>)
QUIL_IMPLEMENT_CLASS(FloatData, "vesk::quil::FloatData", Data, quilCreate<FloatData>)
QUIL_IMPLEMENT_CLASS(FloatRefData, "vesk::quil::FloatRefData", Data, quilCreate<FloatRefData>)

namespace
{
bool flagFromText(const char* text)
{
    return text && (strcasecmp(text, "true") == 0 || std::strcmp(text, "1") == 0);
}
} // namespace

// Pointer position

bool PointerXData::setFloat(System* owner, float value)
{
    owner->setPointerXY(value, owner->getPointerY());
    return true;
}

bool PointerXData::setString(System* owner, const char* s)
{
    return setFloat(owner, quilTextToFloat(s));
}

float PointerXData::getFloat(System* owner)
{
    return owner->getPointerX();
}

char16_t PointerXData::getChar(System* owner, int i)
{
    return text.charAt(owner->getPointerX(), i);
}

bool PointerYData::setFloat(System* owner, float value)
{
    owner->setPointerXY(owner->getPointerX(), value);
    return true;
}

bool PointerYData::setString(System* owner, const char* s)
{
    return setFloat(owner, quilTextToFloat(s));
}

float PointerYData::getFloat(System* owner)
{
    return owner->getPointerY();
}

char16_t PointerYData::getChar(System* owner, int i)
{
    return text.charAt(owner->getPointerY(), i);
}

// Operators

bool describeOperands(System* owner, Stream* s, Data** data1, Data** data2)
{
    return s->dataProperty(owner, data1, "Data 1") && s->dataProperty(owner, data2, "Data 2");
}

bool readOperands(System* owner, Data* data1, Data* data2, float* a, float* b)
{
    if (!data1 || !data2) return false;
    *a = data1->getFloat(owner);
    *b = data2->getFloat(owner);
    return true;
}

bool OperatorData::describe(System* owner, Stream* s)
{
    return Data::describe(owner, s) && describeOperands(owner, s, &data1, &data2);
}

char16_t OperatorData::getChar(System* owner, int i)
{
    return text.charAt(getFloat(owner), i);
}

bool OperatorData::operands(System* owner, float* a, float* b) const
{
    return readOperands(owner, data1, data2, a, b);
}

float AddData::getFloat(System* owner)
{
    float a, b;
    return operands(owner, &a, &b) ? a + b : 0.0f;
}

float SubData::getFloat(System* owner)
{
    float a, b;
    return operands(owner, &a, &b) ? a - b : 0.0f;
}

float MulData::getFloat(System* owner)
{
    float a, b;
    return operands(owner, &a, &b) ? a * b : 0.0f;
}

float DivData::getFloat(System* owner)
{
    float a, b;
    return operands(owner, &a, &b) ? a / b : 0.0f;
}

// Flags

bool BoolData::describe(System* owner, Stream* s)
{
    return Data::describe(owner, s) && s->boolProperty(&value, "Value <do not edit>");
}

bool BoolData::setFloat(System*, float f)
{
    value = f == 1.0f;
    return true;
}

bool BoolData::setString(System*, const char* s)
{
    value = flagFromText(s);
    return true;
}

float BoolData::getFloat(System*)
{
    return value ? 1.0f : 0.0f;
}

char16_t BoolData::getChar(System*, int i)
{
    return boolDataChar(value, i);
}

BoolRefData::BoolRefData(bool* flag, const char* name) : Data(name), target(flag ? flag : &ownValue) {}

bool BoolRefData::setFloat(System*, float f)
{
    *target = f == 1.0f;
    return true;
}

bool BoolRefData::setString(System*, const char* s)
{
    *target = flagFromText(s);
    return true;
}

float BoolRefData::getFloat(System*)
{
    return *target ? 1.0f : 0.0f;
}

char16_t BoolRefData::getChar(System*, int i)
{
    return boolDataChar(*target, i);
}

// Floats

bool FloatData::describe(System* owner, Stream* s)
{
    return Data::describe(owner, s) && s->floatProperty(&value, "Value <do not edit>");
}

bool FloatData::setFloat(System*, float f)
{
    value = f;
    return true;
}

bool FloatData::setString(System* owner, const char* s)
{
    return setFloat(owner, quilTextToFloat(s));
}

float FloatData::getFloat(System*)
{
    return value;
}

char16_t FloatData::getChar(System*, int i)
{
    return text.charAt(value, i);
}

FloatRefData::FloatRefData(float* value, const char* name) : Data(name), target(value ? value : &ownValue) {}

bool FloatRefData::setFloat(System*, float f)
{
    *target = f;
    return true;
}

bool FloatRefData::setString(System* owner, const char* s)
{
    return setFloat(owner, quilTextToFloat(s));
}

float FloatRefData::getFloat(System*)
{
    return *target;
}

char16_t FloatRefData::getChar(System*, int i)
{
    return text.charAt(*target, i);
}
} // namespace vesk::quil
