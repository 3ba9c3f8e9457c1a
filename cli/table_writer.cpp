#include "cli/table_writer.h"

#include <algorithm>
#include <string_view>

#include "text/json_quote.h"

namespace hc {
namespace {

std::string tsv_field(std::string_view value) {
  std::string field;
  for (const char c : value) {
    switch (c) {
      case '\\':
        field += "\\\\";
        break;
      case '\t':
        field += "\\t";
        break;
      case '\r':
        field += "\\r";
        break;
      case '\n':
        field += "\\n";
        break;
      default:
        field += c;
    }
  }
  return field;
}

std::string csv_field(std::string_view value) {
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
    return std::string(value);
  }
  std::string field = "\"";
  for (const char c : value) {
    field += c;
    if (c == '"') {
      field += '"';
    }
  }
  return field + "\"";
}

bool is_decimal(std::string_view text) {
  const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  return !digits.empty() &&
         std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
}

std::string json_value(const TableColumn& column, const std::string& cell) {
  switch (column.kind) {
    case CellKind::integer:
      return is_decimal(cell) ? cell : json_quote(cell);
    case CellKind::boolean:
      return cell == "true" ? "true" : "false";
    case CellKind::text:
      break;
  }
  return json_quote(cell);
}

template <typename Field>
std::string delimited(const Table& table, char separator, std::string_view line_end, Field field) {
  std::string text;
  const auto add_line = [&](const auto& cells, auto cell_of) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) {
        text += separator;
      }
      text += field(cell_of(cells[i]));
    }
    text += line_end;
  };
  add_line(table.columns, [](const TableColumn& c) -> std::string_view { return c.name; });
  for (const auto& row : table.rows) {
    add_line(row, [](const std::string& cell) -> std::string_view { return cell; });
  }
  return text;
}

std::string json_table(const Table& table) {
  if (table.rows.empty()) {
    return "[]\n";
  }
  std::string text = "[\n";
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    text += "  {";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      text += i > 0 ? ", " : "";
      text +=
          json_quote(table.columns[i].name) + ": " + json_value(table.columns[i], table.rows[r][i]);
    }
    text += r + 1 < table.rows.size() ? "},\n" : "}\n";
  }
  return text + "]\n";
}

}  // namespace

std::string write_table(const Table& table, ExportFormat format) {
  switch (format) {
    case ExportFormat::csv:
      return delimited(table, ',', "\r\n", csv_field);
    case ExportFormat::json:
      return json_table(table);
    case ExportFormat::tsv:
      break;
  }
  return delimited(table, '\t', "\n", tsv_field);
}

}  // namespace hc
