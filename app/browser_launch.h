#pragma once

#include <QObject>
#include <QUrl>

#include <functional>
#include <string>

namespace hc {

// Opens an address in the desktop's browser with xdg-open, which this starts itself in a
// session of its own, its output dropped, and never waits for: the browser may outlive the
// window. When xdg-open cannot start, or ends with a failure status, `failed` is called on this
// thread with why, in a few English words. Nothing is called once `context` is gone, and a
// xdg-open still running then is left to run.
void open_in_browser(const QUrl& url, QObject& context, std::function<void(std::string)> failed);

}  // namespace hc
