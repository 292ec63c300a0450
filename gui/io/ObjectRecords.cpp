#include "gui/core/System.h"
#include "gui/io/IStream.h"
#include "gui/io/OStream.h"

namespace vesk::quil
{
bool Object::readRecord(System*, Object**, IStream*)
{
    return false;
}

bool Object::writeRecord(System*, Object**, OStream*)
{
    return false;
}

bool Object::loadNamed(System*, Object**, const char*)
{
    return false;
}

bool Object::readRoot(System*, Object**, IStream*, const char*)
{
    return false;
}

bool Object::saveNamed(System*, Object**)
{
    return false;
}
} // namespace vesk::quil
