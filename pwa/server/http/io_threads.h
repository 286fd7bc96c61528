#pragma once

// The threads that run the server, each its own io_context to the end of its work.

#include <boost/asio/io_context.hpp>
#include <vector>

namespace pwa::server {

// Runs each context on a thread of its own (the first on the calling thread) until all are out
// of work. A failure that escapes one connection's step (memory running out while a request is
// read, say) ends that connection, which its unwound step owned, and is logged; the thread goes
// on serving the others.
void run_io_threads(const std::vector<boost::asio::io_context*>& contexts);

// The cores this process may run on: fewer than the machine has when a cpuset or `taskset`
// confines it, and more threads than that would only take turns.
int usable_cores();

}  // namespace pwa::server
