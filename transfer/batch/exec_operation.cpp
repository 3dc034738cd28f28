/*
 * Routes batch operations to an installed runner or, without one, to Exec_Batch_Operation. A stack
 * per thread, pushed and popped by the scopes, tells whether the values in use came from a
 * received file.
 */
#include "exec_operation.h"

#include "batch_executor.h"

#include <vector>

namespace {

TExec_Operation& Runner()
{
    // Function-local, so it is constructed before its first use, even from another file's static
    // initialiser.
    static TExec_Operation fn;
    return fn;
}

thread_local std::vector<TReceived_Values> received;

}  // namespace

void Set_Exec_Operation(TExec_Operation fn)
{
    Runner() = std::move(fn);
}

bool ExecOperation(int operation_id, const QVariantList& values)
{
    if (Runner()) return Runner()(operation_id, values);
    return Exec_Batch_Operation(operation_id, values);
}

TReceived_Params_Scope::TReceived_Params_Scope(TReceived_Values what)
{
    received.push_back(what);
}

TReceived_Params_Scope::~TReceived_Params_Scope()
{
    received.pop_back();
}

bool Received_Params_In_Use()
{
    return !received.empty();
}

int Received_Params_Depth()
{
    return static_cast<int>(received.size());
}

TReceived_Values Received_Params_Kind()
{
    return received.empty() ? TReceived_Values::File_Texts : received.back();
}
