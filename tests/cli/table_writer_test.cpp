/*
 * Checks that write_table renders one typed table as TSV, CSV and JSON, down to the exact bytes
 * each format gives for tabs, quotes, line breaks, backslashes, control bytes and non-ASCII text,
 * and for a table with no rows.
 */
#include "cli/table_writer.h"

#include <gtest/gtest.h>

namespace hc {
namespace {

// Values that each format has to quote or escape: tab, comma, quote, CR, LF, backslash,
// a control byte and text beyond ASCII.
Table tricky_table() {
  Table table;
  // Every cell is a string; the column kind matters in the JSON output, where integer and boolean
  // cells are written without quotes.
  table.columns = {
      {"number", CellKind::integer}, {"hot", CellKind::boolean}, {"content", CellKind::text}};
  table.rows = {{"1", "true", "a\tb,c \"d\"\r\ne\\f"}, {"2", "false", "\xE4\xB8\xAD\x01 plain"}};
  return table;
}

TEST(TableWriter, Tsv) {
  // TSV escapes tab, CR, LF and backslash with a backslash, leaves commas and quotes as they are,
  // and passes other bytes through.
  EXPECT_EQ(write_table(tricky_table(), ExportFormat::tsv),
            "number\thot\tcontent\n"
            "1\ttrue\ta\\tb,c \"d\"\\r\\ne\\\\f\n"
            "2\tfalse\t\xE4\xB8\xAD\x01 plain\n");
}

TEST(TableWriter, CsvFollowsRfc4180) {
  // CSV ends rows with CRLF and quotes a cell that holds a comma, a quote or a line break,
  // doubling its quotes; backslashes and other cells stay bare.
  EXPECT_EQ(write_table(tricky_table(), ExportFormat::csv),
            "number,hot,content\r\n"
            "1,true,\"a\tb,c \"\"d\"\"\r\ne\\f\"\r\n"
            "2,false,\xE4\xB8\xAD\x01 plain\r\n");
}

TEST(TableWriter, JsonHasIntegersBooleansAndStrings) {
  EXPECT_EQ(write_table(tricky_table(), ExportFormat::json),
            "[\n"
            "  {\"number\": 1, \"hot\": true, \"content\": \"a\\tb,c \\\"d\\\"\\r\\ne\\\\f\"},\n"
            "  {\"number\": 2, \"hot\": false, \"content\": \"\xE4\xB8\xAD\\u0001 plain\"}\n"
            "]\n");
}

TEST(TableWriter, EmptyListIsAHeaderOrAnEmptyArray) {
  Table table = tricky_table();
  table.rows.clear();
  EXPECT_EQ(write_table(table, ExportFormat::tsv), "number\thot\tcontent\n");
  EXPECT_EQ(write_table(table, ExportFormat::csv), "number,hot,content\r\n");
  EXPECT_EQ(write_table(table, ExportFormat::json), "[]\n");
}

}  // namespace
}  // namespace hc
