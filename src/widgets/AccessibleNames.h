#pragma once

#include <QString>

class QApplication;
class QWidget;

// What a screen reader says for each control. Qt names a button by its caption and a field by
// the label whose buddy it is; the program's forms put most captions beside their fields without
// making them buddies, so a reader would announce "campo di testo" and nothing else. These
// functions give every control that can take the focus the name of what it edits, taken where a
// sighted user reads it:
//   - the label the form, grid or row puts before the field (made its buddy when it can be, so
//     that the name follows the label's text and the reader also knows the label's relation);
//   - else its tool tip, its placeholder text, or the title of the group it sits in.
// A name set by the window itself is never replaced.
namespace AccessibleNames {

// The name the accessibility interface announces for `widget` (empty when none).
QString announcedName(QWidget *widget);

// Names `widget` if it can take the focus and would be announced without a name. Returns the
// name it is announced with afterwards.
QString nameControl(QWidget *widget);

// nameControl() for `root` and every widget inside it.
void nameControls(QWidget *root);

// From now on every control is named as it is first shown, in every window the program opens
// (also those added later): an application-wide event filter that looks only at show events.
void install(QApplication &app);

} // namespace AccessibleNames
