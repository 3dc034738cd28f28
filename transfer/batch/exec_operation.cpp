#include "exec_operation.h"

#include "foundation/log/log_files.h"

namespace {

TExec_Operation& Runner()
{
    static TExec_Operation fn;
    return fn;
}

thread_local int received_depth = 0;

}  // namespace

void Set_Exec_Operation(TExec_Operation fn)
{
    Runner() = std::move(fn);
}

bool ExecOperation(int operation_id, const QVariantList& values)
{
    if (Runner()) return Runner()(operation_id, values);
    Write_Log(QStringLiteral("ExecOperation ") + QString::number(operation_id) +
                  QStringLiteral(": batch operations are not installed"),
              QString());
    return true;
}

TReceived_Params_Scope::TReceived_Params_Scope()
{
    ++received_depth;
}

TReceived_Params_Scope::~TReceived_Params_Scope()
{
    --received_depth;
}

bool Received_Params_In_Use()
{
    return received_depth > 0;
}

int Received_Params_Depth()
{
    return received_depth;
}
