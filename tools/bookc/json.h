// The tools' JSON writer: nlohmann's, with keys kept in the order they are set, so every line
// reads in the order its fields are written here.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace bookc {

using Json = nlohmann::ordered_json;

// A Windows-1252 text (as the reader and the compiled book keep them), as a UTF-8 string value.
Json Windows1252Text(std::string_view text);

// A fraction written with six decimals ("0.500000"), as the explorer has always printed its
// probabilities and times; nlohmann itself writes a double in its shortest form ("0.5").
Json SixDecimals(double value);

// The compact JSON text of a value, on one line.
std::string JsonText(const Json& value);

// The value as one line of JSON lines output: its text and a line break, appended to *out.
void AppendJsonLine(std::string* out, const Json& value);

}  // namespace bookc
