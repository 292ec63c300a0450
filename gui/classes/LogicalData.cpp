#include "gui/classes/LogicalData.h"

#include "gui/classes/NumberData.h"
#include "gui/core/Stream.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(LogicalData, "vesk::quil::LogicalData", Data, quilCreate<LogicalData>)
QUIL_IMPLEMENT_CLASS(EqualData, "vesk::quil::EqualData", LogicalData, quilCreate<EqualData>)
QUIL_IMPLEMENT_CLASS(NotEqualData, "vesk::quil::NotEqualData", LogicalData, quilCreate<NotEqualData>)
QUIL_IMPLEMENT_CLASS(LessEqualData, "vesk::quil::LessEqualData", LogicalData, quilCreate<LessEqualData>)
QUIL_IMPLEMENT_CLASS(LessData, "vesk::quil::LessData", LogicalData, quilCreate<LessData>)
QUIL_IMPLEMENT_CLASS(OrData, "vesk::quil::OrData", LogicalData, quilCreate<OrData>)
QUIL_IMPLEMENT_CLASS(AndData, "vesk::quil::AndData", LogicalData, quilCreate<AndData>)
QUIL_IMPLEMENT_CLASS(ExclusiveOrData, "vesk::quil::ExclusiveOrData", LogicalData, quilCreate<ExclusiveOrData>)
QUIL_IMPLEMENT_CLASS(NotData, "vesk::quil::NotData", LogicalData, quilCreate<NotData>)
QUIL_IMPLEMENT_CLASS(DataListData, "vesk::quil::DataListData", Data, quilCreate<DataListData>)
QUIL_IMPLEMENT_CLASS(IndexDataData, "vesk::quil::IndexDataData", Data, quilCreate<IndexDataData>)
QUIL_IMPLEMENT_CLASS(IndexCountData, "vesk::quil::IndexCountData", Data, quilCreate<IndexCountData>)
QUIL_IMPLEMENT_CLASS(ConcatenateListData, "vesk::quil::ConcatenateListData", Data,
                     quilCreate<ConcatenateListData>)

namespace
{
float truth(bool value)
{
    return value ? 1.0f : 0.0f;
}

// The list's element at the position when it is a Data.
Data* dataAt(ObjectList& list, int index)
{
    Object* object = list.objectAt(index);
    return object && object->getClassInfo()->isKindOf(Data::classInfo()) ? static_cast<Data*>(object)
                                                                         : nullptr;
}
} // namespace

// LogicalData family

bool LogicalData::describe(System* owner, Stream* s)
{
    return Data::describe(owner, s) && describeOperands(owner, s, &data1, &data2);
}

char16_t LogicalData::getChar(System* owner, int i)
{
    return boolDataChar(getFloat(owner) != 0.0f, i);
}

bool LogicalData::operands(System* owner, float* a, float* b) const
{
    return readOperands(owner, data1, data2, a, b);
}

float EqualData::getFloat(System* owner)
{
    float a, b;
    return truth(operands(owner, &a, &b) && b == a);
}

float NotEqualData::getFloat(System* owner)
{
    float a, b;
    return truth(operands(owner, &a, &b) && !(b == a));
}

float LessEqualData::getFloat(System* owner)
{
    float a, b;
    return truth(operands(owner, &a, &b) && a <= b);
}

float LessData::getFloat(System* owner)
{
    float a, b;
    return truth(operands(owner, &a, &b) && a < b);
}

float OrData::getFloat(System* owner)
{
    if (!data1 || !data2) return 0.0f;
    return truth(data1->getFloat(owner) != 0.0f || data2->getFloat(owner) != 0.0f);
}

float AndData::getFloat(System* owner)
{
    if (!data1 || !data2) return 0.0f;
    return truth(data1->getFloat(owner) != 0.0f && data2->getFloat(owner) != 0.0f);
}

float ExclusiveOrData::getFloat(System* owner)
{
    float a, b;
    return truth(operands(owner, &a, &b) && (a != 0.0f) != (b != 0.0f));
}

bool NotData::describe(System* owner, Stream* s)
{
    return Data::describe(owner, s) && s->dataProperty(owner, &data1, "Data");
}

float NotData::getFloat(System* owner)
{
    return truth(data1 && data1->getFloat(owner) == 0.0f);
}

