/*
 * Builds the shared lock on the first call, also when threads race.
 */
#include "process_lock.h"

std::recursive_mutex& Process_Lock()
{
    static std::recursive_mutex lock;
    return lock;
}
