#pragma once

// The multi-record change crash_writer stores, known to the test that checks what is left of it:
// one statement in Rendiconto.DAT and this many vouchers in ARCHIVIO_BUONI.DAT that refer to it.
// Enough vouchers that the commit writes several leaf pages (and a page split) in the voucher
// file, on top of the table, index and sequence pages of the statement file.
constexpr int kCrashVouchers = 40;
