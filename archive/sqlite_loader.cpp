// SQLite loaded on its first call rather than when the program starts: the window's first view
// never reads the archive, and mapping and binding the library cost its start about a twentieth
// of its processor time. These definitions take the place of the library's functions that the
// archive calls, and forward each call to the library.
//
// Hidden, so that they never stand in for SQLite's own functions inside SQLite.
#include <dlfcn.h>

#include "text/late_library.h"

#pragma GCC visibility push(hidden)
#include <sqlite3.h>

namespace {

// The library's name comes from the build as a macro. It is a constexpr array so that it can be
// the template argument of Library, and each name gives its own Library type.
constexpr char library_name[] = HOTCOMMENTS_SQLITE_LIBRARY;
using Library = hc::late::Library<library_name>;

// This is the text that sqlite3_errmsg and sqlite3_errstr give when the library is not there.
// Callers then get a readable message instead of a null pointer.
const char* const missing = "SQLite (libsqlite3) could not be loaded";
// The null pointer has the exact return type of the text getters, so the fallback matches what
// sqlite3_column_text and sqlite3_value_text return.
const unsigned char* const no_text = nullptr;

}  // namespace

extern "C" {

// The template argument is this very definition, which is hidden and so never SQLite's own; the
// string is the name looked up in the library.
int sqlite3_open_v2(const char* file, sqlite3** database, int flags, const char* vfs) {
  // The check comes first so that *database is set to null when the library is missing. A caller
  // may read that handle after a failed open, and a plain fallback return would leave it unset.
  if (Library::real_function<&sqlite3_open_v2>("sqlite3_open_v2") == nullptr) {
    *database = nullptr;
    return SQLITE_CANTOPEN;
  }
  return Library::call<&sqlite3_open_v2>("sqlite3_open_v2", SQLITE_CANTOPEN, file, database, flags,
                                         vfs);
}

// SQLITE_OK is the fallback because, without the library, no connection was ever opened, so there
// is nothing left to close.
int sqlite3_close_v2(sqlite3* database) {
  return Library::call<&sqlite3_close_v2>("sqlite3_close_v2", SQLITE_OK, database);
}

const char* sqlite3_errmsg(sqlite3* database) {
  return Library::call<&sqlite3_errmsg>("sqlite3_errmsg", missing, database);
}

const char* sqlite3_errstr(int code) {
  return Library::call<&sqlite3_errstr>("sqlite3_errstr", missing, code);
}

int sqlite3_extended_result_codes(sqlite3* database, int on) {
  return Library::call<&sqlite3_extended_result_codes>("sqlite3_extended_result_codes",
                                                       SQLITE_ERROR, database, on);
}

int sqlite3_busy_timeout(sqlite3* database, int milliseconds) {
  return Library::call<&sqlite3_busy_timeout>("sqlite3_busy_timeout", SQLITE_ERROR, database,
                                              milliseconds);
}

int sqlite3_busy_handler(sqlite3* database, int (*handler)(void*, int), void* context) {
  return Library::call<&sqlite3_busy_handler>("sqlite3_busy_handler", SQLITE_ERROR, database,
                                              handler, context);
}

// SQLite itself returns -1 when the name matches no database of the connection. The same value
// stands for "no library" here.
int sqlite3_db_readonly(sqlite3* database, const char* name) {
  return Library::call<&sqlite3_db_readonly>("sqlite3_db_readonly", -1, database, name);
}

int sqlite3_exec(sqlite3* database, const char* sql, int (*on_row)(void*, int, char**, char**),
                 void* context, char** error) {
  return Library::call<&sqlite3_exec>("sqlite3_exec", SQLITE_ERROR, database, sql, on_row, context,
                                      error);
}

// Zero is also what SQLite gives when the connection has inserted no row yet.
sqlite3_int64 sqlite3_last_insert_rowid(sqlite3* database) {
  return Library::call<&sqlite3_last_insert_rowid>("sqlite3_last_insert_rowid", sqlite3_int64{0},
                                                   database);
}

int sqlite3_create_function_v2(sqlite3* database, const char* name, int arguments, int encoding,
                               void* context,
                               void (*function)(sqlite3_context*, int, sqlite3_value**),
                               void (*step)(sqlite3_context*, int, sqlite3_value**),
                               void (*final)(sqlite3_context*), void (*destroy)(void*)) {
  return Library::call<&sqlite3_create_function_v2>("sqlite3_create_function_v2", SQLITE_ERROR,
                                                    database, name, arguments, encoding, context,
                                                    function, step, final, destroy);
}

int sqlite3_prepare_v2(sqlite3* database, const char* sql, int bytes, sqlite3_stmt** statement,
                       const char** tail) {
  return Library::call<&sqlite3_prepare_v2>("sqlite3_prepare_v2", SQLITE_ERROR, database, sql,
                                            bytes, statement, tail);
}

// With SQLITE_ERROR, a loop that waits for SQLITE_ROW or SQLITE_DONE stops rather than spinning.
int sqlite3_step(sqlite3_stmt* statement) {
  return Library::call<&sqlite3_step>("sqlite3_step", SQLITE_ERROR, statement);
}

int sqlite3_reset(sqlite3_stmt* statement) {
  return Library::call<&sqlite3_reset>("sqlite3_reset", SQLITE_ERROR, statement);
}

int sqlite3_clear_bindings(sqlite3_stmt* statement) {
  return Library::call<&sqlite3_clear_bindings>("sqlite3_clear_bindings", SQLITE_ERROR, statement);
}

// As with close, a statement cannot exist without the library, so its deleter's finalize is
// treated as done.
int sqlite3_finalize(sqlite3_stmt* statement) {
  return Library::call<&sqlite3_finalize>("sqlite3_finalize", SQLITE_OK, statement);
}

int sqlite3_bind_null(sqlite3_stmt* statement, int index) {
  return Library::call<&sqlite3_bind_null>("sqlite3_bind_null", SQLITE_ERROR, statement, index);
}

int sqlite3_bind_int64(sqlite3_stmt* statement, int index, sqlite3_int64 value) {
  return Library::call<&sqlite3_bind_int64>("sqlite3_bind_int64", SQLITE_ERROR, statement, index,
                                            value);
}

int sqlite3_bind_text64(sqlite3_stmt* statement, int index, const char* text, sqlite3_uint64 bytes,
                        void (*destroy)(void*), unsigned char encoding) {
  return Library::call<&sqlite3_bind_text64>("sqlite3_bind_text64", SQLITE_ERROR, statement, index,
                                             text, bytes, destroy, encoding);
}

// A length of 0 goes with the null text of sqlite3_column_text below, so a reader copies nothing.
int sqlite3_column_bytes(sqlite3_stmt* statement, int column) {
  return Library::call<&sqlite3_column_bytes>("sqlite3_column_bytes", 0, statement, column);
}

sqlite3_int64 sqlite3_column_int64(sqlite3_stmt* statement, int column) {
  return Library::call<&sqlite3_column_int64>("sqlite3_column_int64", sqlite3_int64{0}, statement,
                                              column);
}

const unsigned char* sqlite3_column_text(sqlite3_stmt* statement, int column) {
  return Library::call<&sqlite3_column_text>("sqlite3_column_text", no_text, statement, column);
}

int sqlite3_value_bytes(sqlite3_value* value) {
  return Library::call<&sqlite3_value_bytes>("sqlite3_value_bytes", 0, value);
}

const unsigned char* sqlite3_value_text(sqlite3_value* value) {
  return Library::call<&sqlite3_value_text>("sqlite3_value_text", no_text, value);
}

// The result setters return nothing, so call_for_effect takes no fallback value.
void sqlite3_result_null(sqlite3_context* context) {
  Library::call_for_effect<&sqlite3_result_null>("sqlite3_result_null", context);
}

void sqlite3_result_text(sqlite3_context* context, const char* text, int bytes,
                         void (*destroy)(void*)) {
  Library::call_for_effect<&sqlite3_result_text>("sqlite3_result_text", context, text, bytes,
                                                 destroy);
}

}  // extern "C"

#pragma GCC visibility pop
