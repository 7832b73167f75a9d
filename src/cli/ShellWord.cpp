/*
 * Quotes a string so that a POSIX shell reads it back as one unchanged word; an empty string
 * becomes a pair of quotes.
 */
#include "ShellWord.h"

std::string ShellWord(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789_@%+=:,./-") == std::string::npos;
    if (plain) return word;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes them, follows as \' and opens
    // them again: it's becomes 'it'\''s'.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
