// The resource-priority interface that textures answer: code that knows how soon a
// resource will be needed hands it a priority (larger is sooner), which a texture whose
// data is not loaded yet passes on to the texture loader.
//
//   if (auto* p = interfaceCast<rend::IResourcePriority>(geometry)) p->setPriority(4.0f);
#pragma once

#include "foundation/IBase.h"

namespace vesk::tyr3::rend
{
class IResourcePriority : public IBase
{
public:
    static constexpr u32 IID = 0x499309fe;

    virtual void setPriority(float priority) = 0;
};
} // namespace vesk::tyr3::rend
