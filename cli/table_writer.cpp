/*
 * Turns a table of text cells into CSV, TSV or JSON, either whole through write_table or row by
 * row through TableWriter, whose begin, row and end calls must come in that order. CSV and TSV
 * give a header line of column names and one line per row. JSON gives an array of objects keyed by
 * column name, with each column's kind deciding whether a cell is a number, a boolean or a string.
 * TableWriter counts rows only to place JSON's commas and closing bracket.
 */
#include "cli/table_writer.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "text/json_quote.h"

namespace hc {
namespace {

// The backslash is escaped too, so a literal backslash-t in a value stays distinct from an escaped
// tab, and each cell stays on one line and in one column.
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
  // Quoted only when needed, with each double quote inside doubled: say "hi" becomes "say ""hi""",
  // and commas and line breaks stay as they are inside the quotes.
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
  // One leading '-' is allowed; "-" alone, "+1", "1.5" and "" fail, so they are written as JSON
  // strings.
  const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  return !digits.empty() &&
         std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
}

std::string json_value(const TableColumn& column, const std::string& cell) {
  switch (column.kind) {
    case CellKind::integer:
      // Text that is not decimal, such as an empty cell, becomes a JSON string.
      return is_decimal(cell) ? cell : json_quote(cell);
    case CellKind::boolean:
      // Any cell other than exactly "true" is written as false.
      return cell == "true" ? "true" : "false";
    case CellKind::text:
      break;
  }
  return json_quote(cell);
}

std::string json_row(const std::vector<TableColumn>& columns,
                     const std::vector<std::string>& cells) {
  // Expects at least as many cells as columns; each row is one indented line.
  std::string text = "  {";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    text += i > 0 ? ", " : "";
    text += json_quote(columns[i].name) + ": " + json_value(columns[i], cells[i]);
  }
  return text + "}";
}

// The fields of one line or record, joined by the format's separator and ended.
template <typename Cells, typename Text>
std::string delimited_line(const Cells& cells, ExportFormat format, Text text_of) {
  const bool csv = format == ExportFormat::csv;
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) {
      line += csv ? ',' : '\t';
    }
    const std::string_view text = text_of(cells[i]);
    line += csv ? csv_field(text) : tsv_field(text);
  }
  // CSV records end in CRLF, TSV lines in LF.
  return line + (csv ? "\r\n" : "\n");
}

}  // namespace

std::string write_table(const Table& table, ExportFormat format) {
  TableWriter writer(table.columns, format);
  // Gives the same text as calling TableWriter row by row.
  std::string text = writer.begin();
  for (const auto& row : table.rows) {
    text += writer.row(row);
  }
  return text + writer.end();
}

TableWriter::TableWriter(std::vector<TableColumn> columns, ExportFormat format)
    : columns_(std::move(columns)), format_(format) {}

std::string TableWriter::begin() const {
  if (format_ == ExportFormat::json) {
    return "[";
  }
  return delimited_line(columns_, format_,
                        [](const TableColumn& column) -> std::string_view { return column.name; });
}

std::string TableWriter::row(const std::vector<std::string>& cells) {
  ++rows_;
  if (format_ == ExportFormat::json) {
    // The first row starts a new line after "[", and each later one is preceded by a comma.
    return (rows_ == 1 ? "\n" : ",\n") + json_row(columns_, cells);
  }
  return delimited_line(cells, format_,
                        [](const std::string& cell) -> std::string_view { return cell; });
}

std::string TableWriter::end() const {
  if (format_ == ExportFormat::json) {
    // With no rows this gives "[]\n"; otherwise the last row gets its line break here, before "]".
    return rows_ == 0 ? "]\n" : "\n]\n";
  }
  return {};
}

}  // namespace hc
