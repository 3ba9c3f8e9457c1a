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

// The tip at a clicked control while its wait lasts.
inline constexpr const char* waiting = "正在加载…（Esc 取消）";

// The dialog that asks for the service, on the button's own menu too.
inline constexpr const char* service_settings_item = "服务设置…";
inline constexpr const char* service_dialog_title = "服务设置";
inline constexpr const char* root_url_field = "服务地址";
inline constexpr const char* host_field = "Host（可选）";
inline constexpr const char* chart_cookies_field = "榜单 Cookie（可选）";
inline constexpr const char* comment_cookies_field = "评论 Cookie（可选）";
inline constexpr const char* params_field = "params（可选）";
inline constexpr const char* enc_sec_key_field = "enc_sec_key（可选）";
inline constexpr const char* service_dialog_file = "保存到：";
inline constexpr const char* dialog_ok = "确定";
inline constexpr const char* dialog_cancel = "取消";
inline constexpr const char* field_required = "请填写服务地址，例如 https://music.example.com";
inline constexpr const char* field_placeholder = "这是占位地址，请填写真实的服务地址";

// A song page that could not be opened.
inline constexpr const char* page_not_opened = "无法打开歌曲页面";

}  // namespace hc::window_texts
