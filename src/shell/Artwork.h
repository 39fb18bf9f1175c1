#pragma once

#include <QPixmap>

// The program's pictures, drawn rather than shipped, so they stay sharp at any scale.
namespace Artwork {
QPixmap logo(int size); // the ledger and coin of the service
QPixmap emblem(int size); // the civic emblem of the splash window
} // namespace Artwork
