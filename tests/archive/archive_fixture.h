#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/test_folder.h"

namespace hc::testing {

namespace fs = std::filesystem;

using Rows = std::vector<std::vector<std::string>>;

// The rows of a query on a connection of the test's own, each column as text ("NULL" for NULL).
inline Rows query(const fs::path& database, const std::string& sql) {
  sqlite3* handle = nullptr;
  Rows rows;
  if (sqlite3_open_v2(database.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << database;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(handle);
  }
  int step = SQLITE_ROW;
  while (statement != nullptr && (step = sqlite3_step(statement)) == SQLITE_ROW) {
    std::vector<std::string>& row = rows.emplace_back();
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const auto* text = sqlite3_column_text(statement, i);
      row.emplace_back(text == nullptr ? "NULL" : reinterpret_cast<const char*>(text));
    }
  }
  if (statement != nullptr && step != SQLITE_DONE) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(handle);
  }
  sqlite3_finalize(statement);
  sqlite3_close(handle);
  return rows;
}

inline std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of its own for each test, removed after it.
class ArchiveFolder : public ::testing::Test {
 protected:
  // A copy of a version 1 archive as the program made it before version 2 (built from commit
  // e6ce8ed): two runs against the demo service, whose chart was cut to its first three songs
  // on the way, so that the file stays small.
  fs::path version_1_copy(const std::string& name) const {
    const fs::path copy = folder_ / name;
    fs::copy_file(fs::path(HOTCOMMENTS_SOURCE_DIR) / "tests/archive/fixtures/archive_v1.sqlite",
                  copy);
    return copy;
  }

  TestFolder test_folder_{"hotcomments_archive"};
  const fs::path folder_ = test_folder_.path();
};

}  // namespace hc::testing
