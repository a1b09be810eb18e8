#pragma once

#include <QPixmap>

namespace tolvane {

// The Tolvane logo, drawn at the given size in device-independent pixels: a drop on a teal
// badge with an INR line running through its goal band.
QPixmap TolvaneLogo(int size, qreal devicePixelRatio = 1.0);

} // namespace tolvane
