// Data made through their class records, as loading makes them: the release walk counts
// them out again.
#pragma once

#include "gui/classes/NumberData.h"

namespace guitest
{
inline vesk::quil::FloatData* madeFloat(float value)
{
    vesk::quil::FloatData* data = nullptr;
    vesk::quil::Object::createInto(&data, vesk::quil::FloatData::classInfo());
    data->value = value;
    return data;
}
} // namespace guitest
