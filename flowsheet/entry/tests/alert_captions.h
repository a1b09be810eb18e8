#pragma once

#include "common/alert_box.h"

#include <QStringList>

namespace tolvane::testing {

// The captions of the boxes a script answered, in order.
inline QStringList Captions(const AlertScript& script) {
    QStringList captions;
    for (const AlertShown& box : script.shown()) {
        captions.append(box.caption);
    }
    return captions;
}

} // namespace tolvane::testing
