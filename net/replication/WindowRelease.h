// The sending side of the reliable windows of the message and event managers: the oldest
// window in flight is confirmed or lost; confirmed windows are released strictly in index
// order, lost ones with items go on the resend queue.
#pragma once

#include "foundation/Types.h"

#include <deque>

namespace vesk::tyr3::net
{
// `Items` names the window's list; `delivered` holds the confirmed lists by window index.
template <auto Items, class Window, class List, u32 Count>
void settleOldestWindow(std::deque<Window>& inFlight, std::deque<Window>& toResend, List (&delivered)[Count],
                        u32& lastReleased, u32 nextToSend, u32 connection, bool arrived)
{
    if (inFlight.empty()) return;
    Window window = inFlight.front();
    inFlight.pop_front();
    if (!arrived)
    {
        if (!(window.*Items).empty()) toResend.push_back(window);
        return;
    }
    delivered[window.index].destroyAll();
    delivered[window.index] = window.*Items;
    constexpr u32 mask = Count - 1;
    for (u32 i = (lastReleased + 1) & mask; i != (nextToSend & mask) && !delivered[i].empty();
         i = (i + 1) & mask)
    {
        while (auto* m = delivered[i].popFront())
        {
            m->onDelivered(connection);
            destroyNetMessage(m);
        }
        lastReleased = i;
    }
}
} // namespace vesk::tyr3::net
