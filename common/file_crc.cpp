#include "file_crc.h"

#include <QFile>
#include <zlib.h>

namespace tolvane {

namespace {
constexpr qint64 kBlockSize = 16383;
} // namespace

quint32 FileCrc32(const QString& fileName) {
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    uLong crc = crc32(0L, Z_NULL, 0);
    char block[kBlockSize];
    for (;;) {
        const qint64 got = file.read(block, kBlockSize);
        if (got < 0) {
            // A half-read file has no meaningful checksum; report it like one not opened.
            return 0;
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(block), static_cast<uInt>(got));
        if (got < kBlockSize) {
            break;
        }
    }
    return static_cast<quint32>(crc);
}

} // namespace tolvane
