// The fixture of the field store's tests: a store with one field of every shape, and its change
// state.

#pragma once

#include "store/field_store.h"
#include "support/fields.h"
#include "support/library_test.h"

namespace TALVOR::KIVAN::DB::detail {

enum FieldId : std::uint32_t { kInt, kLink, kText, kInts, kLinks, kTexts, kEmpty, kMissing };

// Tracking is enabled but not started, as in a fresh snapshot.
struct TrackedStore {
  YrChangeState state{true};
  YrFieldMaps maps;
  YrFieldStore fields{maps, YrSide::kExternal, &state};

  void Fill() {
    state.SetEnabled(false);
    fields.AddField<int>(kInt, 7);
    fields.AddField<YrHandle>(kLink, 40);
    fields.AddField<Data>(kText, "abc");
    fields.AddGroupField<int>(kInts, 1);
    fields.PushbackGroup<int>(kInts, 2);
    fields.AddGroupFieldFilled<YrHandle>(kLinks, 5, 2);
    fields.InsertGroup<YrHandle>(kLinks, 1, 8);
    fields.AddGroupField<Data>(kTexts, "xy");
    fields.PushbackGroup<Data>(kTexts, "z");
    fields.AddGroupFieldFilled<double>(kEmpty, 1.0, 0);
    state.Enable();
  }

  Texts Contents() const {
    Texts shown;
    for (std::uint32_t id = kInt; id <= kMissing; ++id) shown.push_back(Show(fields, id));
    return shown;
  }
};

// The contents after Fill, and the same with one field changed.
inline const Texts kFilled = {"7", "40", "abc", "[1 2]", "[5 8 5]", "[xy z]", "[]", "-"};
inline Texts FilledWith(FieldId id, const std::string& shown) {
  Texts contents = kFilled;
  contents[id] = shown;
  return contents;
}

class StoreTest : public LibraryTest {
 protected:
  StoreTest() {
    live_.Fill();
    live_.state.Begin();
  }

  TrackedStore live_;
  YrFieldStore store_ = live_.fields;
};

}  // namespace TALVOR::KIVAN::DB::detail
