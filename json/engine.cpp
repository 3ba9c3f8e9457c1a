#include "json/engine.h"

#include <duktape.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "json/engine_text.h"
#include "json/json_tape.h"

namespace hc {
namespace {

std::atomic<bool> member_lookups_on{true};
std::atomic<bool> json_tapes_on{true};

// Every call into the engine is protected, so this only runs on an error the engine cannot
// hand back (it must not return).
[[noreturn]] void on_fatal(void*, const char* message) {
  std::fprintf(stderr, "script engine: fatal error: %s\n", message ? message : "");
  std::fflush(stderr);
  std::abort();
}

// The functions below run inside duk_safe_call: an engine error unwinds them with longjmp, so
// they hold no object with a destructor.

struct Script {
  std::string_view source;
  Engine::ReadAs read_as;
};

void read_top_as_text(duk_context* context) {
  switch (duk_get_type(context, -1)) {
    case DUK_TYPE_UNDEFINED:
      duk_pop(context);
      duk_push_string(context, "");
      return;
    case DUK_TYPE_NULL:
      duk_type_error(context, "null read as text");
    case DUK_TYPE_STRING:
      return;
    default:
      duk_to_string(context, -1);
      return;
  }
}

void read_top_as_number(duk_context* context) {
  switch (duk_get_type(context, -1)) {
    case DUK_TYPE_NUMBER:
      return;
    case DUK_TYPE_UNDEFINED:
      duk_pop(context);
      duk_push_number(context, 0);
      return;
    case DUK_TYPE_STRING:
    case DUK_TYPE_BOOLEAN:
      if (std::isnan(duk_to_number(context, -1))) {
        duk_type_error(context, "not a number");
      }
      return;
    default:
      duk_type_error(context, "not a number");
  }
}

void read_top_as_boolean(duk_context* context) {
  switch (duk_get_type(context, -1)) {
    case DUK_TYPE_BOOLEAN:
      return;
    case DUK_TYPE_UNDEFINED:
      duk_pop(context);
      duk_push_false(context);
      return;
    case DUK_TYPE_NUMBER: {
      const double number = duk_get_number(context, -1);
      duk_pop(context);
      duk_push_boolean(context, number != 0 && !std::isnan(number));
      return;
    }
    default:
      duk_type_error(context, "not a boolean");
  }
}

duk_ret_t evaluate_script(duk_context* context, void* data) {
  const auto& script = *static_cast<const Script*>(data);
  duk_eval_raw(context, script.source.data(), script.source.size(),
               DUK_COMPILE_EVAL | DUK_COMPILE_NOSOURCE | DUK_COMPILE_NOFILENAME);
  switch (script.read_as) {
    case Engine::ReadAs::nothing:
      break;
    case Engine::ReadAs::text:
      read_top_as_text(context);
      break;
    case Engine::ReadAs::number:
      read_top_as_number(context);
      break;
    case Engine::ReadAs::boolean:
      read_top_as_boolean(context);
      break;
  }
  return 1;
}

duk_ret_t compile_program(duk_context* context, void* data) {
  const auto& script = *static_cast<const Script*>(data);
  duk_compile_raw(context, script.source.data(), script.source.size(),
                  DUK_COMPILE_NOSOURCE | DUK_COMPILE_NOFILENAME);
  duk_dump_function(context);
  return 1;
}

duk_ret_t load_and_run_program(duk_context* context, void* data) {
  const auto& bytecode = *static_cast<const std::string_view*>(data);
  void* buffer = duk_push_fixed_buffer(context, bytecode.size());
  std::memcpy(buffer, bytecode.data(), bytecode.size());
  duk_load_function(context);
  duk_call(context, 0);
  return 1;
}

// Every engine runs the same support script when it starts, and compiling it costs more than
// the rest of a start. So the last program compiled on this thread is kept as bytecode, which
// the next engine loads instead of compiling the text again. Only bytecode dumped here, by the
// same engine library, is ever loaded.
struct CompiledProgram {
  std::string source;
  std::string bytecode;
};

CompiledProgram& last_compiled_program() {
  thread_local CompiledProgram program;
  return program;
}

// Member-access expressions that are looked up without the compiler.

bool is_identifier_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

bool is_identifier_part(char c) {
  return is_identifier_start(c) || (c >= '0' && c <= '9');
}

std::size_t identifier_length(std::string_view text, std::size_t from) {
  if (from >= text.size() || !is_identifier_start(text[from])) {
    return 0;
  }
  std::size_t end = from + 1;
  while (end < text.size() && is_identifier_part(text[end])) {
    ++end;
  }
  return end - from;
}

// Digits of an array index without a leading zero and below 2^32 - 1, closed by "]".
std::size_t index_length(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && end - from < 10 && text[end] >= '0' && text[end] <= '9') {
    ++end;
  }
  const std::size_t length = end - from;
  if (length == 0 || length > 9 || (length > 1 && text[from] == '0') || end >= text.size() ||
      text[end] != ']') {
    return 0;
  }
  return length;
}

// Words that mean something else than a global variable at the start of an expression.
bool is_reserved(std::string_view word) {
  static constexpr std::string_view words[] = {
      "break",   "case",       "catch",     "class",    "const",  "continue",   "debugger",
      "default", "delete",     "do",        "else",     "enum",   "export",     "extends",
      "false",   "finally",    "for",       "function", "if",     "implements", "import",
      "in",      "instanceof", "interface", "let",      "new",    "null",       "package",
      "private", "protected",  "public",    "return",   "static", "super",      "switch",
      "this",    "throw",      "true",      "try",      "typeof", "var",        "void",
      "while",   "with",       "yield",
  };
  for (const auto reserved : words) {
    if (word == reserved) {
      return true;
    }
  }
  return false;
}

enum class Shape { member_chain, rejected, other };

Shape shape_of(std::string_view expression) {
  std::size_t at = identifier_length(expression, 0);
  if (at == 0 || is_reserved(expression.substr(0, at))) {
    return Shape::other;
  }
  while (at < expression.size()) {
    if (expression[at] == '.') {
      if (at + 1 < expression.size() && expression[at + 1] == '[') {
        return Shape::rejected;
      }
      const std::size_t name = identifier_length(expression, at + 1);
      if (name == 0) {
        return Shape::other;
      }
      at += 1 + name;
    } else if (expression[at] == '[') {
      const std::size_t digits = index_length(expression, at + 1);
      if (digits == 0) {
        return Shape::other;
      }
      at += digits + 2;
    } else {
      return Shape::other;
    }
  }
  return Shape::member_chain;
}

// Pushes the value of a member chain, with the errors the engine's own evaluation would throw:
// a global name that does not exist, or a member of undefined or null. Only typeof takes a bare
// name that does not exist, as undefined.
void push_member_chain(duk_context* context, std::string_view chain, bool for_typeof) {
  std::size_t at = identifier_length(chain, 0);
  duk_push_global_object(context);
  if (!duk_has_prop_lstring(context, -1, chain.data(), at)) {
    if (!for_typeof || at != chain.size()) {
      duk_error(context, DUK_ERR_REFERENCE_ERROR, "not defined");
    }
  }
  duk_get_prop_lstring(context, -1, chain.data(), at);
  while (at < chain.size()) {
    duk_remove(context, -2);
    if (chain[at] == '.') {
      const std::size_t name = identifier_length(chain, at + 1);
      duk_get_prop_lstring(context, -1, chain.data() + at + 1, name);
      at += 1 + name;
    } else {
      const std::size_t digits = index_length(chain, at + 1);
      duk_uarridx_t index = 0;
      for (std::size_t i = at + 1; i < at + 1 + digits; ++i) {
        index = index * 10 + static_cast<duk_uarridx_t>(chain[i] - '0');
      }
      duk_get_prop_index(context, -1, index);
      at += digits + 2;
    }
  }
  duk_remove(context, -2);
}

// How a query about the expression is answered: looked up, refused at once, or, with lookups
// off as with any other shape, evaluated.
Shape lookup_shape(std::string_view expression) {
  return member_lookups_on ? shape_of(expression) : Shape::other;
}

const char* type_name_of_top(duk_context* context) {
  switch (duk_get_type(context, -1)) {
    case DUK_TYPE_UNDEFINED:
      return "undefined";
    case DUK_TYPE_BOOLEAN:
      return "boolean";
    case DUK_TYPE_NUMBER:
      return "number";
    case DUK_TYPE_STRING:
      return duk_is_symbol(context, -1) ? "symbol" : "string";
    case DUK_TYPE_POINTER:
      return "pointer";
    case DUK_TYPE_LIGHTFUNC:
      return "function";
    case DUK_TYPE_OBJECT:
      return duk_is_function(context, -1) ? "function" : "object";
    default:  // null, and plain buffers, which act as Uint8Array objects
      return "object";
  }
}

struct MemberQuery {
  std::string_view chain;
  Engine::Query query;
};

duk_ret_t answer_member_query(duk_context* context, void* data) {
  const auto& request = *static_cast<const MemberQuery*>(data);
  push_member_chain(context, request.chain, request.query == Engine::Query::type_name);
  switch (request.query) {
    case Engine::Query::is_null: {
      const bool null = duk_is_null_or_undefined(context, -1);
      duk_pop(context);
      duk_push_boolean(context, null);
      break;
    }
    case Engine::Query::type_name: {
      const char* name = type_name_of_top(context);
      duk_pop(context);
      duk_push_string(context, name);
      break;
    }
    case Engine::Query::text:
      read_top_as_text(context);
      break;
    case Engine::Query::number:
      read_top_as_number(context);
      break;
    case Engine::Query::text_or_number:
      if (duk_get_type(context, -1) != DUK_TYPE_NUMBER) {
        read_top_as_text(context);
      }
      break;
    case Engine::Query::count:
      // The support script's get__count: the length of whatever typeof calls "object" (null
      // has none and throws), else 0.
      if (std::string_view(type_name_of_top(context)) == "object") {
        if (duk_is_null(context, -1)) {
          duk_type_error(context, "null has no length");
        }
        duk_get_prop_string(context, -1, "length");
        duk_remove(context, -2);
      } else {
        duk_pop(context);
        duk_push_int(context, 0);
      }
      read_top_as_number(context);
      break;
    case Engine::Query::array_length: {
      const double length =
          duk_is_array(context, -1) ? static_cast<double>(duk_get_length(context, -1)) : -1;
      duk_pop(context);
      duk_push_number(context, length);
      break;
    }
  }
  return 1;
}

struct JsonInto {
  std::string_view name;
  std::string_view text;  // when there is no tape
  JsonTape* tape;         // when the text was read into one
  EngineMemory* memory;   // which holds the tape's bytes as in use
};

duk_ret_t put_null(duk_context* context, void* data) {
  const auto& name = *static_cast<const std::string_view*>(data);
  duk_push_null(context);
  duk_put_global_lstring(context, name.data(), name.size());
  duk_push_undefined(context);
  return 1;
}

// The open arrays and objects while a tape is built: for each open array, the index of its next
// element; for each open object, none.
struct OpenValues {
  duk_uarridx_t next_index[JsonTape::max_depth + 1];
  bool in_array[JsonTape::max_depth + 1];
  std::size_t depth = 0;
};

// Builds one token's part of the value as the engine's JSON reader would: every member and
// element an own property, writable, enumerable and configurable, defined rather than assigned
// (so neither a "__proto__" member nor a setter a script put on a prototype changes what is
// built), a repeated member keeping its first place and its last value.
void push_token(duk_context* context, const JsonToken& token, OpenValues& open) {
  constexpr duk_uint_t own_data = DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE |
                                  DUK_DEFPROP_SET_ENUMERABLE | DUK_DEFPROP_SET_CONFIGURABLE;
  switch (token.kind()) {
    case JsonToken::Kind::object_start:
    case JsonToken::Kind::array_start:
      duk_require_stack(context, 4);
      ++open.depth;
      open.in_array[open.depth] = token.kind() == JsonToken::Kind::array_start;
      open.next_index[open.depth] = 0;
      if (open.in_array[open.depth]) {
        duk_push_array(context);
      } else {
        duk_push_object(context);
      }
      return;
    case JsonToken::Kind::key:
      duk_push_lstring(context, token.text().data(), token.text().size());
      return;
    case JsonToken::Kind::object_end:
    case JsonToken::Kind::array_end:
      --open.depth;
      break;
    case JsonToken::Kind::null:
      duk_push_null(context);
      break;
    case JsonToken::Kind::no:
      duk_push_false(context);
      break;
    case JsonToken::Kind::yes:
      duk_push_true(context);
      break;
    case JsonToken::Kind::number:
      duk_push_number(context, token.number());
      break;
    case JsonToken::Kind::number_text:
      // Rounded as the engine's JSON reader rounds: both use its own conversion.
      duk_push_lstring(context, token.text().data(), token.text().size());
      duk_to_number(context, -1);
      break;
    case JsonToken::Kind::string:
      duk_push_lstring(context, token.text().data(), token.text().size());
      break;
  }
  // A whole value is on top: it becomes the next element or the member whose key is below it.
  if (open.depth == 0) {
    return;
  }
  if (open.in_array[open.depth]) {
    duk_push_uint(context, open.next_index[open.depth]++);
    duk_swap_top(context, -2);
  }
  duk_def_prop(context, -3, own_data);
}

// Builds the value of a tape. Each block of the tape is let go, and its bytes given back to the
// engine's budget, as soon as its tokens are built, so that the tape and the value hardly take
// memory at the same time.
void push_tape(duk_context* context, JsonTape& tape, EngineMemory& memory) {
  OpenValues open;
  for (std::size_t block = 0; block < tape.block_count(); ++block) {
    const JsonToken* tokens = tape.block(block);
    const std::size_t count = tape.tokens_in_block(block);
    for (std::size_t i = 0; i < count; ++i) {
      push_token(context, tokens[i], open);
    }
    memory.let_go(tape.let_go_block(block));
  }
}

duk_ret_t decode_json_into(duk_context* context, void* data) {
  const auto& request = *static_cast<const JsonInto*>(data);
  if (request.tape != nullptr) {
    push_tape(context, *request.tape, *request.memory);
  } else {
    duk_push_lstring(context, request.text.data(), request.text.size());
    duk_json_decode(context, -1);
  }
  duk_put_global_lstring(context, request.name.data(), request.name.size());
  duk_push_undefined(context);
  return 1;
}

// Sets every own enumerable property of the global object to undefined, without calling a
// setter; stops at one that cannot be set. What the scripts stored is then freed by reference
// counts, in one pass. Left to duk_destroy_heap, a heap full of data costs more per value the
// larger it is: a 10,000-song chart took longer to free than to parse.
duk_ret_t release_globals(duk_context* context, void*) {
  duk_push_global_object(context);
  duk_enum(context, -1, DUK_ENUM_OWN_PROPERTIES_ONLY);
  while (duk_next(context, -1, 0)) {
    duk_push_undefined(context);
    duk_def_prop(context, -4, DUK_DEFPROP_HAVE_VALUE);
  }
  return 0;
}

// The globals as remembered: a bare object in the heap stash, out of reach of every script.
constexpr const char* remembered_globals_key = "remembered globals";
constexpr duk_uint_t every_own_property =
    DUK_ENUM_OWN_PROPERTIES_ONLY | DUK_ENUM_INCLUDE_NONENUMERABLE;

duk_ret_t remember_globals_now(duk_context* context, void*) {
  duk_push_heap_stash(context);
  duk_push_bare_object(context);
  duk_push_global_object(context);
  duk_enum(context, -1, every_own_property);
  while (duk_next(context, -1, 1)) {  // [stash copy global enum name value]
    duk_put_prop(context, -5);
  }
  duk_pop_2(context);
  duk_put_prop_string(context, -2, remembered_globals_key);
  duk_push_undefined(context);
  return 1;
}

duk_ret_t restore_remembered_globals(duk_context* context, void*) {
  duk_push_heap_stash(context);
  if (!duk_get_prop_string(context, -1, remembered_globals_key)) {
    duk_error(context, DUK_ERR_ERROR, "no globals remembered");
  }
  const duk_idx_t remembered = duk_get_top_index(context);
  duk_push_global_object(context);
  const duk_idx_t global = duk_get_top_index(context);
  duk_enum(context, global, every_own_property);
  const duk_idx_t names = duk_get_top_index(context);
  while (duk_next(context, names, 0)) {  // [... name]
    duk_dup_top(context);
    if (duk_has_prop(context, remembered)) {
      duk_dup_top(context);
      duk_get_prop(context, remembered);  // [... name value]
      duk_def_prop(context, global, DUK_DEFPROP_HAVE_VALUE);
      continue;
    }
    duk_dup_top(context);
    duk_get_prop_desc(context, global, 0);  // [... name descriptor]
    duk_get_prop_string(context, -1, "configurable");
    const bool configurable = duk_to_boolean(context, -1) != 0;
    duk_pop_2(context);
    if (configurable) {
      duk_del_prop(context, global);
    } else {
      duk_push_undefined(context);
      duk_def_prop(context, global, DUK_DEFPROP_HAVE_VALUE);
    }
  }
  duk_pop(context);
  duk_enum(context, remembered, every_own_property);
  while (duk_next(context, -1, 0)) {
    if (!duk_has_prop(context, global)) {
      duk_error(context, DUK_ERR_ERROR, "a global is gone");
    }
  }
  duk_push_undefined(context);
  return 1;
}

}  // namespace

