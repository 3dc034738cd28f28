/*
 * Keeps one process-wide factory that makes an engine's contract pools; while it is empty, callers
 * get nullptr.
 */
#include "contract_pools.h"

namespace {
TContract_Pools_Factory& Factory()
{
    static TContract_Pools_Factory factory;
    return factory;
}
}  // namespace

void Set_Contract_Pools_Factory(TContract_Pools_Factory factory) { Factory() = std::move(factory); }

std::unique_ptr<TContract_Pools> Make_Contract_Pools()
{
    return Factory() ? Factory()() : nullptr;
}
