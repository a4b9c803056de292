#include "schema/convert_field_type.h"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <limits>
#include <vector>

#include "support/fields.h"
#include "support/library_test.h"
#include "support/read_block.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

constexpr std::uint32_t kOld = 5;
constexpr std::uint32_t kNew = 9;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// An entity block as a record leaves it.
struct Block {
  template <typename T>
  void Put(std::uint32_t id, const YrElement<T>& value) {
    PutRead<T>(data, true, id, value);
  }

  // A single field as text: numbers in decimal, the shortest text that reads back the same; byte
  // data as its bytes.
  std::string Text(std::uint32_t id) const {
    const YrFieldStore& store = data.SelectStore(true);
    std::string text = "-";
    VisitKind(store.FieldType(id), [&](auto kind) {
      using T = typename decltype(kind)::Type;
      if constexpr (kIsData<T>) {
        text = ValueOf<T>(store, id).value_or("<group>");
      } else if (const auto value = ValueOf<T>(store, id)) {
        char digits[64];
        text.assign(digits, std::to_chars(digits, digits + sizeof digits, +Deref(*value)).ptr);
      } else {
        text = "<group>";
      }
    });
    return text;
  }

  std::unique_ptr<YrEntityData> owner = ReadBlock<YrEntityData>(1, 10, 1);
  YrEntityData& data = *owner;
};

// The new field after converting an old field of kind From, holding `value`, into a new field of
// kind To, holding `initial`. The old field must stay as it was.
template <typename From, typename To>
std::string Convert(const YrElement<From>& value, const YrElement<To>& initial) {
  Block block;
  block.Put<From>(kOld, value);
  block.Put<To>(kNew, initial);
  const std::string old_before = block.Text(kOld);
  ConvertFieldType(block.data, kOld, kNew);
  EXPECT_EQ(block.Text(kOld), old_before);
  return block.Text(kNew);
}

template <typename To>
std::string Parse(const std::string& text, const YrElement<To>& initial = YrElement<To>(9)) {
  return Convert<Data, To>(text, initial);
}

template <typename From>
std::string Format(From value) {
  return Convert<From, Data>(value, "initial");
}

// What C's "%f" makes of the value in the current locale, and the zero byte.
std::string PrintfFixed(double value) {
  char text[400];
  return std::string(text, std::snprintf(text, sizeof text, "%f", value)) + '\0';
}

struct Case {
  std::string converted;
  std::string expected;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    EXPECT_EQ(cases[i].converted, cases[i].expected);
  }
}

TEST(FieldTypeConversion, ConvertsNumbersByWidthSignAndTruncation) {
  ExpectCases({
      {Convert<short, int>(-1, 9), "-1"},
      {Convert<short, unsigned short>(-1, 9), "65535"},
      {Convert<short, bool>(-1, false), "1"},
      {Convert<short, double>(-1, 9), "-1"},
      {Convert<short, unsigned char>(300, 9), "44"},
      {Convert<int, unsigned int>(-1, 9), "4294967295"},
      {Convert<char, unsigned long long>(-1, 9), "18446744073709551615"},
      {Convert<unsigned char, char>(200, 9), "-56"},
      {Convert<unsigned int, long long>(4294967295u, 9), "4294967295"},
      {Convert<long long, int>(0x123456789, 9), "591751049"},
      {Convert<int, int>(-7, 9), "-7"},
      {Convert<long long, double>((1LL << 53) + 1, 9), "9007199254740992"},
      {Convert<unsigned long long, float>(~0ULL, 9), "1.8446744e+19"},
      {Convert<double, int>(3.99, 9), "3"},
      {Convert<double, int>(-3.99, 9), "-3"},
      {Convert<float, double>(2.5f, 9), "2.5"},
      {Convert<double, float>(0.1, 9), "0.1"},
      {Convert<double, float>(1e300, 9), "inf"},
      {Convert<double, bool>(0.0, true), "0"},
      {Convert<double, bool>(kNaN, false), "1"},
      {Convert<bool, double>(true, 9), "1"},
      {Convert<bool, unsigned long long>(true, 9), "1"},
      {Convert<unsigned long long, bool>(1ULL << 40, false), "1"},
  });
}