void Engine::HeapCloser::operator()(duk_hthread* context) const {
  duk_safe_call(context, &release_globals, nullptr, 0, 0);
  duk_destroy_heap(context);
}

std::shared_ptr<Engine> Engine::create(std::size_t memory_limit) {
  auto engine = std::make_shared<Engine>(Key{}, memory_limit);
  engine->heap_.reset(duk_create_heap(&Engine::allocate, &Engine::reallocate, &Engine::release,
                                      &engine->memory_, &on_fatal));
  if (!engine->heap_) {
    return nullptr;
  }
  return engine;
}

Engine::~Engine() = default;

void* Engine::allocate(void* memory, std::size_t size) {
  return static_cast<EngineMemory*>(memory)->allocate(size);
}

void* Engine::reallocate(void* memory, void* block, std::size_t size) {
  return static_cast<EngineMemory*>(memory)->reallocate(block, size);
}

void Engine::release(void* memory, void* block) {
  static_cast<EngineMemory*>(memory)->release(block);
}

std::size_t Engine::memory_in_use() const {
  return memory_.in_use();
}

std::size_t Engine::memory_reserved() const {
  return memory_.reserved();
}

bool Engine::remember_globals() {
  return call_for_effect(&remember_globals_now, nullptr);
}

bool Engine::restore_globals() {
  return call_for_effect(&restore_remembered_globals, nullptr);
}

