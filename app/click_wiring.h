#pragma once

namespace hc {

class MainWindow;
class Workflow;

// Connects the window's three events to their handlers: the button to load_chart, a click in
// SongList to load_hot_comments, a click in CommentList to show_comment. The program and the
// tests that drive the whole window both wire it here.
void wire_clicks(MainWindow& window, Workflow& workflow);

}  // namespace hc
