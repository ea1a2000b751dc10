// The words of a failure, for the windows: in the interface language, the
// program's own words, then the system's error text.
#pragma once

#include <exception>
#include <string>

// A file operation that failed says what failed and on which path; another
// system error says that it failed; any other error is already worded.
std::string testoErrore(const std::exception& fallimento);