bool Engine::call_protected(duk_ret_t (*function)(duk_context*, void*), void* data) {
  duk_context* context = heap_.get();
  if (duk_safe_call(context, function, data, 0, 1) != DUK_EXEC_SUCCESS) {
    duk_pop(context);
    return false;
  }
  return true;
}

bool Engine::call_for_effect(duk_ret_t (*function)(duk_context*, void*), void* data) {
  if (!call_protected(function, data)) {
    return false;
  }
  duk_pop(heap_.get());
  return true;
}

bool Engine::evaluate(std::string_view script, ReadAs read_as) {
  scripts_ran_ = true;
  const std::string source = to_engine_text(script);
  Script call{source, read_as};
  return call_protected(&evaluate_script, &call);
}

bool Engine::add_code(std::string_view script) {
  std::string source = to_engine_text(script);
  CompiledProgram& compiled = last_compiled_program();
  if (compiled.source != source || compiled.bytecode.empty()) {
    Script call{source, ReadAs::nothing};
    if (!call_protected(&compile_program, &call)) {
      return false;
    }
    duk_size_t size = 0;
    const void* bytecode = duk_get_buffer(heap_.get(), -1, &size);
    compiled.bytecode.assign(static_cast<const char*>(bytecode), size);
    compiled.source = std::move(source);
    duk_pop(heap_.get());
  }
  std::string_view bytecode = compiled.bytecode;
  return call_for_effect(&load_and_run_program, &bytecode);
}

