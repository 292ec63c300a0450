/*
 * Updates and frees the two join service lists, internet first; a list not loaded is skipped.
 */
#include "ui/menuhost/JoinServiceHolder.h"

namespace kv::ui
{
JoinServiceHolder::~JoinServiceHolder()
{
    internetServices.reset();
    lanServices.reset();
}

void JoinServiceHolder::update()
{
    if (internetServices) internetServices->updateServices();
    if (lanServices) lanServices->updateServices();
}
} // namespace kv::ui
