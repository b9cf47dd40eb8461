// Starting the threads that share a piece of work.
#pragma once

#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace tagwise {

// Starts up to count threads that run body, into threads. A thread the
// system will not start (a limit on threads) ends the starting: the work is
// left to those that did start, and the caller does what none takes.
template <typename Body>
void StartThreads(std::vector<std::thread>& threads, std::size_t count, const Body& body) {
  for (std::size_t i = 0; i < count; ++i) {
    try {
      threads.emplace_back(body);
    } catch (const std::system_error&) {
      return;
    }
  }
}

}  // namespace tagwise
