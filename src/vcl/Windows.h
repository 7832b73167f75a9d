// Message box flags and results, with the values the form passes and compares.
#pragma once

namespace vcl {

constexpr int MB_OK = 0;
constexpr int MB_YESNO = 4;

constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

}  // namespace vcl
