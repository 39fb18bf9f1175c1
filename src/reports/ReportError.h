#pragma once

#include <QString>

// A fault of a template, or of a document being prepared from it, told with the file and the line
// so that whoever adapts the template finds it.
struct ReportError
{
    QString file; // the template's file name, without its folder
    int line = 0; // 1-based; 0 when the fault has no line
    QString message;

    bool isSet() const { return !message.isEmpty(); }
    // "Modello «rendic.frf», riga 12: la banda {{data frdbB}} non è chiusa da {{end}}"
    QString text() const;
};
