#pragma once

// Batch operations as the transfers run them: by the batch executor (Exec_Batch_Operation) unless
// a test installs another runner.

#include <QVariantList>

#include <concepts>
#include <functional>

// false when an error ended the operation.
using TExec_Operation = std::function<bool(int operation_id, const QVariantList& values)>;
void Set_Exec_Operation(TExec_Operation fn);  // an empty function restores the default
// A runner without a result counts as having succeeded.
template <class F>
    requires std::same_as<std::invoke_result_t<F&, int, const QVariantList&>, void>
void Set_Exec_Operation(F fn)
{
    Set_Exec_Operation(TExec_Operation([fn = std::move(fn)](int id, const QVariantList& values) mutable {
        fn(id, values);
        return true;
    }));
}

// Runs batch operation operation_id with its parameter values; false when an error ended it.
bool ExecOperation(int operation_id, const QVariantList& values);

// What the values of a received scope are: texts of a received file (the operation elements of
// an imported document), or the path of a received file in the folder its definition names
// (only the file's name was chosen by whoever dropped it).
enum class TReceived_Values { File_Texts, File_Path };

// While one lives, the parameter values in use came from a received file: what they may choose
// is restricted.
class TReceived_Params_Scope {
public:
    explicit TReceived_Params_Scope(TReceived_Values what = TReceived_Values::File_Texts);
    ~TReceived_Params_Scope();
    TReceived_Params_Scope(const TReceived_Params_Scope&) = delete;
    TReceived_Params_Scope& operator=(const TReceived_Params_Scope&) = delete;
};
bool Received_Params_In_Use();
// How many scopes live on this thread: a runner tells a scope opened since it began.
int Received_Params_Depth();
// What the innermost scope holds (File_Texts when none lives).
TReceived_Values Received_Params_Kind();
