#pragma once

#include <QString>
#include <functional>

// What "Salva && Esci" of the supplier dialog finds in a record, without any widget: the name is
// the one field a supplier cannot go without; the other contact data only draw a warning, since
// a supplier met at the counter often leaves no fax or e-mail.
struct SupplierCheck
{
    QString error; // the name is missing: the save stops with this text
    QString question; // the warnings and the question whether to save anyway; empty when none
    bool taxCodeWrong = false; // the Partita IVA or Codice Fiscale fails its check character
};

// `value(field)` gives the text typed into a field of Ditte.DAT, by its name.
SupplierCheck checkSupplier(const std::function<QString(const QString &field)> &value);
