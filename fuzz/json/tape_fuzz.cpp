// Parses fuzzed text both ways, onto a tape that the engine builds the value from and by the
// engine's own JSON reader, and aborts when the results differ in any detail: refused or not,
// types, the sign of a zero, the code units of strings, the order and attributes of members.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "json/engine.h"
#include "tests/support/json_both_ways.h"

namespace {

std::shared_ptr<hc::Engine> new_engine() {
  auto engine = hc::Engine::create(std::size_t{512} << 20);
  if (!engine || !engine->add_code(hc::json_testing::value_dump_script)) {
    std::abort();
  }
  return engine;
}

// Reads the text into v, which first holds a value of its own; the value as dump gives it.
std::string read(hc::Engine& engine, bool tapes, std::string_view text) {
  hc::Engine::set_json_tapes(tapes);
  if (!engine.run("v = 'before'")) {
    std::abort();
  }
  const bool parsed = engine.parse_json_into("v", text);
  hc::Engine::set_json_tapes(true);
  return (parsed ? "parsed " : "refused ") + engine.eval_text("dump(v)");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One engine for each way, for the whole run: a reading changes nothing but v.
  static const std::shared_ptr<hc::Engine> with_tapes = new_engine();
  static const std::shared_ptr<hc::Engine> without = new_engine();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (read(*with_tapes, true, text) != read(*without, false, text)) {
    std::abort();
  }
  return 0;
}