// DataListData

bool DataListData::describe(System* owner, Stream* s)
{
    return Data::describe(owner, s) && s->listProperty(owner, &list, "Data list");
}

bool DataListData::setFloatAt(System* owner, int index, float value)
{
    Data* element = dataAt(list, index);
    if (!element) return false;
    element->setFloat(owner, value);
    return true;
}

bool DataListData::setWideStringAt(System* owner, int index, const char16_t* text)
{
    Data* element = dataAt(list, index);
    return element && element->setWideString(owner, text);
}

bool DataListData::setStringAt(System* owner, int index, const char* text)
{
    Data* element = dataAt(list, index);
    return element && element->setString(owner, text);
}

bool DataListData::setFloat(System* owner, float value)
{
    Data* element = dataAt(list, 0);
    return element && element->setFloat(owner, value);
}

bool DataListData::setWideString(System* owner, const char16_t* text)
{
    return setWideStringAt(owner, 0, text);
}

bool DataListData::setString(System* owner, const char* text)
{
    return setStringAt(owner, 0, text);
}

float DataListData::getFloatAt(System* owner, int index)
{
    Data* element = dataAt(list, index);
    return element ? element->getFloat(owner) : 0.0f;
}

float DataListData::getFloat(System* owner)
{
    return getFloatAt(owner, 0);
}

char16_t DataListData::getCharAt(System* owner, int index, int i)
{
    Data* element = dataAt(list, index);
    return element ? element->getChar(owner, i) : char16_t(0);
}

char16_t DataListData::getChar(System* owner, int i)
{
    return getCharAt(owner, 0, i);
}

int DataListData::getCount(System*)
{
    return list.count();
}

Data* DataListData::getElement(int index)
{
    return dataAt(list, index);
}

// IndexDataData

bool IndexDataData::describe(System* owner, Stream* s)
{
    return Data::describe(owner, s) && s->dataProperty(owner, &data, "Data") &&
           s->dataProperty(owner, &index, "Index");
}

bool IndexDataData::target(System* owner, int* at) const
{
    if (!data || !index) return false;
    *at = quilTruncateToInt(index->getFloat(owner));
    return true;
}

bool IndexDataData::setFloat(System* owner, float value)
{
    int at;
    return !target(owner, &at) || data->setFloatAt(owner, at, value);
}

bool IndexDataData::setWideString(System* owner, const char16_t* text)
{
    int at;
    return !target(owner, &at) || data->setWideStringAt(owner, at, text);
}

bool IndexDataData::setString(System* owner, const char* text)
{
    int at;
    if (target(owner, &at)) data->setStringAt(owner, at, text);
    return true;
}

float IndexDataData::getFloat(System* owner)
{
    int at;
    return target(owner, &at) ? data->getFloatAt(owner, at) : 0.0f;
}

char16_t IndexDataData::getChar(System* owner, int i)
{
    int at;
    return target(owner, &at) ? data->getCharAt(owner, at, i) : char16_t(0);
}

// IndexCountData

bool IndexCountData::describe(System* owner, Stream* s)
{
    return Data::describe(owner, s) && s->dataProperty(owner, &data, "Data");
}

float IndexCountData::getFloat(System* owner)
{
    return data ? float(data->getCount(owner)) : 0.0f;
}

char16_t IndexCountData::getChar(System* owner, int i)
{
    if (!data) return 0;
    char text[16];
    quilFormatInt(text, int(sizeof text), data->getCount(owner));
    return quilTextChar(text, i);
}

// ConcatenateListData

bool ConcatenateListData::describe(System* owner, Stream* s)
{
    return Data::describe(owner, s) && s->listProperty(owner, &list, "Data list");
}

char16_t ConcatenateListData::getChar(System* owner, int i)
{
    if (i < 0) return 0;
    int offset = 0;
    for (ObjectList::Element e = list.first(); e; e = list.next(e))
    {
        Object* object = list.objectOf(e);
        if (!object || !object->getClassInfo()->isKindOf(Data::classInfo())) return 0;
        Data* element = static_cast<Data*>(object);
        int length = element->getStringLength(owner);
        if (offset + length > i) return element->getChar(owner, i - offset);
        offset += length;
    }
    return 0;
}
} // namespace vesk::quil
