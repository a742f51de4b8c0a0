// One line of text appended to the log file that the end-to-end test names in the environment
// variable WIN9X_TEST_LOG (a Windows path); nothing when it is not set.
#pragma once

void AppendTestLog(const char* format, ...);
