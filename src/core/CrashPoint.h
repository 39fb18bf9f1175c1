#pragma once

#include <functional>

// Named points inside the file swaps that must survive a kill at any instant (the restore, the
// repair). They do nothing in the program; a test sets a handler that ends the process at the
// n-th point reached, to see what the next start finds there.
namespace CrashPoint {

void reach(const char *name);
void setHandler(std::function<void(const char *name)> handler);

} // namespace CrashPoint