bool Engine::run(std::string_view script) {
  if (!evaluate(script, ReadAs::nothing)) {
    return false;
  }
  duk_pop(heap_.get());
  return true;
}

std::string Engine::eval_text(std::string_view script) {
  if (!evaluate(script, ReadAs::text)) {
    return {};
  }
  return take_text();
}

double Engine::eval_number(std::string_view script) {
  if (!evaluate(script, ReadAs::number)) {
    return 0;
  }
  return take_number();
}

bool Engine::eval_boolean(std::string_view script) {
  if (!evaluate(script, ReadAs::boolean)) {
    return false;
  }
  return take_boolean();
}

std::string Engine::take_text() {
  duk_context* context = heap_.get();
  duk_size_t length = 0;
  const char* bytes = duk_get_lstring(context, -1, &length);
  std::string text = from_engine_text(std::string_view(bytes, length));
  duk_pop(context);
  return text;
}

double Engine::take_number() {
  const double number = duk_get_number(heap_.get(), -1);
  duk_pop(heap_.get());
  return number;
}

bool Engine::take_boolean() {
  const bool value = duk_get_boolean(heap_.get(), -1) != 0;
  duk_pop(heap_.get());
  return value;
}

void Engine::set_member_lookups(bool on) {
  member_lookups_on = on;
}

