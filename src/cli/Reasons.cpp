#include "Reasons.h"

#include <cstring>

std::string Reason(const Result& result, const std::string& input, const std::string& output) {
    const OutcomeRow& row = RowOf(result.outcome);
    std::string line = (row.file == Concerns::Input ? input : output) + ": " +
                       (result.detail.empty() ? std::string(row.reason) : result.detail);
    if (result.error != 0) line += std::string(": ") + std::strerror(result.error);
    return line;
}
