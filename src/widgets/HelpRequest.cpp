/*
 * Stores one help handler in a static and forwards each show() call to it, dropping calls while
 * none is set.
 */
#include "widgets/HelpRequest.h"

namespace HelpRequest {
namespace {
Handler &handler()
{
    static Handler h;
    return h;
}
} // namespace

void setHandler(Handler h)
{
    handler() = std::move(h);
}

void show(QWidget *parent, int topic)
{
    if (handler())
        handler()(parent, topic);
}

} // namespace HelpRequest