bool Engine::look_up(std::string_view expression, Query query) {
  switch (lookup_shape(expression)) {
    case Shape::rejected:
      return false;
    case Shape::member_chain: {
      MemberQuery request{expression, query};
      return call_protected(&answer_member_query, &request);
    }
    case Shape::other:
      break;
  }
  switch (query) {
    case Query::is_null:
      return evaluate(std::string(expression) + "==null", ReadAs::boolean);
    case Query::type_name:
      return evaluate("typeof (" + std::string(expression) + ")", ReadAs::text);
    case Query::text:
      return evaluate(expression, ReadAs::text);
    case Query::number:
      return evaluate(expression, ReadAs::number);
    case Query::array_length:
      return evaluate("Array.isArray(" + std::string(expression) + ") ? " +
                          std::string(expression) + ".length : -1",
                      ReadAs::number);
    case Query::text_or_number:
    case Query::count:
      break;  // only ever looked up
  }
  return false;
}

bool Engine::is_null(std::string_view expression) {
  if (!look_up(expression, Query::is_null)) {
    return false;
  }
  return take_boolean();
}

std::string Engine::type_name(std::string_view expression) {
  if (!look_up(expression, Query::type_name)) {
    return {};
  }
  return take_text();
}

std::string Engine::value_text(std::string_view expression) {
  if (!look_up(expression, Query::text)) {
    return {};
  }
  return take_text();
}

