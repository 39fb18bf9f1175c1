/*
 * Sends each URL to the opener set by setUrlOpener, or to QDesktopServices while that opener is
 * empty.
 */
#include "widgets/UrlOpener.h"

#include <QDesktopServices>

namespace {
UrlOpener &currentOpener()
{
    static UrlOpener opener;
    return opener;
}
} // namespace

void setUrlOpener(UrlOpener opener)
{
    currentOpener() = std::move(opener);
}

bool openExternalUrl(const QUrl &url)
{
    if (currentOpener())
        return currentOpener()(url);
    return QDesktopServices::openUrl(url);
}
