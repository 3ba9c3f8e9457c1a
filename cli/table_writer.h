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
// The text formats only; sqlite has a writer of its own.
std::string write_table(const Table& table, ExportFormat format);

// The same text piece by piece, so that rows can go out as they come: begin(), then row() for
// each row, then end(); the pieces joined are what write_table gives.
class TableWriter {
 public:
  TableWriter(std::vector<TableColumn> columns, ExportFormat format);

  std::string begin() const;
  // One row, its cells in the order of the columns.
  std::string row(const std::vector<std::string>& cells);
  std::string end() const;

 private:
  std::vector<TableColumn> columns_;
  ExportFormat format_;
  std::size_t rows_ = 0;
};

}  // namespace hc
