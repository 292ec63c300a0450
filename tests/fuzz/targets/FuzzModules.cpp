// The io class lists that the archive sources register into; the fuzz targets use no
// class registry, so the lists only need to exist.
#include "io/IoModules.h"

namespace vesk::tyr3::io
{
KV_MODULE_CLASS_LIST(ioCoreClasses)
KV_MODULE_CLASS_LIST(ioClassClasses)
KV_MODULE_CLASS_LIST(ioResourceClasses)
} // namespace vesk::tyr3::io
