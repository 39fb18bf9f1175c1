#pragma once

#include <QUrl>
#include <functional>

// Hands a URL to the desktop (the mail composer for mailto:, the PDF viewer for a file, a
// voucher's scanned receipt, the folder of a saved document). The one way out to the desktop:
// tests put an opener of their own here so that they can read the exact URL and nothing is
// opened.
using UrlOpener = std::function<bool(const QUrl &url)>;

// An empty opener puts the desktop's back.
void setUrlOpener(UrlOpener opener);
// False when no program of the desktop took the URL.
bool openExternalUrl(const QUrl &url);
