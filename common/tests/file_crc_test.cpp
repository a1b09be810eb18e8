/*
 * Writes files of known content to a temporary folder and compares their CRC-32 with fixed values,
 * with sizes chosen around the 16383-byte block; paths that cannot be read have to give zero.
 */
#include "common/file_crc.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

QByteArray Pattern(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        // 7 shares no factor with 256, so the bytes run 3, 10, 17 and on through 256 different
        // values before they repeat.
        bytes[i] = static_cast<char>((i * 7 + 3) % 256);
    }
    return bytes;
}

} // namespace

TEST(FileCrc32, KnownValuesAcrossBlockBoundaries) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        QByteArray bytes;
        quint32 want;
    } cases[] = {
        {"abc", "abc", 0x352441C2u},
        {"empty", QByteArray(), 0u},
        // Exactly one full block: the next read comes back empty and ends the loop.
        {"one block", Pattern(16383), 0xAC9B8F1Cu},
        {"two blocks and a tail", Pattern(16383 * 2 + 5), 0xFA2F99ADu},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Flushes the buffered bytes before FileCrc32 reads the path.
        file.close();
        EXPECT_EQ(FileCrc32(path), c.want) << c.name;
    }
}

// An empty file gives zero as well, so the result alone does not tell the two apart.
TEST(FileCrc32, UnreadableGivesZero) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(FileCrc32(dir.filePath("missing")), 0u);
    EXPECT_EQ(FileCrc32(dir.path()), 0u);
    EXPECT_EQ(FileCrc32(QString()), 0u);
}