// C++ leaves these undefined. The new field keeps its value, as for text that is no number.
TEST(FieldTypeConversion, KeepsTheNewIntegerWhenAFloatingValueDoesNotFit) {
  ExpectCases({
      {Convert<double, int>(2147483647.9, 9), "2147483647"},
      {Convert<double, int>(2147483648.0, 9), "9"},
      {Convert<double, int>(-2147483648.9, 9), "-2147483648"},
      {Convert<double, int>(-2147483649.0, 9), "9"},
      {Convert<double, int>(1e10, 9), "9"},
      {Convert<double, int>(kNaN, 9), "9"},
      {Convert<double, int>(-kInf, 9), "9"},
      {Convert<float, char>(127.5f, 9), "127"},
      {Convert<float, char>(128.0f, 9), "9"},
      {Convert<float, char>(-128.5f, 9), "-128"},
      {Convert<double, unsigned char>(255.9, 9), "255"},
      {Convert<double, unsigned char>(256.0, 9), "9"},
      {Convert<double, unsigned int>(-0.5, 9), "0"},
      {Convert<double, unsigned int>(-1.0, 9), "9"},
      {Convert<double, long long>(9223372036854774784.0, 9), "9223372036854774784"},
      {Convert<double, long long>(9223372036854775808.0, 9), "9"},
      {Convert<double, long long>(-9223372036854775808.0, 9), "-9223372036854775808"},
      {Convert<double, unsigned long long>(18446744073709549568.0, 9), "18446744073709549568"},
      {Convert<double, unsigned long long>(18446744073709551616.0, 9), "9"},
      {Convert<float, unsigned long long>(std::numeric_limits<float>::infinity(), 9), "9"},
  });
}

TEST(FieldTypeConversion, WritesANumberAsItsTextAndAZeroByte) {
  ExpectCases({
      {Format(42), "42\0"s},
      {Format(-7), "-7\0"s},
      {Format(char{-1}), "-1\0"s},
      {Format<unsigned char>(200), "200\0"s},
      {Format<short>(-32768), "-32768\0"s},
      {Format(4294967295u), "4294967295\0"s},
      {Format(std::numeric_limits<long long>::min()), "-9223372036854775808\0"s},
      {Format(~0ULL), "18446744073709551615\0"s},
      {Format(true), "1\0"s},
      {Format(false), "0\0"s},
      {Format(1.5f), "1.500000\0"s},
      {Format(-0.1f), "-0.100000\0"s},
      {Format(2.5), "2.500000\0"s},
  });
}

TEST(FieldTypeConversion, WritesFloatingPointExactlyAsPercentF) {
  const double doubles[] = {1e308, -std::numeric_limits<double>::max(),
                            5e-7,  4.9999999999999998e-7,
                            -0.0,  std::numeric_limits<double>::denorm_min(),
                            0.125, 123456789.0000005,
                            kInf,  -kInf,
                            kNaN};
  for (double value : doubles) {
    SCOPED_TRACE(value);
    EXPECT_EQ(Format(value), PrintfFixed(value));
  }
  const float floats[] = {std::numeric_limits<float>::max(), 16777217.0f, 0.1f, -1e-7f};
  for (float value : floats) {
    SCOPED_TRACE(value);
    EXPECT_EQ(Format(value), PrintfFixed(value));
  }
  EXPECT_EQ(Format(1e308).size(), 309 + 7 + 1u);
}

TEST(FieldTypeConversion, ParsesTheNumberAtTheStartOfTheText) {
  ExpectCases({
      {Parse<int>("123"), "123"},
      {Parse<int>("123\0"s), "123"},
      {Parse<int>("12abc"), "12"},
      {Parse<int>("12\0 34"s), "12"},
      {Parse<int>("3.25"), "3"},
      {Parse<int>(" \t\n\v\f\r-42"), "-42"},
      {Parse<int>("+42"), "42"},
      {Parse<int>("00000000000000000000000000000000000000001"), "1"},
      {Parse<int>("2147483647"), "2147483647"},
      {Parse<int>("-2147483648"), "-2147483648"},
      {Parse<unsigned int>("-1"), "4294967295"},
      {Parse<unsigned char>("300"), "44"},
      {Parse<char>("-129"), "127"},
      {Parse<bool>("2", false), "1"},
      {Parse<bool>("0", true), "0"},
      {Parse<long long>("9223372036854775807"), "9223372036854775807"},
      {Parse<long long>("-9223372036854775808"), "-9223372036854775808"},
      {Parse<unsigned long long>("-1"), "18446744073709551615"},
      {Parse<float>("3.25"), "3.25"},
      {Parse<double>("1e3"), "1000"},
      {Parse<double>(" +1.5e-3x"), "0.0015"},
      {Parse<double>(".5"), "0.5"},
      {Parse<double>("-.5e1"), "-5"},
      {Parse<double>("1,5"), "1"},
      {Parse<double>("0." + std::string(400, '0') + "5e400"), "0.5"},
  });
}

