/*
 * Makes a uniquely named folder with mkdtemp and deletes it again, so that tests do not share
 * files.
 */
#include "TempDir.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

TempDir::TempDir() {
    std::string strTemplate = (std::filesystem::temp_directory_path() / "peltrix.XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated buffer.
    std::vector<char> buffer(strTemplate.begin(), strTemplate.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_strPath = std::string(buffer.data()) + "/";
}

TempDir::~TempDir() {
    // Takes the failure of a removal, which would otherwise be thrown out of the destructor.
    std::error_code error;
    std::filesystem::remove_all(m_strPath, error);
}
