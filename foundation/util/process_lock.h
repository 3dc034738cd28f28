#pragma once

#include <mutex>

// The one re-entrant lock shared by the INI cache, the log writers and the translations.
std::recursive_mutex& Process_Lock();

using TProcess_Guard = std::lock_guard<std::recursive_mutex>;
