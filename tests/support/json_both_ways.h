#pragma once

// What the tests and fuzz targets that read JSON two ways compare: every read of a set of paths,
// and every detail of a parsed value. Header only, so that the fuzz build can use it too.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "json/script_json.h"

namespace hc::json_testing {

// A number by its bits, so that -0 and 0 differ, and every NaN is one.
inline std::string number_bits(double number) {
  if (std::isnan(number)) {
    return "NaN";
  }
  std::uint64_t bits = 0;
  std::memcpy(&bits, &number, sizeof bits);
  return std::to_string(bits);
}

// Every read of every path of the document, labelled; counts and texts first, while no script
// has run, then the reads that may run one (type_of serialises objects).
inline std::vector<std::string> read_every_path(std::string_view document,
                                                const std::vector<std::string>& paths) {
  ScriptJson json;
  std::vector<std::string> answers{json.parse(document) ? "parsed" : "not parsed"};
  for (const auto& path : paths) {
    answers.push_back("count " + path + ": " + std::to_string(json.count(path)));
    const auto length = json.array_length(path);
    answers.push_back("array length " + path + ": " + (length ? std::to_string(*length) : "none"));
    answers.push_back("text " + path + ": " + json.get_text(path));
  }
  for (const auto& path : paths) {
    answers.push_back("number " + path + ": " + number_bits(json.get_number(path)));
    answers.push_back("type " + path + ": " + std::to_string(static_cast<int>(json.type_of(path))));
    answers.push_back("text after scripts " + path + ": " + json.get_text(path));
    answers.push_back("count after scripts " + path + ": " + std::to_string(json.count(path)));
  }
  return answers;
}

// A script that defines dump(v): every detail of a value as ASCII text, strings as their code
// units, numbers in their shortest form (with -0), each own property with its attributes, and
// each object's prototype.
inline constexpr std::string_view value_dump_script = R"(
function dump(v) {
  if (v === null) return 'null';
  switch (typeof v) {
    case 'boolean': return String(v);
    case 'number': return (v === 0 && 1 / v < 0) ? '-0' : String(v);
    case 'string':
      var s = '"';
      for (var i = 0; i < v.length; i++) s += v.charCodeAt(i).toString(16) + ' ';
      return s + '"';
    case 'object':
      var names = Object.getOwnPropertyNames(v);
      var out = Array.isArray(v) ? '[' : '{';
      for (var j = 0; j < names.length; j++) {
        var d = Object.getOwnPropertyDescriptor(v, names[j]);
        out += dump(names[j]) + (d.writable ? 'w' : '') + (d.enumerable ? 'e' : '') +
               (d.configurable ? 'c' : '') + ':' + dump(d.value) + ',';
      }
      var p = Object.getPrototypeOf(v);
      return out + (p === Object.prototype ? 'O' : p === Array.prototype ? 'A' : '?') +
             (Object.isExtensible(v) ? 'x' : '');
  }
  return '?' + typeof v;
})";

}  // namespace hc::json_testing
