// The tools' JSON lines: field order as written, Windows-1252 texts as UTF-8, and fractions
// with six decimals wherever they stand in a line.
#include "tools/bookc/json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bookc::Json;

TEST(JsonLines, KeepFieldOrderAndEscapeAsTheToolsAlwaysHave) {
  struct Case {
    Json value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{{"type", "item"}, {"kind", 13}, {"value", 65535}, {"inline", 0}},
       R"({"type":"item","kind":13,"value":65535,"inline":0})"},
      {{{"z", -32768}, {"a", nullptr}, {"m", true}, {"b", Json::array()}},
       R"({"z":-32768,"a":null,"m":true,"b":[]})"},
      {{{"text", bookc::Windows1252Text("\x93q\x94 \\ caf\xE9 \x80 \x81")}},
       // An unassigned byte is the C1 control of its value, as in every other conversion.
       "{\"text\":\"\u201Cq\u201D \\\\ caf\u00E9 \u20AC \u0081\"}"},
      {{{"text", "say \"hi\"\n"}}, R"({"text":"say \"hi\"\n"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(bookc::JsonText(c.value), c.text);
}

TEST(JsonLines, WriteFractionsWithSixDecimalsAnywhereInALine) {
  const Json line = {
      {"seconds", bookc::SixDecimals(0.5)},
      {"label", "\\u001f looks like a mark"},
      {"route", {{{"p", bookc::SixDecimals(1)}}, {{"p", bookc::SixDecimals(1.0 / 3)}}}},
      {"last", bookc::SixDecimals(0.0205049)}};
  std::string out = "before\n";
  bookc::AppendJsonLine(&out, line);
  EXPECT_EQ(out,
            "before\n{\"seconds\":0.500000,\"label\":\"\\\\u001f looks like a mark\","
            "\"route\":[{\"p\":1.000000},{\"p\":0.333333}],\"last\":0.020505}\n");
}

}  // namespace
