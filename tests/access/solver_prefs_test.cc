/*
 * Checks both directions of the solver preference text: SolverPrefText builds a compact JSON
 * object from two byte views, and ParseSolverPref reads such a text back into a YrSolverPref. The
 * writer ends each value with an escaped NUL and the whole text with a real one; the parser cuts
 * each value at its first NUL and adds one again.
 */
#include "access/solver_prefs.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace TALVOR::KIVAN::DB::detail {
namespace {

using namespace std::string_literals;

// The view points into the argument. A literal makes a temporary string that lives only to the end
// of the full expression, so use the result within that same call.
YrData<char> Bytes(const std::string& bytes) {
  return {bytes.data(), static_cast<unsigned int>(bytes.size())};
}

TEST(SolverPrefText, IsTheCompactObjectWithEachValueEndingInOneNul) {
  struct Case {
    const char* what;
    // The s suffix keeps NULs that a plain literal would lose. In stored, the doubled backslash is
    // the six-character escape inside a value, and the last \0 is the one real NUL that ends the
    // text.
    std::string type, format, stored;
  } cases[] = {
      {"empty format", "abc", "", "{\"type\":\"abc\\u0000\",\"format\":\"\\u0000\"}\0"s},
      {"both", "abc", "def", "{\"type\":\"abc\\u0000\",\"format\":\"def\\u0000\"}\0"s},
      {"a value that ends with a NUL gets no second", "ab\0"s, "d\0"s,
       "{\"type\":\"ab\\u0000\",\"format\":\"d\\u0000\"}\0"s},
      {"a NUL inside is kept", "a\0b"s, "",
       "{\"type\":\"a\\u0000b\\u0000\",\"format\":\"\\u0000\"}\0"s},
      {"quotation mark, reverse solidus, solidus", "\"\\/", "",
       "{\"type\":\"\\\"\\\\/\\u0000\",\"format\":\"\\u0000\"}\0"s},
      {"two-character escapes", "\b\t\n\f\r", "",
       "{\"type\":\"\\b\\t\\n\\f\\r\\u0000\",\"format\":\"\\u0000\"}\0"s},
      {"six-character escapes in upper case", "\x01\x0B\x1F", "",
       "{\"type\":\"\\u0001\\u000B\\u001F\\u0000\",\"format\":\"\\u0000\"}\0"s},
      {"bytes from 0x20 up unchanged, encoding unchecked", " \x7F\x80\xFF\xC3", "",
       "{\"type\":\" \x7F\x80\xFF\xC3\\u0000\",\"format\":\"\\u0000\"}\0"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SolverPrefText(Bytes(c.type), Bytes(c.format)), c.stored);
  }
  EXPECT_EQ(SolverPrefText({nullptr, 5}, {nullptr, 0}),
            "{\"type\":\"\\u0000\",\"format\":\"\\u0000\"}\0"s)
      << "a null pointer is no bytes, whatever its size";
}

// Parses a copy in memory of exactly the size, so that a read past it is seen.
bool Parse(const std::string& stored, YrSolverPref& pref) {
  // An empty text gets one byte of storage but is still passed with size 0.
  const std::unique_ptr<char[]> exact(new char[stored.size() + (stored.empty() ? 1 : 0)]);
  stored.copy(exact.get(), stored.size());
  return ParseSolverPref(exact.get(), stored.size(), pref);
}

TEST(SolverPrefParse, ReadsEachStringUpToItsFirstNulAndAddsOne) {
  struct Case {
    const char* what;
    std::string stored, type, format;
  } cases[] = {
      {"what the writer stores", SolverPrefText(Bytes("abc"), Bytes("")), "abc\0"s, "\0"s},
      {"a NUL inside ends the value", SolverPrefText(Bytes("a\0b"s), Bytes("d")), "a\0"s, "d\0"s},
      {"no NUL in the value, none at the end", R"({"format":"f","type":"t"})", "t\0"s, "f\0"s},
      {"the first of two types", R"({"type":"1","type":"2"})", "1\0"s, ""},
      {"members that are no strings", R"({"type":5,"format":{"a":"b"}})", "", ""},
      {"an array", R"(["type","x"])", "", ""},
      {"a string", R"("type")", "", ""},
      {"a number", "12", "", ""},
      {"invalid UTF-8 is kept", "{\"type\":\"\xFF\xC3\"}", "\xFF\xC3\0"s, ""},
      {"what follows the first NUL is not read", "{\"type\":\"t\"}\0garbage"s, "t\0"s, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from "old" shows that the parser clears both fields: a member that is absent or not
    // a string must come out empty. Valid JSON that is no object still counts as parsed.
    YrSolverPref pref{"old", "old"};
    ASSERT_TRUE(Parse(c.stored, pref));
    EXPECT_EQ(pref.type, c.type);
    EXPECT_EQ(pref.format, c.format);
  }
}

TEST(SolverPrefParse, RefusesHostileTextsWithoutReadingPastThem) {
  // A parser that recursed once for each bracket could run out of stack here. The string is named
  // because the table below keeps only a pointer to its characters.
  const std::string deep(100000, '[');
  // These are C strings and end at their first NUL, so the text that begins with one is tested
  // separately at the end.
  const char* cases[] = {"",
                         "abc",
                         "{\"type\":",
                         "{\"type\":\"abc",
                         "{\"type\":\"a\\u00",
                         "{\"type\":\"a\\uD800\"",
                         "{} {}",
                         "{\"type\":\"a\"}x",
                         deep.c_str()};
  for (const char* text : cases) {
    SCOPED_TRACE(std::string(text).substr(0, 20));
    YrSolverPref pref{"old", "old"};
    EXPECT_FALSE(Parse(text, pref));
    // A refusal clears the fields as well, even where a complete type was read before the fault,
    // as in the text with a trailing x.
    EXPECT_EQ(pref.type, "");
    EXPECT_EQ(pref.format, "");
  }
  YrSolverPref pref;
  EXPECT_FALSE(ParseSolverPref(nullptr, 10, pref));
  EXPECT_FALSE(Parse("\0{\"type\":\"t\"}"s, pref)) << "the text ends at the first NUL";
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
