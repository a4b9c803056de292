// The fixture under every test of the library's internals: an empty part to begin with, and the
// library's unload at the end, so that no test sees the registries of another.

#pragma once

#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "simhost/control.h"
#include "store/kinds.h"
#include "util/process_wide.h"

namespace TALVOR::KIVAN::DB::detail {

using namespace std::string_literals;
using simhost::Call;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pointee;

using Data = YrData<char>;
using Texts = std::vector<std::string>;

class LibraryTest : public ::testing::Test {
 protected:
  LibraryTest() { simhost::NewPart(); }
  ~LibraryTest() override {
    EXPECT_FALSE(simhost::WentTooDeep()) << "a net message went round without end";
    simhost::Reset();
    DestroyProcessWideObjects();
  }

  // The alerts shown since the last call.
  static Texts Alerts() { return simhost::TakeAlerts(); }
  static Texts DbErrors(std::size_t count) { return Texts(count, "error cae db"); }
};

// Calls visit(YrKind<T>()) for each of the thirteen kinds.
template <typename Visit>
void ForEachKind(Visit visit) {
  for (int code = YR_TYPE_CHAR; code <= YR_TYPE_DATA; ++code) {
    SCOPED_TRACE("kind " + std::to_string(code));
    ASSERT_TRUE(VisitKind(static_cast<YrType>(code), visit));
  }
}

// A value that needs the full width of its kind, and so differs from the kind's zero.
template <typename T>
YrElement<T> Sample() {
  if constexpr (kIsData<T>) {
    return "bytes\0beyond the short-string buffer\0"s;
  } else {
    return std::numeric_limits<YrElement<T>>::max();
  }
}

// The element behind what a read handed out.
template <typename Scalar>
Scalar Deref(Scalar value) {
  return value;
}
inline YrBytes Deref(const YrBytes* bytes) { return bytes ? *bytes : "<null>"; }

}  // namespace TALVOR::KIVAN::DB::detail
