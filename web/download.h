#pragma once

#include <stop_token>
#include <string_view>

#include "text/bytes.h"
#include "text/failure_kind.h"

namespace hc {

// What a download brought back.
struct Downloaded {
  Bytes bytes;  // the whole body, whatever the status; empty when the download failed
  FailureKind error = FailureKind::none;  // why no complete answer came; none when one did
  int status = 0;            // the final answer's HTTP status; 0 when no status line arrived
  bool from_memory = false;  // served from the downloads kept, without a request
};

// A plain HTTP/1.0 GET of an http or https URL, redirects followed (to http or https only),
// straight to the server without cookies. Brings back the whole body whatever the status; empty
// bytes for an empty or unusable URL, one without its scheme or with another, a transfer that
// failed or was stopped, and a body over 16 MiB. An empty URL sends nothing. A download that
// succeeded (status 2xx, a body) is kept in memory for the program's life, up to 32 MiB in all with
// the one used longest ago going first, and the same URL is then served from there without a
// request.
[[nodiscard]] Downloaded download_bytes(std::string_view url, std::stop_token stop = {});

namespace download_testing {

// For tests only: forgets every download kept in memory, so that the next download of any URL
// is sent.
void forget_kept_downloads();

}  // namespace download_testing

}  // namespace hc
