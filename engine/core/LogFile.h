#pragma once

#include "engine/core/LogTarget.h"

#include <cstdint>
#include <fstream>
#include <string>

namespace tamsic::util {

// The main log target: a file truncated when opened, each line written through at once in UTF-8 with
// CR LF.
class LogFile : public LogTarget {
public:
    // Throws LogFileException with "Unable to open log file: <name>" when the file cannot be opened.
    LogFile(const std::string& name, LogLevel level);
    ~LogFile() override;

    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    void write(const std::wstring& line, LogLevel level) override;

private:
    bool m_open = false;
    std::ofstream m_file;
};

} // namespace tamsic::util
