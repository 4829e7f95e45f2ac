#pragma once
// Variables as a form sends them: "name=value&name=value".

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morva::swfplay::script {

// How a name or a value is decoded: %XX is a byte in both; a form (the
// files loadVariables reads) also takes '+' for a space.
enum class PairText { kPercent, kForm };

// The pairs in their order. A pair without '=' has an empty value, a value
// runs from the first '=' to the next '&', and pairs without a name are
// left out.
std::vector<std::pair<std::string, std::string>> DecodeVariablePairs(std::string_view text, PairText form);

}  // namespace morva::swfplay::script
