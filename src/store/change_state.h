// The change tracking of one data block: whether changes are allowed, how many accessors hold the
// object, and the record of what the current change set has made private.

#pragma once

#include <cstdint>
#include <vector>

#include "store/host_hooks.h"

namespace TALVOR::KIVAN::DB::detail {

// Which of a block's two field stores.
enum class YrSide : std::uint8_t { kInternal = 0, kExternal = 1 };

// The maps that a change set copies as a whole.
enum class YrWholeMap : std::uint8_t {
  kGeomGroups = 1 << 0,
  kObjectGroups = 1 << 1,
  kExternalValues = 1 << 2,
  kInternalValues = 1 << 3,
};

// The outcome of a copy-on-write step. The result alone would not do: a step that fails under
// Escape answers 0, and the change must not go ahead on data that a snapshot shares.
struct [[nodiscard]] YrCopyStep {
  bool failed;
  int result;  // 0, or what the failure report returned.

  static YrCopyStep Fail() { return {true, AlertCaeDbError()}; }
};

// A change set opens with the first recorded copy and closes when the record is emptied. While
// the record is empty, the next change tells the host first, which may take a snapshot.
class YrChangeState {
 public:
  explicit YrChangeState(bool enabled) : enabled_(enabled) {}
  YrChangeState(const YrChangeState&) = delete;
  YrChangeState& operator=(const YrChangeState&) = delete;
  ~YrChangeState() { ForgetFields(); }

  int UseCount() const { return use_count_; }
  void IncUseCount() { ++use_count_; }
  void DecUseCount() { --use_count_; }

  bool IsEnabled() const { return enabled_; }
  void Enable() { enabled_ = true; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  // Once started, always started. Inline, as every open and every first touch asks.
  bool IsStarted() const { return started_; }
  void Begin() {
    if (started_) return;
    started_ = true;
    ResetCopies();
  }

  // Empties the record, unless a second accessor still holds the object.
  void ResetCopies() {
    if (use_count_ > 1) return;
    copied_maps_ = 0;
    ForgetFields();
  }
  // For a block that moves to another object: whoever held it open has lost it, so it goes with no
  // use count and no change set open, and its next change tells the host again.
  void DropHolders() {
    use_count_ = 0;
    copied_maps_ = 0;
    ForgetFields();
  }
  bool HasChanges() const { return copied_maps_ != 0 || copied_fields_ != nullptr; }

  // The rule of every copy-on-write step. With tracking off, a change is made in place; enabled but
  // not started, it is refused; otherwise `copy_and_record` runs first.
  template <typename Action>
  YrCopyStep RunCopyStep(Action copy_and_record) {
    if (enabled_ && !started_) return YrCopyStep::Fail();
    if (enabled_) copy_and_record();
    return {false, 0};
  }

  // Whether the copies that remapping or propagation made may be taken out of the record.
  bool MayForgetCopies() const { return enabled_ && started_ && !IsNetOpInProgress(); }

  void RecordMapCopy(YrWholeMap map) { copied_maps_ |= static_cast<std::uint8_t>(map); }
  void EraseMapCopy(YrWholeMap map) { copied_maps_ &= ~static_cast<std::uint8_t>(map); }

  bool HasDataCopy(YrSide side, std::uint32_t id) const { return Has({kData, side, id}); }
  bool HasGroupCopy(YrSide side, std::uint32_t id) const { return Has({kGroup, side, id}); }
  bool HasGroupDataCopy(YrSide side, std::uint32_t id) const { return Has({kGroupData, side, id}); }
  void RecordDataCopy(YrSide side, std::uint32_t id) { Record({kData, side, id}); }
  void RecordGroupCopy(YrSide side, std::uint32_t id) { Record({kGroup, side, id}); }
  void RecordGroupDataCopy(YrSide side, std::uint32_t id) { Record({kGroupData, side, id}); }
  void EraseGroupCopy(YrSide side, std::uint32_t id);

 private:
  enum Shape : std::uint8_t { kData, kGroup, kGroupData };

  struct Field {
    Shape shape;
    YrSide side;
    std::uint32_t id;

    bool operator==(const Field& o) const {
      return shape == o.shape && side == o.side && id == o.id;
    }
  };

  bool Has(Field field) const;
  void Record(Field field);
  void ForgetFields() {
    delete copied_fields_;
    copied_fields_ = nullptr;
  }

  std::int32_t use_count_ = 0;
  bool enabled_;
  bool started_ = false;
  std::uint8_t copied_maps_ = 0;
  // Null rather than empty. A plain pointer, as a unique_ptr is not of standard layout in every
  // standard library, and a block's geometry map finds its state by offset, which needs one.
  std::vector<Field>* copied_fields_ = nullptr;
};

}  // namespace TALVOR::KIVAN::DB::detail