TEST(FieldTypeConversion, KeepsTheNewNumberWhenTheTextIsNoNumberInRange) {
  ExpectCases({
      {Parse<int>("abc"), "9"},
      {Parse<int>(""), "9"},
      {Parse<int>("\0 12"s), "9"},
      {Parse<int>("   "), "9"},
      {Parse<int>("+"), "9"},
      {Parse<int>("-"), "9"},
      {Parse<int>("+-4"), "9"},
      {Parse<int>("-+4"), "9"},
      {Parse<int>("++4"), "9"},
      {Parse<int>("--4"), "9"},
      {Parse<int>("- 4"), "9"},
      {Parse<int>("\xa0"
                  "7"),
       "9"},
      {Parse<int>("2147483648"), "9"},
      {Parse<int>("-2147483649"), "9"},
      {Parse<int>("1" + std::string(400, '0')), "9"},
      {Parse<unsigned int>("4294967295"), "9"},
      {Parse<long long>("9223372036854775808"), "9"},
      {Parse<unsigned long long>("18446744073709551615"), "9"},
      {Parse<double>("1e400"), "9"},
      {Parse<double>("1" + std::string(400, '0') + ".5"), "9"},
      {Parse<float>("1e39"), "9"},
      {Parse<double>("e5"), "9"},
  });
}

TEST(FieldTypeConversion, CopiesByteDataExactly) {
  ExpectCases({
      {Convert<Data, Data>("a\0b"s, "initial"), "a\0b"s},
      {Convert<Data, Data>("no zero byte", "initial"), "no zero byte"},
      {Convert<Data, Data>("", "initial"), ""},
      {Convert<Data, Data>(std::string(1000, 'x'), ""), std::string(1000, 'x')},
  });
}

TEST(FieldTypeConversion, LeavesGroupsHandlesAndMissingFieldsAlone) {
  Block block;
  block.Put<int>(1, 42);
  block.Put<YrHandle>(2, 77);
  block.Put<Data>(3, "12");
  YrFieldStore store = block.data.SelectStore(true);
  block.data.GetChangeState().SetEnabled(false);
  store.AddGroupFieldFilled<int>(4, 5, 2);
  block.data.GetChangeState().Enable();
  const std::pair<std::uint32_t, std::uint32_t> migrations[] = {
      {1, 2}, {2, 1}, {2, 3}, {3, 2}, {1, 4}, {4, 1}, {1, 8}, {8, 1}, {8, 8}};
  for (const auto& [from, to] : migrations) ConvertFieldType(block.data, from, to);

  EXPECT_EQ(block.Text(1), "42");
  EXPECT_EQ(block.Text(2), "77");
  EXPECT_EQ(block.Text(3), "12");
  EXPECT_EQ(Show(store, 4), "[5 5]");
  EXPECT_FALSE(store.HasField(8));
  EXPECT_TRUE(block.data.GetChangeState().IsEnabled());
}

TEST(FieldTypeConversion, RecordsNothingAndRestoresTheTrackingFlag) {
  for (const bool enabled : {true, false}) {
    for (const bool started : {true, false}) {
      SCOPED_TRACE(std::to_string(enabled) + std::to_string(started));
      YrEntityData data(1, 10, 1, false);
      data.SelectStore(true).AddField<int>(kOld, 42);
      data.SelectStore(true).AddField<Data>(kNew, "");
      data.SelectStore(true).AddField<short>(kNew + 1, 0);
      data.GetChangeState().SetEnabled(enabled);
      if (started) data.GetChangeState().Begin();

      ConvertFieldType(data, kOld, kNew);
      ConvertFieldType(data, kOld, kNew + 1);
      EXPECT_EQ(Show(data.SelectStore(true), kNew), "42\0"s);
      EXPECT_EQ(Show(data.SelectStore(true), kNew + 1), "42");
      EXPECT_EQ(data.GetChangeState().IsEnabled(), enabled);
      EXPECT_FALSE(data.GetChangeState().HasChanges());
      EXPECT_THAT(simhost::TakeAlerts(), IsEmpty());
    }
  }
}

// The C library's own conversions would write and read "2,500000" here.
TEST(FieldTypeConversion, IgnoresTheLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  bool found = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"}) {
    if (std::setlocale(LC_ALL, name) && *std::localeconv()->decimal_point == ',') {
      found = true;
      break;
    }
  }
  if (!found) {
    std::setlocale(LC_ALL, before.c_str());
    GTEST_SKIP() << "no locale with ',' as its decimal separator is installed";
  }
  const std::string c_library = PrintfFixed(2.5);
  const std::string formatted = Format(2.5);
  const std::string parsed = Parse<double>("2.75");
  const std::string comma = Parse<double>("2,75");
  std::setlocale(LC_ALL, before.c_str());
  EXPECT_EQ(c_library, "2,500000\0"s);
  EXPECT_EQ(formatted, "2.500000\0"s);
  EXPECT_EQ(parsed, "2.75");
  EXPECT_EQ(comma, "2");
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
