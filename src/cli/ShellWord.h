// Words of a command line as the shell reads them back.
#pragma once

#include <string>

// `word` as the shell reads it back: as it is when it holds nothing the shell would take
// apart, else in single quotes.
std::string ShellWord(const std::string& word);
