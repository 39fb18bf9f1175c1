/*
 * Keeps one handler in a function-local static; reach calls it with the point's name and does
 * nothing while no handler is set.
 */
#include "core/CrashPoint.h"

namespace CrashPoint {
namespace {
std::function<void(const char *)> &handler()
{
    static std::function<void(const char *)> h;
    return h;
}
} // namespace

void reach(const char *name)
{
    if (handler())
        handler()(name);
}

void setHandler(std::function<void(const char *)> h)
{
    handler() = std::move(h);
}

} // namespace CrashPoint
