#pragma once

// Batch operations as the transfers run them. The batch executor installs the runner; until then
// an operation is logged and nothing runs.

#include <QVariantList>

#include <functional>

using TExec_Operation = std::function<void(int operation_id, const QVariantList& values)>;
void Set_Exec_Operation(TExec_Operation fn);  // an empty function restores the default

// Runs batch operation operation_id with its parameter values; failures are the runner's.
void ExecOperation(int operation_id, const QVariantList& values);

// While one lives, the parameter values in use came from a received file (the operation
// elements of an imported document): what they may choose is restricted.
class TReceived_Params_Scope {
public:
    TReceived_Params_Scope();
    ~TReceived_Params_Scope();
    TReceived_Params_Scope(const TReceived_Params_Scope&) = delete;
    TReceived_Params_Scope& operator=(const TReceived_Params_Scope&) = delete;
};
bool Received_Params_In_Use();
