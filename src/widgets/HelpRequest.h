#pragma once

#include <functional>

class QWidget;

// A request for the user manual at a topic, from any window. The windows ask through here, as
// they show messages through the MessageBox facade, and the program's shell answers with its
// help window: a window of the ledger never needs to know where the manual lives or how it is
// shown. Without an answer set (a test of a window alone) a request does nothing.
namespace HelpRequest {

using Handler = std::function<void(QWidget *parent, int topic)>;
void setHandler(Handler handler);
// Topic 0 is the contents page; 10 the register of statements, 11 the statement window.
void show(QWidget *parent, int topic);

} // namespace HelpRequest
