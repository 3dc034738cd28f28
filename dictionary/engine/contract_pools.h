#pragma once

#include <QObject>

#include <functional>
#include <memory>

// The screen engine's two pools of contract data modules (slots 1 to 10), which it lends to
// the price routines: Gen_contracts (customer contracts) and gen_trans_contracts (transport
// contracts). The pricing library installs the factory; until then an engine has no pools.
class TContract_Pools {
public:
    virtual ~TContract_Pools() = default;
    static constexpr int Slots = 10;
    // The module of slot 1..10; nullptr outside.
    virtual QObject* Gen_contracts(int slot) const = 0;
    virtual QObject* gen_trans_contracts(int slot) const = 0;
};

using TContract_Pools_Factory = std::function<std::unique_ptr<TContract_Pools>()>;
void Set_Contract_Pools_Factory(TContract_Pools_Factory factory);
// New pools for an engine; nullptr without a factory.
std::unique_ptr<TContract_Pools> Make_Contract_Pools();
