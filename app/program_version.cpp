/*
 * Reads version texts such as the file version out of a program file: from the version resource on
 * Windows, from a named ELF section elsewhere. The constructor does the file work and keeps what
 * it found in m_data; field() then looks names up there without opening the file again. A step
 * that fails leaves m_data empty, which field() answers with an empty text. FileVersionField
 * builds a fresh object for one lookup, so a caller that wants several fields should keep one
 * ProgramVersionInfo.
 */
#include "app/program_version.h"

#include <QCoreApplication>
#include <QFile>

#ifdef Q_OS_WIN
#include <vector>
#include <windows.h>
#else
#include "app/elf_section.h"
#include "app/version_block.h"
#endif

namespace tolvane {

#ifdef Q_OS_WIN

struct ProgramVersionInfo::Data {
    std::vector<char> resource;
};

ProgramVersionInfo::ProgramVersionInfo(const QString& programFile) : m_data(new Data) {
    const std::wstring path = programFile.toStdWString();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) {
        return;
    }
    m_data->resource.resize(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, m_data->resource.data())) {
        m_data->resource.clear();
    }
}

QString ProgramVersionInfo::field(const QString& name) const {
    if (m_data->resource.empty()) {
        return {};
    }
    void* translation = nullptr;
    UINT length = 0;
    // The first language and code page pair is two WORDs, hence the minimum of 4 bytes before
    // pair[0] and pair[1] are read.
    if (!VerQueryValueW(m_data->resource.data(), L"\\VarFileInfo\\Translation", &translation,
                        &length) ||
        length < 4) {
        return {};
    }
    const auto* pair = static_cast<const WORD*>(translation);
    // Both numbers become four hexadecimal digits padded with zeros: 0x0409 and 0x04B0 with
    // "FileVersion" give \StringFileInfo\040904b0\FileVersion.
    const QString key = QStringLiteral("\\StringFileInfo\\%1%2\\%3")
                            .arg(pair[0], 4, 16, QLatin1Char('0'))
                            .arg(pair[1], 4, 16, QLatin1Char('0'))
                            .arg(name);
    void* value = nullptr;
    if (!VerQueryValueW(m_data->resource.data(), reinterpret_cast<LPCWSTR>(key.utf16()), &value,
                        &length) ||
        length == 0) {
        return {};
    }
    // The length counts the terminating NUL.
    return QString::fromWCharArray(static_cast<const wchar_t*>(value), int(length) - 1);
}

#else

struct ProgramVersionInfo::Data {
    VersionEntries entries;
};

ProgramVersionInfo::ProgramVersionInfo(const QString& programFile) : m_data(new Data) {
    QFile file(programFile);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0) {
        return;
    }
    // Mapped, not read: a program file with debugging information can be large.
    const uchar* bytes = file.map(0, file.size());
    if (bytes == nullptr) {
        return;
    }
    // The view points straight into the mapping, so the search and the parsing have to come before
    // unmap.
    const std::string_view image(reinterpret_cast<const char*>(bytes),
                                 static_cast<std::size_t>(file.size()));
    if (const auto section = FindElfSection(image, kVersionSectionName)) {
        m_data->entries = ParseVersionBlock(*section);
    }
    file.unmap(const_cast<uchar*>(bytes));
}

QString ProgramVersionInfo::field(const QString& name) const {
    return QString::fromStdString(VersionBlockField(m_data->entries, name.toStdString()));
}

#endif

// Defined here because unique_ptr can delete Data only where the type is complete, and the header
// merely declares it.
ProgramVersionInfo::~ProgramVersionInfo() = default;

QString FileVersionField(const QString& programFile, const QString& field) {
    return ProgramVersionInfo(programFile).field(field);
}

QString RunningProgramFile() {
    return QCoreApplication::applicationFilePath();
}

} // namespace tolvane
