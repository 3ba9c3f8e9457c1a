#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <string>
#include <string_view>

namespace hc {

class MainWindow;
class WindowControls;
class Workflow;

// Connects the window's three events to their handlers: the button to load_chart, a click in
// SongList to load_hot_comments, a click in CommentList to show_comment. The program and the
// tests that drive the whole window both wire it here. While no service is configured, the
// button and SongList send nothing: their click tells where the service's address goes, in
// the settings file named here.
void wire_clicks(MainWindow& window, Workflow& workflow, WindowControls& controls,
                 std::string settings_file);

// Opens an address in the desktop's web browser; tests put a recorder in its place.
using UrlOpener = std::function<void(const QUrl&)>;
void open_in_browser(const QUrl& url);

// The page of a song on the service: service_root_url + "/song?id=" + the id, the id
// percent-encoded so that it stays one query value.
QUrl song_page_url(std::string_view service_root_url, const QString& song_id);

// Opens the page of the song whose row menu asked for it.
void wire_song_pages(MainWindow& window, std::string_view service_root_url,
                     UrlOpener open = open_in_browser);

}  // namespace hc
