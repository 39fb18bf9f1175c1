#pragma once

class QWidget;
class TDm;
struct ExportTable;

// "Nuovo" of the "&Rendiconto" menu: appends a statement to the open fiscal year, unless the
// year is closed or one of its statements is still open (each told in a message). True when a
// statement was stored; it is then the current one.
bool mnuRendicontoNuovoClick(TDm &dm, QWidget *parent);

// "IVA trattenuta (scissione dei pagamenti)" of the "&Rendiconto" menu: the open year's VAT
// retained under split payment, by statement and month of payment, as a list for the accounts
// office, written to the workbook or CSV file the user chooses.
ExportTable retainedVatTable(TDm &dm);
void mnuIvaTrattenutaClick(TDm &dm, QWidget *parent);
