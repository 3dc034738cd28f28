#pragma once

// Installs the batch-operation job of the scheduler: 99970 runs the operation configured in
// CONCRETE/WOLK_BATCH_OPERATION.
void Install_Batch_Operations();
