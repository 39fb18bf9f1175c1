#pragma once

#include "data/DataSet.h"

#include <functional>

class TDm;
class TFrmBuoni;
class TfrmPagamento;
class Tdlgstorno;
class TfrmRendiconto;

// "Nuovo Buono" and "Apri Buono" of the statement window. Each voucher is created or changed
// inside one database transaction, so a cancelled editor or a failed commit leaves no trace:
// neither the voucher, nor its items, nor its number, nor the documents attached to it, nor what
// an electronic invoice read in the editor would have written.
namespace Vouchers {

// Told when a voucher that did not fit has closed the statement and opened a new one, after
// the change has been committed: the main window adds the new statement to its index.
using StatementAdded = std::function<void(int number, Bookmark bookmark)>;

void nuovo_buonoClick(TfrmRendiconto &window, TDm &dm, TFrmBuoni &editor,
                      const StatementAdded &statementAdded);
void apri_buonoClick(TfrmRendiconto &window, TDm &dm, TFrmBuoni &editor);

// "Pagamento": the payment state of the selected voucher, stored with the statement's paid
// total in one transaction.
void reg_pagamentoClick(TfrmRendiconto &window, TDm &dm, TfrmPagamento &payment);

// "Elimina Buono Selezionato": the selected voucher, unless paid, leaves its statement with its
// items and reimbursement; its number, amount and reason go to the history. All in one
// transaction.
void elimina_buonoClick(TfrmRendiconto &window, TDm &dm, Tdlgstorno &reason);

} // namespace Vouchers
