#pragma once

#include <chrono>
#include <string>

namespace hc::internet_testing {

// Settings for tests only; the program itself never calls these. Each set_ function gives the
// value it replaces.

// A PEM file of certificate authorities trusted in addition to the system's (empty: none).
void set_extra_ca_file(std::string path);

// How long connecting may take, name lookup included (60 s unless changed).
std::chrono::milliseconds set_connect_timeout(std::chrono::milliseconds timeout);

// How long a transfer may receive nothing before it is given up (30 s unless changed).
std::chrono::milliseconds set_receive_timeout(std::chrono::milliseconds timeout);

// How long a request may take in all (120 s unless changed).
std::chrono::seconds set_overall_timeout(std::chrono::seconds timeout);

// How long a kept connection may wait unused before it is closed (60 s unless changed).
std::chrono::milliseconds set_idle_connection_limit(std::chrono::milliseconds limit);

// How long the transfer thread pauses just before it drops its kept connections (none unless
// changed), so that requests can arrive in the middle of it.
std::chrono::milliseconds set_replacement_pause(std::chrono::milliseconds pause);

// Closes every kept connection once no transfer runs, and returns when that is done; a server
// that waits for its idle connections before it stops then stops at once.
void close_kept_connections();

// Forgets every cookie of the process-wide store.
void clear_cookie_store();

}  // namespace hc::internet_testing
