/*
 * Ties the published sink pointer to the base's lifetime, from constructor to destructor.
 */
#include "AIInterfaces/IAIEventSink.h"

#include "AIInterfaces/PublishedInterface.h"

namespace vesk::tyr3::ai
{
IAIEventSink::IAIEventSink()
{
    PublishedInterface<IAIEventSink>::publish(this);
}

IAIEventSink::~IAIEventSink()
{
    // The derived part is already destroyed here.
    PublishedInterface<IAIEventSink>::withdraw(this);
}

IAIEventSink* aiEventSink()
{
    return PublishedInterface<IAIEventSink>::get();
}
} // namespace vesk::tyr3::ai
