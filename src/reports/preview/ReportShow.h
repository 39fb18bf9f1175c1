#pragma once

class QWidget;
class ReportObject;

// A report on the screen: the preview window over what the engine prepared, or the message of a
// fault of its template. The engine itself never opens a window.
namespace ReportShow {

// Prepares the document and opens the preview, modal, until the user closes it. A fault of the
// template is shown in a message box instead, and nothing else.
void show(ReportObject &report, QWidget *parent = nullptr);
// Opens the preview on the document prepared last (prepared now when there is none).
void showPrepared(ReportObject &report, QWidget *parent = nullptr);
// The message box for report.error().
void showError(const ReportObject &report, QWidget *parent = nullptr);

} // namespace ReportShow
