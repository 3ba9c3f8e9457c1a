/*
 * Thin wrappers over the SQLite C API: SqliteDatabase owns a connection and SqliteStatement a
 * prepared statement. Each call reports success as a bool or a Result and leaves SQLite's message
 * to be read from error(). Column reads turn NULL into empty text or zero.
 */
#include "archive/sqlite_database.h"

namespace hc {

// Parameter indexes start at 1. SQLITE_TRANSIENT makes SQLite copy the text, so the view need not
// outlive the call.
bool SqliteStatement::bind(int index, std::string_view text) {
  return sqlite3_bind_text64(statement_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT,
                             SQLITE_UTF8) == SQLITE_OK;
}

bool SqliteStatement::bind(int index, std::int64_t number) {
  return sqlite3_bind_int64(statement_.get(), index, number) == SQLITE_OK;
}

bool SqliteStatement::bind_null(int index) {
  return sqlite3_bind_null(statement_.get(), index) == SQLITE_OK;
}

// Returns SQLite's own code, which callers compare with SQLITE_ROW and SQLITE_DONE.
int SqliteStatement::step() {
  return sqlite3_step(statement_.get());
}

void SqliteStatement::reset() {
  sqlite3_reset(statement_.get());
  // Clearing the bindings makes any parameter that is not bound again NULL when the statement is
  // reused.
  sqlite3_clear_bindings(statement_.get());
}

// NULL gives an empty string. The byte count keeps any embedded NUL characters.
std::string SqliteStatement::text(int column) {
  const unsigned char* text = sqlite3_column_text(statement_.get(), column);
  if (text == nullptr) {
    return {};
  }
  return {reinterpret_cast<const char*>(text),
          static_cast<std::size_t>(sqlite3_column_bytes(statement_.get(), column))};
}

// NULL gives 0.
std::int64_t SqliteStatement::number(int column) {
  return sqlite3_column_int64(statement_.get(), column);
}

Result<SqliteDatabase> SqliteDatabase::open(const std::string& path, int flags) {
  // Debian's SQLite reads every name that begins with "file:" as a URI, whatever the flags say:
  // a file of such a name is named through its folder instead.
  const bool named_like_uri = (flags & SQLITE_OPEN_URI) == 0 && path.starts_with("file:");
  sqlite3* handle = nullptr;
  const int result =
      sqlite3_open_v2((named_like_uri ? "./" + path : path).c_str(), &handle, flags, nullptr);
  SqliteDatabase database(handle);  // owns the handle, which SQLite gives even on failure
  if (result != SQLITE_OK) {
    return ErrorText{handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(result)};
  }
  // From here on, error codes carry SQLite's extended detail; SQLITE_ROW and SQLITE_DONE are
  // unchanged.
  sqlite3_extended_result_codes(handle, 1);
  return database;
}

Result<SqliteStatement> SqliteDatabase::prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  // Only the first statement in sql is prepared; anything after it is ignored.
  if (sqlite3_prepare_v2(database_.get(), sql.data(), static_cast<int>(sql.size()), &statement,
                         nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return ErrorText{error()};
  }
  return SqliteStatement(statement);
}

bool SqliteDatabase::execute(const char* sql) {
  // Runs every statement in sql in turn and stops at the first error.
  return sqlite3_exec(database_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string SqliteDatabase::error() const {
  return sqlite3_errmsg(database_.get());
}

std::int64_t SqliteDatabase::last_insert_rowid() const {
  return sqlite3_last_insert_rowid(database_.get());
}

// In SQLite a busy timeout and a busy handler replace each other, so the one set last is the one
// in force.
void SqliteDatabase::set_busy_timeout(int milliseconds) {
  sqlite3_busy_timeout(database_.get(), milliseconds);
}

void SqliteDatabase::set_busy_handler(int (*handler)(void*, int), void* context) {
  sqlite3_busy_handler(database_.get(), handler, context);
}

bool SqliteDatabase::define_function(const char* name, int arguments,
                                     void (*function)(sqlite3_context*, int, sqlite3_value**)) {
  return sqlite3_create_function_v2(database_.get(), name, arguments,
                                    SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, function, nullptr,
                                    nullptr, nullptr) == SQLITE_OK;
}

// 1 means the main database was opened read-only; SQLite gives -1 when there is no such database.
bool SqliteDatabase::read_only() const {
  return sqlite3_db_readonly(database_.get(), "main") == 1;
}

}  // namespace hc
