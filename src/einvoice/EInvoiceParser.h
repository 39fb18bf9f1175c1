#pragma once

#include "einvoice/EInvoice.h"

#include <QByteArray>

// Reads the XML of an invoice, ordinary (FPA12, FPR12) or simplified (FSM10). Elements are
// recognised by their local names, whatever prefix the issuer's software gave the root ("p:",
// "ns2:", none). Only the first invoice (FatturaElettronicaBody) of the file is read; the
// others are counted.
//
// Throws EInvoiceError when the text is not well-formed, declares a DOCTYPE, goes beyond the
// bounds of XmlLimits.h, is another kind of XML, lacks the number, the date or the issuer's
// identifier, holds an amount or a date that cannot be read, or an amount, a rate or a total
// beyond what an invoice can state.
EInvoice parseEInvoice(const QByteArray &xml);

// The largest amount an invoice can state, in cents: the format writes amounts with at most
// eleven integer digits. An amount beyond it, or a total that sums beyond it, is refused.
constexpr qint64 kMaxInvoiceCents = 9'999'999'999'999;

// The exact reading of an amount written with a point and any number of decimals ("1234.5",
// "-0.125"), in cents rounded half away from zero. No locale, no exponent, no grouping: false
// when the text is anything else.
bool parseCents(const QString &text, qint64 *cents);
