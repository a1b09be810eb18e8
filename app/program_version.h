#pragma once

#include <QString>
#include <memory>

namespace tolvane {

// The version information stored in a program file, read once for several fields. A file that
// cannot be read, or has no version information, gives the empty text for every field.
class ProgramVersionInfo {
public:
    explicit ProgramVersionInfo(const QString& programFile);
    ~ProgramVersionInfo();
    ProgramVersionInfo(const ProgramVersionInfo&) = delete;
    ProgramVersionInfo& operator=(const ProgramVersionInfo&) = delete;

    // "ProductName", "FileVersion", "CompanyName", "Comments", "LegalCopyright",
    // "FileDescription" (the build date), "InternalName", "OriginalFilename".
    QString field(const QString& name) const;

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};

// One field of a program file's version information (program file name, field name -> text).
QString FileVersionField(const QString& programFile, const QString& field);

// The running program's file, whose version information the splash and About box show.
QString RunningProgramFile();

} // namespace tolvane
