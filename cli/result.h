#pragma once

// Result<T> lives in text/result.h, below every layer; this name stays only until the archive's
// files, which still include it, move to archive/.
#include "text/result.h"
