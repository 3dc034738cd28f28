/*
 * Follows a batch operation from its database rows to the script on disk. The job takes the
 * operation number from the main window, and the existence of DRX_BAT.bat in the configured folder
 * shows that the operation was carried out.
 */
#include "server/host/wolk_main.h"
#include "server/scheduler/batch_jobs.h"
#include "server/scheduler/job_table.h"

#include "transfer/batch/exec_operation.h"
#include "transfer/batch/program_start.h"

#include "foundation/config/ini_config.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace Qt::StringLiterals;

// Job 99970 runs the configured operation; its "B" lines reach the script of the batch folder.
TEST(BatchJobs, JobRunsTheConfiguredOperation)
{
    TDb_Env env;
    Put_INI(u"GENERAL"_s, u"Batch_Location"_s, env.Path(u"batch"_s));
    env.Exec_Raw("insert into ZU_BATCH_OPER (ID, DESCRIPTION, BATCH_FILE, WINDOW_SIZE, BATCH_PARAM)"
                 " values (12, 'op', 'B', 0, '');"
                 "insert into ZU_BATCH_LINES (ID, LINE_NUMBER, PROGRAM, BLINE_TYPE) values (12, 1, 'true', 'P');");
    Reset_Job_Table();
    Install_Batch_Operations();
    const TJob_Operation job = Job_Operation(99970);
    ASSERT_TRUE(job);

    TFrm_Wolk_Main main;
    main.WOLK_BATCH_OPERATION = 12;
    job(main);
    Wait_For_Started_Programs();
    EXPECT_TRUE(QFile::exists(env.Path(u"batch/DRX_BAT.bat"_s)));
    Reset_Job_Table();
    // The exec operation, like the job table, is shared by the whole process and must not reach
    // later tests.
    Set_Exec_Operation(nullptr);
}
