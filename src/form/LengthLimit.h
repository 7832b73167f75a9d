// How the length limit's text reads, for the form's (3) and the command line's -t alike.
#pragma once

#include <string>

// The seconds of a length-limit text, as Edit1's is read: a number in the locale's format
// (StrToFloat), at least 1. Throws vcl::EConvertError for a text that is not one and
// vcl::EOverflow for one past what a 32-bit float holds.
float LengthLimitSeconds(const std::string& text);
