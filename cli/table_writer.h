#pragma once

#include <string>
#include <vector>

#include "cli/command_line.h"

namespace hc {

// Rows for export: UTF-8 cells under ASCII column names.
enum class CellKind { text, integer, boolean };

struct TableColumn {
  std::string name;
  CellKind kind = CellKind::text;
};

struct Table {
  std::vector<TableColumn> columns;
  std::vector<std::vector<std::string>> rows;  // integer cells in decimal, boolean "true"/"false"
};

// TSV: a header line, "\\", "\t", "\r" and "\n" in values escaped, lines ending in LF.
// CSV (RFC 4180): a header record, fields quoted when they hold a comma, a quote, CR or LF,
// quotes doubled, CRLF after every record.
// JSON: an array of objects, integer and boolean cells as such, every other cell a string.
std::string write_table(const Table& table, ExportFormat format);

}  // namespace hc
