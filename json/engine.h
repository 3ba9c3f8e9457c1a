#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "json/engine_memory.h"

struct duk_hthread;

namespace hc {

// A JavaScript engine (Duktape) with one global scope that lasts as long as the engine. Every
// call is protected: a script that does not compile, throws, or whose result cannot be read the
// way the caller asks is a failed call, and a failed call yields empty text, 0 or false. Texts
// go in and come out in the program's code page (json/engine_text.h).
//
// Each engine has a memory budget; past it, allocations fail and so does the call that made
// them, so no script or data can take the whole machine.
class Engine {
  // Lets make_shared build an engine while only create() can.
  struct Key {
    explicit Key() = default;
  };

 public:
  static constexpr std::size_t default_memory_limit = std::size_t{1} << 30;

  // A new engine, or nullptr when it cannot be made.
  [[nodiscard]] static std::shared_ptr<Engine> create(
      std::size_t memory_limit = default_memory_limit);

  Engine(Key, std::size_t memory_limit) : memory_(memory_limit) {}
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Compiles and runs a program in the global scope: its function and var declarations become
  // lasting globals. False when it fails.
  [[nodiscard]] bool add_code(std::string_view script);

  // Evaluates the script in the global scope and drops its value. False when it fails.
  [[nodiscard]] bool run(std::string_view script);

  // Evaluates the script and reads the value of its last expression statement:
  // - as text: a string as it is, undefined as empty text, a number (an integral one below
  //   1e21 as its plain digits), a boolean or an object as the engine's own conversion gives
  //   it; null fails;
  // - as a number: a number as it is, a numeric string or a boolean converted, undefined as 0;
  //   null, an object and a non-numeric string fail;
  // - as a boolean: a boolean as it is, a number as "not zero", undefined as false; anything
  //   else fails.
  [[nodiscard]] std::string eval_text(std::string_view script);
  [[nodiscard]] double eval_number(std::string_view script);
  [[nodiscard]] bool eval_boolean(std::string_view script);

  // Questions about the value of a member-access expression E such as da.list[0].name. Each
  // gives what evaluating the script in the comment gives, read the same way. An E made of a
  // name followed only by ".name" and "[digits]" steps is looked up without compiling a script,
  // and one in which "." is followed by "[" fails at once, as the engine rejects it; any other E
  // is evaluated.
  [[nodiscard]] bool is_null(std::string_view expression);  // E + "==null", as a boolean
  // "typeof (" + E + ")", as text
  [[nodiscard]] std::string type_name(std::string_view expression);
  [[nodiscard]] std::string value_text(std::string_view expression);  // E, as text
  [[nodiscard]] double value_number(std::string_view expression);     // E, as a number

  // For a member chain E, its value read in one lookup: a number as the number, anything else
  // as value_text reads it. What type_name(E) == "number" ? value_number(E) : value_text(E)
  // gives. Nothing for any other E, which the caller evaluates its own way.
  struct TextOrNumber {
    std::string text;
    std::optional<double> number;
  };
  [[nodiscard]] std::optional<TextOrNumber> look_up_text_or_number(std::string_view expression);

  // For a member chain E, while no script but added code has run (so the support script's
  // get__count is still the function it defined): what get__count(E) gives, read as a number,
  // without compiling anything. Nothing otherwise, and the caller evaluates.
  [[nodiscard]] std::optional<double> look_up_count(std::string_view expression);

  // The element count of E when its value is an array, and nothing for any other value or a
  // failed evaluation: what "Array.isArray(E) ? E.length : -1" gives. An object's own "length"
  // member counts for nothing here. A member chain is looked up, so it runs no script.
  [[nodiscard]] std::optional<std::size_t> array_length(std::string_view expression);

  // Whether a script other than added code has run in this engine (run, eval_*, or a query
  // that had to be evaluated).
  [[nodiscard]] bool scripts_ran() const { return scripts_ran_; }

  // Lookups without the compiler on or off, for every engine of the process. Off, each query
  // is evaluated as its comment says: the differential tests and the fuzz target of paths
  // compare both ways.
  static void set_member_lookups(bool on);

  // Reads the text as JSON data (never as a program) and stores the value in the global
  // variable. False, with the variable untouched, when the text is not JSON.
  [[nodiscard]] bool parse_json_into(std::string_view global_name, std::string_view json_text);

  // Whether parse_json_into reads plain JSON with its own reader (json/json_tape.h) before the
  // engine's; on by default, for every engine of the process. Off, the engine's reader reads
  // everything: the differential tests and fuzz targets compare both ways.
  static void set_json_tapes(bool on);

  // Sets the global variable to null, as the script "name=null" would. False when it fails.
  [[nodiscard]] bool set_null(std::string_view global_name);

  // Bytes the engine holds at the moment, and bytes it has taken from the system.
  [[nodiscard]] std::size_t memory_in_use() const;
  [[nodiscard]] std::size_t memory_reserved() const;

  // Remembers every global variable and its value as they are now, for restore_globals.
  [[nodiscard]] bool remember_globals();
  // Gives each global variable remembered the value it had then, and lets go of every other
  // (deleted, or set to undefined where it cannot be deleted), so that what they held is freed.
  // What scripts may have changed elsewhere, in a built-in's prototype say, stays as it is.
  // False when it fails (nothing remembered, a global gone or fixed to another value): the
  // engine is then no longer as it was.
  [[nodiscard]] bool restore_globals();

  // How a call's result is read, and what a member query asks.
  enum class ReadAs { nothing, text, number, boolean };
  enum class Query { is_null, type_name, text, number, text_or_number, count, array_length };

 private:
  struct HeapCloser {
    void operator()(duk_hthread* context) const;
  };

  // On success the value, read as asked, is left on top of the engine's stack.
  [[nodiscard]] bool evaluate(std::string_view script, ReadAs read_as);
  [[nodiscard]] bool call_protected(int (*function)(duk_hthread*, void*), void* data);
  // A protected call whose result is of no use: dropped.
  [[nodiscard]] bool call_for_effect(int (*function)(duk_hthread*, void*), void* data);
  // On success the answer is left on top of the engine's stack.
  [[nodiscard]] bool look_up(std::string_view expression, Query query);
  // Take the answer off the top of the stack.
  [[nodiscard]] std::string take_text();
  [[nodiscard]] double take_number();
  [[nodiscard]] bool take_boolean();

  // The engine's memory functions, taking from its memory.
  static void* allocate(void* memory, std::size_t size);
  static void* reallocate(void* memory, void* block, std::size_t size);
  static void release(void* memory, void* block);

  // Declared before the heap, so the heap, whose blocks it holds, ends first.
  EngineMemory memory_;
  std::unique_ptr<duk_hthread, HeapCloser> heap_;
  bool scripts_ran_ = false;
};

}  // namespace hc
