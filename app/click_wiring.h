#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/service_dialog.h"

namespace hc {

class MainWindow;
class WindowControls;
class Workflow;

// Connects the window's three events to their handlers: the button to load_chart, a click in
// SongList to load_hot_comments, a click in CommentList to show_comment. The program and the
// tests that drive the whole window both wire it here. While no service is configured, the
// button and SongList send nothing: given a settings place, their click asks for the service
// in the dialog and goes on once it is given; without one, it tells where the service's address
// goes, in the settings file named here. With a place, the button's menu opens the dialog too.
void wire_clicks(MainWindow& window, Workflow& workflow, WindowControls& controls,
                 std::string settings_file, std::optional<SettingsPlace> place = std::nullopt);

// Opens an address in the desktop's web browser; tests put a recorder in its place.
using UrlOpener = std::function<void(const QUrl&)>;

// The page of a song on the service: service_root_url + "/song?id=" + the id, the id
// percent-encoded so that it stays one query value.
QUrl song_page_url(std::string_view service_root_url, const QString& song_id);

// Opens the page of the song whose row menu asked for it, on the service the handlers use now.
// Without an opener, xdg-open opens it, and a failure is told as a failed click is.
void wire_song_pages(MainWindow& window, const Workflow& workflow, WindowControls& controls,
                     UrlOpener open = {});

}  // namespace hc
