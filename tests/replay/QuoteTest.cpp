/*
 * Checks that any text is shown as one printable line: control and non-ASCII bytes become hex
 * escapes, quotes and backslashes get a backslash, and long text is cut.
 */
#include "programs/vantorel-replay/Quote.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(QuoteTest, Quoted_MakesOneHarmlessLine) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string shown;
  };
  // The limit counts bytes of the text, not characters shown: 41 newlines with limit 2 give two
  // four-character escapes.
  const Case cases[] = {
      {"keys.txt", 40, "'keys.txt'"},
      {"", 40, "''"},
      {"two\nlines\ttab", 40, "'two\\x0alines\\x09tab'"},
      {"\x1b[2J\x7f", 40, "'\\x1b[2J\\x7f'"},
      {std::string("a\0b", 3), 40, "'a\\x00b'"},
      {"caf\xc3\xa9", 40, "'caf\\xc3\\xa9'"},
      {"it's a\\b", 40, "'it\\'s a\\\\b'"},
      {std::string(40, 'x'), 40, "'" + std::string(40, 'x') + "'"},
      {std::string(41, 'x'), 40, "'" + std::string(40, 'x') + "'..."},
      {std::string(41, '\n'), 2, "'\\x0a\\x0a'..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(replay::Quoted(c.text, c.limit), c.shown);
  }
  EXPECT_EQ(replay::Escaped("a\nb", 2), "a\\x0a...");
}

}  // namespace
