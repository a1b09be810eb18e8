#pragma once

#include <QString>
#include <QtGlobal>

namespace tolvane {

// The standard CRC-32 (zlib, ZIP) of a file's bytes; 0 when the file cannot be opened or read.
quint32 FileCrc32(const QString& fileName);

} // namespace tolvane
