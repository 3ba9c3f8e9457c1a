#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/loopback/loopback_server.h"

namespace hc::hostile {

using loopback::Connection;
using loopback::HttpRequest;
using Reply = loopback::Answer;

// Where the service's three requests go.
inline constexpr const char* chart_path = "/discover/toplist";
inline constexpr const char* comments_path = "/weapi/v1/resource/comments/";
inline constexpr const char* normal_avatar_path = "/avatar/normal.png";

// A whole response: the status line, the header lines given (each ending in CRLF), a
// Content-Length line, "Connection: close", the empty line and the body.
std::string http_response(int status, std::string_view content_type, std::string_view body,
                          std::string_view extra_header_lines = {});

// A reply that sends these bytes and closes.
Reply send_bytes(std::string bytes);

// A server on 127.0.0.1 that misbehaves by path: the reply set for the longest matching path
// prefix writes whatever bytes it likes (a body a byte at a time, a reset half-way, a header
// block of any size); other paths get a 404 page. Every request is recorded.
class MisbehavingServer {
 public:
  MisbehavingServer();
  ~MisbehavingServer();
  MisbehavingServer(const MisbehavingServer&) = delete;
  MisbehavingServer& operator=(const MisbehavingServer&) = delete;

  // Listens on a free port of 127.0.0.1. False when it cannot.
  bool start() { return server_.start(); }
  void stop() { server_.stop(); }

  int port() const { return server_.port(); }
  std::string root_url() const { return server_.root_url(); }

  void set_reply(std::string path_prefix, Reply reply);
  void clear_replies();

  std::vector<HttpRequest> requests() const { return server_.requests(); }
  void clear_requests() { server_.clear_requests(); }

 private:
  struct Replies;
  std::shared_ptr<Replies> replies_;  // shared with the server's thread
  loopback::LoopbackServer server_;
};

}  // namespace hc::hostile
