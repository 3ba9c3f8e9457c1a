#include "json/script_json.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

#include "json/engine_text.h"
#include "json/support_script.h"
#include "text/characters.h"
#include "text/find.h"
#include "text/markers.h"
#include "text/numbers.h"
#include "text/split.h"

namespace hc {
namespace {

// Texts are zero-terminated: whatever follows a zero byte is not part of them.
std::string_view text_of(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

std::string_view quote_for(bool is_json) {
  return is_json ? "" : "'";
}

std::string index_text(std::int32_t index) {
  return number_to_text(std::int64_t{index});
}

// A character of more than one byte (or a lone lead byte) as script escapes of the code units
// it becomes in the engine on its own: U+FFFD for bytes that form no valid character, a pair for
// a character beyond the Basic Multilingual Plane. Left as bytes, a byte that forms no character
// with the next could take the backslash of an escape after it and so free an apostrophe.
std::string escaped_character(std::string_view character) {
  static constexpr std::string_view hex_digits = "0123456789ABCDEF";
  // The engine's form holds sequences of one to three bytes only, one code unit each.
  const std::string engine = to_engine_text(character);
  const auto byte = [&engine](std::size_t i) {
    return i < engine.size() ? static_cast<unsigned char>(engine[i]) & 0x3Fu : 0u;
  };
  std::string escapes;
  for (std::size_t i = 0; i < engine.size();) {
    const auto lead = static_cast<unsigned char>(engine[i]);
    unsigned unit = lead;
    if (lead >= 0xE0) {
      unit = (lead & 0x0Fu) << 12 | byte(i + 1) << 6 | byte(i + 2);
      i += 3;
    } else if (lead >= 0xC0) {
      unit = (lead & 0x1Fu) << 6 | byte(i + 1);
      i += 2;
    } else {
      i += 1;
    }
    escapes += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
      escapes += hex_digits[(unit >> shift) & 0x0Fu];
    }
  }
  return escapes;
}

// A plain value as the body of a script string literal between apostrophes. The value is read
// character by character as every text rule reads it; a character of more than one byte is
// written as escapes, and every single byte is a character of its own, escaped where needed, so
// no value can end the literal.
std::string escape_for_literal(std::string_view value) {
  std::string out;
  out.reserve(value.size() + value.size() / 4);
  for (std::size_t i = 0; i < value.size();) {
    const std::size_t length = character_length(value, i);
    const char c = value[i];
    if (is_lead_byte(c)) {
      out += escaped_character(value.substr(i, length));
      i += length;
      continue;
    }
    ++i;
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\'':
        out += "\\'";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::int32_t truncate_to_int32(double number) {
  const double whole = std::trunc(number);
  if (!(whole >= std::numeric_limits<std::int32_t>::min() &&
        whole <= std::numeric_limits<std::int32_t>::max())) {
    return 0;
  }
  return static_cast<std::int32_t>(whole);
}

std::int32_t clamp_to_int32(std::int64_t number) {
  if (number < std::numeric_limits<std::int32_t>::min()) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (number > std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(number);
}

// The engine starts with the support script and then the globals every object has, as one
// program, so that it is compiled once per thread (Engine::add_code keeps its bytecode).
std::string_view start_script() {
  static const std::string script = std::string(support_script()) + "\r\nvar " +
                                    std::string(ScriptJson::root_global) +
                                    "={};"
                                    "var g_regexp = String.fromCharCode(9216);"
                                    "var g_reg = new RegExp(g_regexp, 'g');";
  return script;
}

// Starting an engine costs more than reading a comment answer, so an engine whose last holder
// lets go is kept for the next start on its thread, with its globals restored, when no script
// but the start script has run in it: nothing else can then differ from a new engine. An engine
// that grew large is let go, so that its memory goes back to the system.
constexpr std::size_t kept_engines = 2;
constexpr std::size_t largest_kept_engine = std::size_t{8} << 20;
std::atomic<bool> reuse_after_scripts{false};

thread_local bool engine_pool_closed = false;

struct EnginePool {
  EnginePool() { engines.reserve(kept_engines); }
  ~EnginePool() { engine_pool_closed = true; }
  EnginePool(const EnginePool&) = delete;
  EnginePool& operator=(const EnginePool&) = delete;

  std::vector<std::shared_ptr<Engine>> engines;
};

EnginePool* engine_pool() {
  if (engine_pool_closed) {
    return nullptr;
  }
  thread_local EnginePool pool;
  return &pool;
}

void take_back(std::shared_ptr<Engine> engine) {
  EnginePool* pool = engine_pool();
  if (pool == nullptr || pool->engines.size() >= kept_engines ||
      engine->memory_reserved() > largest_kept_engine ||
      (engine->scripts_ran() && !reuse_after_scripts)) {
    return;
  }
  if (engine->restore_globals() && engine->parse_json_into(ScriptJson::root_global, "{}")) {
    pool->engines.push_back(std::move(engine));
  }
}

std::shared_ptr<Engine> started_engine() {
  std::shared_ptr<Engine> engine;
  if (EnginePool* pool = engine_pool(); pool != nullptr && !pool->engines.empty()) {
    engine = std::move(pool->engines.back());
    pool->engines.pop_back();
  } else {
    engine = Engine::create();
    if (!engine) {
      return nullptr;
    }
    // Our own fixed script; should the engine refuse it, the calls that need it fail in turn.
    (void)engine->add_code(start_script());
    (void)engine->remember_globals();
  }
  // Lent to the holders: when the last lets go, the engine may be kept.
  Engine* lent = engine.get();
  return std::shared_ptr<Engine>(
      lent, [engine = std::move(engine)](Engine*) mutable { take_back(std::move(engine)); });
}

}  // namespace

// An engine starts when it is first needed: a parse right after construction then starts one
// engine, not two.
ScriptJson::ScriptJson() : engine_pending_(true) {}

ScriptJson::ScriptJson(std::shared_ptr<Engine> engine) : engine_(std::move(engine)) {}

ScriptJson::~ScriptJson() = default;

ScriptJson::ScriptJson(ScriptJson&& other) noexcept
    : engine_(std::exchange(other.engine_, nullptr)),
      engine_pending_(std::exchange(other.engine_pending_, false)) {}

ScriptJson& ScriptJson::operator=(ScriptJson&& other) noexcept {
  engine_ = std::exchange(other.engine_, nullptr);
  engine_pending_ = std::exchange(other.engine_pending_, false);
  return *this;
}

ScriptJson ScriptJson::clone() const {
  return ScriptJson(get_engine());
}

void ScriptJson::start_engine() {
  engine_pending_ = true;
  (void)engine();
}

Engine* ScriptJson::engine() const {
  if (engine_pending_) {
    engine_pending_ = false;
    engine_ = started_engine();
  }
  return engine_.get();
}

bool ScriptJson::parse(std::string_view text) {
  if (!engine_pending_ && !engine_) {
    return false;
  }
  start_engine();
  if (!engine_) {
    return false;
  }
  // The text is handed over as data: a response body never runs as a program here.
  // Text that is not JSON leaves the root null, which the check below reports.
  if (!engine_->parse_json_into(root_name_, text_of(text))) {
    (void)engine_->set_null(root_name_);
  }
  return !engine_->is_null(root_name_);
}

std::string ScriptJson::to_json() {
  run("var strScr = JSON.stringify(" + root_name_ + ")");
  return eval_text("strScr.replace(g_reg, '\\\\')");
}

void ScriptJson::set_value(std::string_view path, std::string_view value, bool is_json) {
  path = text_of(path);
  value = text_of(value);
  const std::string target = probed(path);
  if (is_json) {
    run(target + " = eval(" + std::string(value.empty() ? "{}" : value) + ")");
    return;
  }
  run("var g_Str = '" + escape_for_literal(value) + "'.replace(/\\\\/g, g_regexp)");
  run(target + " = g_Str");
}

void ScriptJson::set_value(std::string_view path, std::string& value, bool is_json) {
  if (is_json && text_of(value).empty()) {
    value = "{}";
  }
  set_value(path, std::string_view(value), is_json);
}

void ScriptJson::set_json(std::string_view path, std::string_view script) {
  run(always_dot(path) + "= eval(" + std::string(text_of(script)) + ")");
}

void ScriptJson::set_number(std::string_view path, double number) {
  run(always_dot(path) + "=" + number_to_text(number));
}

double ScriptJson::get_number(std::string_view path) {
  Engine* engine = this->engine();
  return engine ? engine->value_number(always_dot(path)) : 0;
}

std::string ScriptJson::get_json(std::string_view path) {
  return eval_text("JSON.stringify(" + always_dot(path) + ")");
}

std::string ScriptJson::get_text(std::string_view path, bool as_json) {
  path = text_of(path);
  const std::string expression = bracket_aware(path);
  if (as_json) {
    return eval_text("JSON.stringify(" + expression + ")");
  }
  Engine* engine = this->engine();
  if (!engine) {
    return {};
  }
  if (!path.starts_with('[')) {
    // A name first: the number rule applies, and type_of and get_number ask about the same
    // expression, so a plain chain is answered in one lookup.
    if (auto value = engine->look_up_text_or_number(expression)) {
      return value->number ? number_to_text(*value->number) : std::move(value->text);
    }
  }
  if (type_of(path) == ValueKind::number) {
    return number_to_text(get_number(path));
  }
  return engine->value_text(expression);
}

ScriptJson ScriptJson::get_object(std::string_view path) {
  ScriptJson copy;
  // Nothing at the path gives an empty copy, as callers expect.
  (void)copy.parse(eval_text("JSON.stringify(" + bracket_aware(text_of(path)) + ")"));
  return copy;
}

std::int32_t ScriptJson::count(std::string_view path) {
  path = text_of(path);
  const std::string expression = path.empty() ? root_name_ : bracket_aware(path);
  Engine* engine = this->engine();
  if (!engine) {
    return 0;
  }
  if (const auto length = engine->look_up_count(expression)) {
    return truncate_to_int32(*length);
  }
  return truncate_to_int32(eval_number("get__count(" + expression + ")"));
}

std::optional<std::size_t> ScriptJson::array_length(std::string_view path) {
  path = text_of(path);
  Engine* engine = this->engine();
  if (!engine) {
    return std::nullopt;
  }
  return engine->array_length(path.empty() ? root_name_ : bracket_aware(path));
}

void ScriptJson::push(std::string_view value, std::string_view path, bool is_json) {
  const std::string target = dot_unless_empty(path);
  const std::string_view quote = quote_for(is_json);
  run("if (Object.prototype.toString.call(" + target + ") != '[object Array]') { " + target +
      "=new Array();} " + target + ".push(" + std::string(quote) + std::string(text_of(value)) +
      std::string(quote) + ")");
}

ScriptJson ScriptJson::get_element_object(std::int32_t index, std::string_view path) {
  ScriptJson copy;
  // Nothing at the path gives an empty copy, as callers expect.
  (void)copy.parse(
      eval_text("JSON.stringify(" + dot_unless_empty(path) + "[" + index_text(index) + "])"));
  return copy;
}

std::string ScriptJson::get_element_text(std::int32_t index, std::string_view path, bool as_json) {
  const std::string element = dot_unless_empty(path) + "[" + index_text(index) + "]";
  if (as_json) {
    return eval_text("JSON.stringify(" + element + ")");
  }
  return eval_text(element);
}

void ScriptJson::set_element(std::int32_t index, std::string_view value, bool is_json) {
  const std::string quote(quote_for(is_json));
  run(root_name_ + "[" + index_text(index) + "]=" + quote + std::string(text_of(value)) + quote);
}

void ScriptJson::remove_element(std::int32_t index) {
  run(root_name_ + ".splice(" + index_text(index) + ",1)");
}

void ScriptJson::remove_path_element(std::string_view path) {
  path = text_of(path);
  const std::string array = always_dot(text_before(path, "["));
  const std::string index = index_text(clamp_to_int32(text_to_int64(text_between(path, "[", "]"))));
  // Spliced where it is, so that every other value stays exactly as it was (a copy through
  // text would change stored backslashes and lose lone surrogates). Only an array is changed:
  // a missing member or any other value is left alone.
  run("if (Object.prototype.toString.call(" + array + ") == '[object Array]') { " + array +
      ".splice(" + index + ",1); }");
}

void ScriptJson::delete_path(std::string_view path) {
  run("delete " + probed(text_of(path)));
}

void ScriptJson::reset_as(ValueKind kind) {
  if (kind == ValueKind::null || kind == ValueKind::object) {
    run("var " + root_name_ + "={}");
  } else if (kind == ValueKind::array) {
    run("var " + root_name_ + "=new Array()");
  }
}

void ScriptJson::assign(std::string_view value, bool is_json) {
  const std::string quote(quote_for(is_json));
  // Evaluated for the assignment only; the value it reads back is of no use here.
  (void)eval_boolean(root_name_ + "=" + quote + std::string(text_of(value)) + quote);
}

bool ScriptJson::has_path(std::string_view path) {
  return eval_boolean(always_dot(path) + " !=null");
}

std::int32_t ScriptJson::list_keys(std::vector<std::string>& keys, std::string_view path) {
  path = text_of(path);
  const std::string expression = path.empty() ? root_name_ : bracket_aware(path);
  std::string names =
      eval_text("var ary=''; for (var key in " + expression + ") {ary=ary+ key+','; }");
  // The support script may have added these two methods to every object.
  names = replace_all(names, "toJSONString,", "");
  names = replace_all(names, "parseJSON,", "");
  run("ary=null");
  keys = split(names, ",");
  return static_cast<std::int32_t>(keys.size());
}

ValueKind ScriptJson::type_of(std::string_view path) {
  path = text_of(path);
  const std::string expression = path.empty() ? root_name_ : always_dot(path);
  Engine* engine = this->engine();
  if (!engine) {
    return ValueKind::other;
  }
  if (engine->is_null(expression)) {
    return ValueKind::null;
  }
  const std::string type = engine->type_name(expression);
  if (type == "string") {
    return ValueKind::string;
  }
  if (type == "object") {
    // For the root, serialise the root itself: the bracket-aware rule would join "." to it.
    const std::string json =
        path.empty() ? eval_text("JSON.stringify(" + root_name_ + ")") : get_text(path, true);
    return json.starts_with('[') ? ValueKind::array : ValueKind::object;
  }
  if (type == "number") {
    return ValueKind::number;
  }
  if (type == "boolean") {
    return ValueKind::boolean;
  }
  return ValueKind::other;
}

void ScriptJson::clear() {
  run(root_name_ + "={}");
}

void ScriptJson::reuse_engines_after_scripts(bool on) {
  reuse_after_scripts = on;
}

std::shared_ptr<Engine> ScriptJson::get_engine() const {
  (void)engine();
  return engine_;
}

std::string ScriptJson::eval_text(std::string_view script) {
  Engine* engine = this->engine();
  return engine ? engine->eval_text(script) : std::string();
}

double ScriptJson::eval_number(std::string_view script) {
  Engine* engine = this->engine();
  return engine ? engine->eval_number(script) : 0;
}

bool ScriptJson::eval_boolean(std::string_view script) {
  Engine* engine = this->engine();
  return engine && engine->eval_boolean(script);
}

void ScriptJson::run(std::string_view script) {
  if (Engine* engine = this->engine()) {
    // The setters report nothing: a script that fails leaves the data as it was.
    (void)engine->run(script);
  }
}

std::string ScriptJson::bracket_aware(std::string_view path) const {
  path = text_of(path);
  return root_name_ + (path.starts_with('[') ? "" : ".") + std::string(path);
}

std::string ScriptJson::always_dot(std::string_view path) const {
  return root_name_ + "." + std::string(text_of(path));
}

std::string ScriptJson::dot_unless_empty(std::string_view path) const {
  path = text_of(path);
  return path.empty() ? root_name_ : always_dot(path);
}

std::string ScriptJson::probed(std::string_view path) {
  path = text_of(path);
  const bool joins_directly = !eval_text(path).empty();
  return root_name_ + (joins_directly ? "" : ".") + std::string(path);
}

}  // namespace hc
