// The platform's exception classes and the conversion and file routines the form calls.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace vcl {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A text that does not convert to a number.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A floating-point result outside the range of its destination.
class EOverflow : public Exception {
public:
    using Exception::Exception;
};

std::string IntToStr(int64_t value);

// The locale's decimal separator (LC_NUMERIC), as one or more bytes.
std::string DecimalSeparator();

// Parses an optionally signed decimal number with optional exponent, surrounded by blanks at
// most; the separator is the locale's. Throws EConvertError for anything else.
long double StrToFloat(const std::string& text);

// The nearest 32-bit float; throws EOverflow when the value lies beyond its range.
float ToSingle(long double value);

// General format with 15 significant digits: fixed notation when the integer part has at
// most 15 digits and the magnitude is at least 0.00001, otherwise "d.dddEx" (a minus sign only for
// negative exponents); trailing zeros are dropped.
std::string FloatToStr(long double value);

// True when a file (not a directory) of that name exists.
bool FileExists(const std::string& name);
// True when the file was deleted.
bool DeleteFile(const std::string& name);

}  // namespace vcl
