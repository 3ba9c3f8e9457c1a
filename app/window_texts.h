#pragma once

namespace hc::window_texts {

// The window's own texts, in UTF-8 for Qt: the items of the lists' menus, the names that
// screen readers announce, and the tip of a click that cannot be sent anywhere. The handlers' texts
// are in the program's code page, in workflow/code_page_texts.h; the controls' design texts are in
// the form.

// The menu of a row.
inline constexpr const char* copy_row = "复制";
inline constexpr const char* open_song_page = "打开歌曲页面";
inline constexpr const char* copy_comment = "复制评论";
inline constexpr const char* song_history = "历史…";

// The tip of a click that would send to the service while none is configured.
inline constexpr const char* service_not_configured = "未配置服务地址";

// What each control that holds data holds.
inline constexpr const char* song_list_name = "热门歌曲";
inline constexpr const char* comment_list_name = "评论";
inline constexpr const char* content_box_name = "评论内容";
inline constexpr const char* avatar_box_name = "头像";
inline constexpr const char* avatar_shown = "显示头像图片";
inline constexpr const char* avatar_empty = "没有图片";

}  // namespace hc::window_texts
