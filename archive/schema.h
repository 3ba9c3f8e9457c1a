#pragma once

#include <cstdint>

#include "archive/sqlite_database.h"
#include "text/result.h"

namespace hc {

// The archive's tables, version 2: each comment's texts once, and per run only where it stood.
//   runs(run_id, started_at, finished_at, service_root, songs, failed)
//   songs(run_id, song_number, artist, title, song_id, thread_id)
//   comment_texts(comment_id, thread_id, nickname, content, time, time_utc, avatar_url)
//   comment_runs(run_id, comment_id, number, hot, likes, avatar_url)
//   the view comments(run_id, thread_id, number, hot, nickname, content, time, avatar_url,
//                     likes, time_utc, likes_count): version 1's table and two columns more
// A comment is the same across runs when its thread, nickname, text and time are. Values are
// the export's texts, numbers as integers and hot as 0 or 1. PRAGMA user_version holds the
// version, PRAGMA application_id marks the file as ours.
inline constexpr int archive_version = 2;
inline constexpr std::int32_t archive_application_id = 0x48434d54;  // "HCMT"

enum class Contents { empty, version_1, current };

// What the database holds: nothing yet, our tables of version 1, or of this version; otherwise
// one line saying why it is not ours. Only reads.
Result<Contents> contents_of(SqliteDatabase& database);

// Inside the caller's transaction: the tables of an empty database.
Result<bool> make_tables(SqliteDatabase& database);

// Inside the caller's transaction, after rows were added: the statistics by which SQLite picks
// an index, from a sample so that it stays quick in a large archive. Without them it walks a
// whole run for each comment of the README's query of new comments.
Result<bool> refresh_statistics(SqliteDatabase& database);

// Inside the caller's transaction: version 1's comments table becomes version 2's tables and
// the view, every row kept, time_utc from the time texts.
Result<bool> upgrade_from_version_1(SqliteDatabase& database);

}  // namespace hc
