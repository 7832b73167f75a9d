#include "vcl/SysUtils.h"

#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vcl {

std::string IntToStr(int64_t value) { return std::to_string(value); }

std::string DecimalSeparator() {
    // nl_langinfo reads the locale's data; localeconv would fill one structure shared by
    // every thread, and forms convert on several threads at once.
    const char* separator = ::nl_langinfo(RADIXCHAR);
    if (separator == nullptr || separator[0] == '\0') return ".";
    return separator;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Rewrites `text` into the plain form "[-]digits[.digits][e[-]digits]" that from_chars
// reads, or returns false when it is not a number in the locale's notation.
bool ToPlainNumber(const std::string& text, std::string& plain) {
    const std::string separator = DecimalSeparator();
    size_t i = text.find_first_not_of(' ');
    const size_t end = text.find_last_not_of(' ') + 1;
    if (i == std::string::npos) return false;
    if (text[i] == '+' || text[i] == '-') {
        if (text[i] == '-') plain += '-';
        ++i;
    }
    size_t mantissaDigits = 0;
    for (; i < end && IsDigit(text[i]); ++i, ++mantissaDigits) plain += text[i];
    if (text.compare(i, separator.size(), separator) == 0 && i < end) {
        plain += '.';
        for (i += separator.size(); i < end && IsDigit(text[i]); ++i, ++mantissaDigits)
            plain += text[i];
    }
    if (mantissaDigits == 0) return false;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-')) {
            if (text[i] == '-') plain += '-';
            ++i;
        }
        size_t exponentDigits = 0;
        for (; i < end && IsDigit(text[i]); ++i, ++exponentDigits) plain += text[i];
        if (exponentDigits == 0) return false;
    }
    return i == end;
}

}  // namespace

long double StrToFloat(const std::string& text) {
    std::string plain;
    long double value = 0;
    if (ToPlainNumber(text, plain)) {
        const auto [ptr, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
        if (ec == std::errc() && ptr == plain.data() + plain.size()) return value;
    }
    throw EConvertError("'" + text + "' is not a valid floating point value");
}

float ToSingle(long double value) {
    if (std::isfinite(value) && std::fabs(value) > static_cast<long double>(FLT_MAX)) {
        // Values that round down to FLT_MAX are still representable.
        const float rounded = static_cast<float>(value);
        if (std::isinf(rounded)) throw EOverflow("Floating point overflow");
        return rounded;
    }
    return static_cast<float>(value);
}

std::string FloatToStr(long double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    char buffer[64];
    // d.dddddddddddddde[+-]xx, whatever the locale
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14).ptr;
    std::string text(buffer, end);
    const bool negative = text[0] == '-';
    if (negative) text.erase(0, 1);
    const size_t e = text.find('e');
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (digits == "0") return "0";

    const std::string separator = DecimalSeparator();
    std::string result = negative ? "-" : "";
    if (exponent < 15 && exponent >= -5) {
        if (exponent >= 0) {
            const size_t integerDigits = static_cast<size_t>(exponent) + 1;
            if (digits.size() < integerDigits) digits.append(integerDigits - digits.size(), '0');
            result += digits.substr(0, integerDigits);
            if (digits.size() > integerDigits) result += separator + digits.substr(integerDigits);
        } else {
            result +=
                "0" + separator + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        }
        return result;
    }
    result += digits.substr(0, 1);
    if (digits.size() > 1) result += separator + digits.substr(1);
    return result + "E" + std::to_string(exponent);
}

bool FileExists(const std::string& name) {
    struct stat info {};
    return !name.empty() && ::stat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DeleteFile(const std::string& name) { return ::unlink(name.c_str()) == 0; }

}  // namespace vcl
