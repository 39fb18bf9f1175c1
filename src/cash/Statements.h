#pragma once

class QWidget;
class TDm;

// "Nuovo" of the "&Rendiconto" menu: appends a statement to the open fiscal year, unless the
// year is closed or one of its statements is still open (each told in a message). True when a
// statement was stored; it is then the current one.
bool mnuRendicontoNuovoClick(TDm &dm, QWidget *parent);
