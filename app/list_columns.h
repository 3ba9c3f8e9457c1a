#pragma once

#include <Qt>

#include <array>

#include "workflow/controls.h"

namespace hc {

// One column of a list: its title, the alignment of its title and cells, and its width. A
// column of width 0 is hidden; it only holds a value for later use.
struct ListColumn {
  const char* title;  // UTF-8
  Qt::AlignmentFlag alignment;
  int width;
};

inline constexpr std::array<ListColumn, 5> song_list_columns{{
    {"序号", Qt::AlignLeft, 50},
    {"作者", Qt::AlignLeft, 50},
    {"标题", Qt::AlignHCenter, 200},
    {"id", Qt::AlignLeft, 0},
    {"commentThreadId", Qt::AlignLeft, 0},
}};

inline constexpr std::array<ListColumn, 6> comment_list_columns{{
    {"序号", Qt::AlignLeft, 50},
    {"评论人", Qt::AlignHCenter, 100},
    {"内容", Qt::AlignHCenter, 200},
    {"时间", Qt::AlignLeft, 150},
    {"头像地址", Qt::AlignLeft, 0},
    {"赞", Qt::AlignLeft, 50},
}};

// The handlers name the columns (workflow/controls.h); these tables draw them.
static_assert(song_list_columns.size() == song_column_count);
static_assert(comment_list_columns.size() == comment_column_count);

}  // namespace hc