double Engine::value_number(std::string_view expression) {
  if (!look_up(expression, Query::number)) {
    return 0;
  }
  return take_number();
}

std::optional<Engine::TextOrNumber> Engine::look_up_text_or_number(std::string_view expression) {
  switch (lookup_shape(expression)) {
    case Shape::other:
      return std::nullopt;
    case Shape::rejected:
      return TextOrNumber{};
    case Shape::member_chain:
      break;
  }
  MemberQuery request{expression, Query::text_or_number};
  if (!call_protected(&answer_member_query, &request)) {
    return TextOrNumber{};
  }
  if (duk_get_type(heap_.get(), -1) == DUK_TYPE_NUMBER) {
    return TextOrNumber{{}, take_number()};
  }
  return TextOrNumber{take_text(), std::nullopt};
}

std::optional<double> Engine::look_up_count(std::string_view expression) {
  if (scripts_ran_) {
    return std::nullopt;
  }
  switch (lookup_shape(expression)) {
    case Shape::other:
      return std::nullopt;
    case Shape::rejected:
      return 0;  // get__count(E) fails to compile, and a failed evaluation reads as 0
    case Shape::member_chain:
      break;
  }
  MemberQuery request{expression, Query::count};
  if (!call_protected(&answer_member_query, &request)) {
    return 0;
  }
  return take_number();
}

std::optional<std::size_t> Engine::array_length(std::string_view expression) {
  if (!look_up(expression, Query::array_length)) {
    return std::nullopt;
  }
  const double length = take_number();
  if (!(length >= 0 && length <= 4294967295.0)) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(length);
}

bool Engine::parse_json_into(std::string_view global_name, std::string_view json_text) {
  const std::string name = to_engine_text(global_name);
  std::string text = to_engine_text(json_text);
  // One tape for every parse on the thread, so that its blocks keep their memory.
  thread_local JsonTape tape;
  bool taped = false;
  if (json_tapes_on) {
    // The tape counts against the budget: it may take what the engine could still take, and
    // is held as in use while the engine builds from it.
    tape.set_room(memory_.room());
    taped = read_json_tape(text, tape) && memory_.hold(tape.bytes());
    if (!taped) {
      tape.clear();
      // Read in place: the engine reads the text afresh.
      text = to_engine_text(json_text);
    }
  }
  JsonInto request{name, text, taped ? &tape : nullptr, &memory_};
  const bool parsed = call_for_effect(&decode_json_into, &request);
  if (taped) {
    memory_.let_go(tape.bytes());  // what push_tape has not given back yet
  }
  tape.clear();
  return parsed;
}

void Engine::set_json_tapes(bool on) {
  json_tapes_on = on;
}

bool Engine::set_null(std::string_view global_name) {
  return call_for_effect(&put_null, &global_name);
}

}  // namespace hc
