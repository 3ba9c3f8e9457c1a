/*
 * Answers each request of a loopback server with the reply set for the longest matching path
 * prefix, or with a 404 page. Replies sit in a mutex-guarded map shared by the test's thread,
 * through set_reply and clear_replies, and the server's handler. Each lookup copies only a shared
 * pointer under the lock.
 */
#include "tests/hostile/misbehaving_server.h"

#include <map>
#include <mutex>
#include <utility>

namespace hc::hostile {

// Shared, so that a reply holding a large body is not copied for each request.
struct MisbehavingServer::Replies {
  mutable std::mutex mutex;
  std::map<std::string, std::shared_ptr<const Reply>> by_prefix;

  std::shared_ptr<const Reply> for_path(const std::string& path) const {
    std::lock_guard lock(mutex);
    std::shared_ptr<const Reply> best;
    std::size_t best_length = 0;
    for (const auto& [prefix, reply] : by_prefix) {
      // Of the prefixes that match, the longest wins: for path "/a/b/c", "/a/b" beats "/a".
      if (path.starts_with(prefix) && (best == nullptr || prefix.size() >= best_length)) {
        best = reply;
        best_length = prefix.size();
      }
    }
    return best;
  }
};

std::string http_response(int status, std::string_view content_type, std::string_view body,
                          std::string_view extra_header_lines) {
  // Any status but 200 gets the reason phrase "Oops".
  std::string response = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Oops");
  response += "\r\nContent-Type: ";
  response += content_type;
  response += "\r\n";
  // Inserted as given, so each extra line must end in CRLF.
  response += extra_header_lines;
  response += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  response += body;
  return response;
}

Reply send_bytes(std::string bytes) {
  return [bytes = std::move(bytes)](Connection& connection, const HttpRequest&) {
    connection.send(bytes);
  };
}

MisbehavingServer::MisbehavingServer()
    : replies_(std::make_shared<Replies>()),
      server_([replies = replies_](Connection& connection, const HttpRequest& request) {
        static const std::string not_found =
            http_response(404, "text/html", "<html>not found</html>");
        // The lock is already released, so a slow reply never blocks set_reply.
        if (const auto reply = replies->for_path(request.path())) {
          (*reply)(connection, request);
        } else {
          connection.send(not_found);
        }
      }) {}

MisbehavingServer::~MisbehavingServer() = default;

void MisbehavingServer::set_reply(std::string path_prefix, Reply reply) {
  std::lock_guard lock(replies_->mutex);
  replies_->by_prefix[std::move(path_prefix)] = std::make_shared<const Reply>(std::move(reply));
}

void MisbehavingServer::clear_replies() {
  std::lock_guard lock(replies_->mutex);
  replies_->by_prefix.clear();
}

}  // namespace hc::hostile
