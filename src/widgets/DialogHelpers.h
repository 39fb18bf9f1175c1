#pragma once

class QLineEdit;
class QWidget;

// In the data dialogs the Enter key moves to the next field, as on the office's old terminals;
// on a button it still presses the button.
void enableEnterToNextField(QWidget *dialog);

// The field turns typed letters into capitals as they are typed.
void makeUpperCase(QLineEdit *edit);
