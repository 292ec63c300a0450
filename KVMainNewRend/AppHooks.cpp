/*
 * Builds the hook table on first call, so static initialisers can already fill it.
 */
#include "KVMainNewRend/AppHooks.h"

namespace kv
{
AppHooks& appHooks()
{
    static AppHooks hooks;
    return hooks;
}
} // namespace kv
