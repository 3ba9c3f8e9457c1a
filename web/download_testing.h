#pragma once

namespace hc::download_testing {

// For tests only; the program itself never calls this.

// Forgets every download kept in memory, so that the next download of any URL is sent.
void forget_kept_downloads();

}  // namespace hc::download_testing
