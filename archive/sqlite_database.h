#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "text/result.h"

namespace hc {

// Owners of an SQLite connection and its prepared statements. A statement must go before its
// connection: declare it after the connection it comes from.

class SqliteStatement {
 public:
  // Binds parameter `index` (from 1); false on failure.
  [[nodiscard]] bool bind(int index, std::string_view text);
  [[nodiscard]] bool bind(int index, std::int64_t number);
  [[nodiscard]] bool bind_null(int index);
  // One step: SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  // Ready for new values and another run.
  void reset();

  std::string text(int column);
  std::int64_t number(int column);

 private:
  friend class SqliteDatabase;
  struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };
  explicit SqliteStatement(sqlite3_stmt* statement) : statement_(statement) {}

  std::unique_ptr<sqlite3_stmt, Finalize> statement_;
};

class SqliteDatabase {
 public:
  // sqlite3_open_v2 with these flags (SQLITE_OPEN_READWRITE, SQLITE_OPEN_CREATE, ...). The path
  // names a file, even one that begins with "file:", unless the flags hold SQLITE_OPEN_URI. On
  // failure, SQLite's message.
  static Result<SqliteDatabase> open(const std::string& path, int flags);

  // On failure, SQLite's message.
  Result<SqliteStatement> prepare(std::string_view sql);
  // Runs statements that give no rows; false on failure (then see error()).
  [[nodiscard]] bool execute(const char* sql);
  // The message of the last failure on this connection.
  std::string error() const;
  // The rowid of the last row inserted on this connection.
  std::int64_t last_insert_rowid() const;
  // How long a statement waits for another connection's lock before it fails.
  void set_busy_timeout(int milliseconds);
  // What SQLite calls while another connection holds a lock: nonzero to try again. None for
  // no wait at all.
  void set_busy_handler(int (*handler)(void* context, int tries), void* context);
  // A function of `arguments` arguments that SQL on this connection may call.
  [[nodiscard]] bool define_function(const char* name, int arguments,
                                     void (*function)(sqlite3_context*, int, sqlite3_value**));
  // The file could not be opened for writing and SQLite opened it read-only instead.
  bool read_only() const;

 private:
  struct Close {
    void operator()(sqlite3* database) const { sqlite3_close_v2(database); }
  };
  explicit SqliteDatabase(sqlite3* database) : database_(database) {}

  std::unique_ptr<sqlite3, Close> database_;
};

}  // namespace hc
