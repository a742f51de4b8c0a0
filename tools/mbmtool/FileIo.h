// Whole-file reading, and writing that never leaves a half-written file behind.
#pragma once
#include <string>
#include <vector>

// Reads PATH whole into BYTES; false with the cause in WHY.
bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& why);

// Writes BYTES to a temporary file beside PATH and renames it to PATH once it is complete; false with
// the cause in WHY, and then neither PATH nor the temporary file has changed or stays behind.
bool WriteFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes, std::string& why);
