#pragma once

// Included by a fuzz target whose scripts are the program's own: they change no built-in, so an
// engine can serve input after input instead of each input starting one.

#include "json/script_json.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hc::ScriptJson::reuse_engines_after_scripts(true);
  return 0;
}
