// New entities share arrays of their type's defaults (the group maps; the values are copied at
// once) until they change them: each writer must copy first, tracked or not, so that a change
// reaches neither the defaults nor the other entities. The writers of values are here too, for a
// block that would come to share its values.

#include <functional>
#include <string>

#include "host/net_op_state.h"
#include "host/obj_record.h"
#include "host/orra/blocks.h"
#include "host/stored_indices.h"
#include "schema/upgrade.h"
#include "simhost/memory_stream.h"
#include "store/system_fields.h"
#include "support/part_test.h"
#include "yrdb/alter_helper.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

constexpr std::uint32_t kRatio = 21, kLink = 22, kText = 23, kInts = 24, kLinks = 25, kTexts = 26,
                        kExtra = 27;
constexpr std::uint32_t kLastId = 40;

using Change = std::function<int(YrEntityData&)>;

class SharedDefaults : public PartTest {
 protected:
  // Registers a new type at version 3 with a field of each shape, which the next entities are of.
  // Its groups start empty, as every group of the defaults does.
  static void RegisterType() {
    ++rich_.type;
    YrRegisterHelper rich;
    rich.SetModule(rich_.module);
    rich.SetType(rich_.type);
    rich.SetVersion(3);
    rich.SetReferable(true);
    rich.AddField(kWeight, 7);
    rich.AddField(kRatio, 0.5);
    rich.AddField(kLink, YR_TYPE_HANDLE);
    rich.AddField(kText, Data{"abc", 3});
    rich.AddGroupField(kInts, 0);
    rich.AddGroupField(kLinks, YR_TYPE_HANDLE);
    rich.AddGroupField(kTexts, YR_TYPE_DATA);
    ASSERT_TRUE(rich.Register());
  }
  ~SharedDefaults() override { YrNetOpState::copy_in_progress = false; }

  static YrObjEntity* Fresh() { return FreeEntity(rich_); }
  static YrObjEntity* Stored() { return StoredEntity(rich_); }

  // Every field of both stores, as " i1=widget e20=7".
  static std::string Fields(const YrObjData& data) {
    std::string shown;
    for (const bool external : {false, true}) {
      for (std::uint32_t id = 0; id <= kLastId; ++id) {
        const std::string field = Show(data.SelectStore(external), id);
        if (field != "-") shown += (external ? " e" : " i") + std::to_string(id) + "=" + field;
      }
    }
    return shown;
  }

  static YrObj* Live(int index) {
    const WsObjHandle handle{index};
    return dynamic_cast<YrObj*>(CdBaseBlkGetImplUtil(&handle));
  }

  // A later version of the type: with a new field, or with the weight migrating to the ratio.
  static void Revise(bool add_field, bool migrate) {
    YrReviserHelper revision;
    revision.SetModule(rich_.module);
    revision.SetType(rich_.type);
    revision.SetVersion(4);
    if (add_field) revision.AddField(kExtra, 5);
    ASSERT_TRUE(revision.Revise());
    if (!migrate) return;
    YrAlterHelper alter;
    alter.SetModule(rich_.module);
    alter.SetType(rich_.type);
    alter.AddMigrateField(3, 4, kWeight, kRatio);
    ASSERT_TRUE(alter.Alter());
  }

  static int Rewrite(YrEntityData& data, YrIndexPart part) {
    return RewriteStoredIndices(data, part, [](int, int& rewritten) {
      rewritten = 9;
      return true;
    });
  }

  // The external fields of a block of that weight, read from its record.
  static int ReadRecordWithWeight(YrEntityData& data, int weight) {
    const auto other = MakeEntityData(rich_.module, rich_.type, 3, /*tracking=*/false);
    other->SelectStore(true).AddField<int>(kWeight, weight);
    simhost::MemoryStream out;
    if (WriteFieldStore(&out, 4, other->SelectStore(true)) != 0) return -1;
    simhost::MemoryStream in{std::string(out.bytes())};
    return ReadFieldStore(&in, data.SelectStore(true));
  }

  static inline EntityType rich_ = {3, 30};

  struct Writer {
    const char* what;
    Change change;
    bool revises_type = false;  // Made outside change tracking, after the type's registry changed.
  };

  static std::vector<Writer> Writers() {
    const auto external = [](YrEntityData& data) { return data.SelectStore(true); };
    const auto internal = [](YrEntityData& data) { return data.SelectStore(false); };
    return {
        {"scalar", [=](YrEntityData& d) { return external(d).Write<int>(kWeight, 8); }},
        {"scalar added", [=](YrEntityData& d) { return external(d).AddField<int>(kExtra, 1); }},
        {"refer count", [](YrEntityData& d) { return d.WriteRefCount(3); }},
        {"name", [](YrEntityData& d) { return d.WriteName(StoredName("other")); }},
        {"byte data", [=](YrEntityData& d) { return external(d).Write<Data>(kText, "xyz"); }},
        {"bytes appended", [=](YrEntityData& d) { return external(d).PushbackInData(kText, "d"); }},
        // After the first change the map is the entity's own, but the bytes behind it must be too.
        {"scalar, then bytes appended",
         [=](YrEntityData& d) {
           return external(d).Write<int>(kWeight, 8) | external(d).PushbackInData(kText, "d");
         }},
        {"byte data added, then bytes appended",
         [=](YrEntityData& d) {
           return external(d).AddField<Data>(kExtra, "n") | external(d).PushbackInData(kText, "d");
         }},
        {"group append", [=](YrEntityData& d) { return external(d).PushbackGroup<int>(kInts, 4); }},
        {"group of byte data",
         [=](YrEntityData& d) { return external(d).PushbackGroup<Data>(kTexts, "t"); }},
        {"group appended, inserted into and erased",
         [=](YrEntityData& d) {
           YrFieldStore f = external(d);
           return f.PushbackGroup<int>(kInts, 4) | f.InsertGroup<int>(kInts, 0, 5) |
                  f.EraseGroup(kInts, 1);
         }},
        {"handle group of the kind",
         [=](YrEntityData& d) { return internal(d).PushbackGroup<YrHandle>(6, 2); }},
        {"remap of a handle", [](YrEntityData& d) { return Rewrite(d, YrIndexPart::kExternalHandles); }},
        {"remap of a handle in a net copy",
         [](YrEntityData& d) {
           YrNetOpState::copy_in_progress = true;
           const int result = Rewrite(d, YrIndexPart::kExternalHandles);
           YrNetOpState::copy_in_progress = false;
           return result;
         }},
        {"record read", [](YrEntityData& d) { return ReadRecordWithWeight(d, 9); }},
        {"upgrade adding a field",
         [](YrEntityData& d) {
           Revise(true, false);
           return UpgradeEntityData(d);
         },
         true},
        {"upgrade converting a field",
         [](YrEntityData& d) {
           Revise(false, true);
           return UpgradeEntityData(d);
         },
         true},
    };
  }
};

// Entities made before and after the one that changes share the same arrays of the defaults, so
// that a change reaching them would reach the defaults too.
TEST_F(SharedDefaults, ChangeOneEntityWhileItIsBeingMadeAndNoOther) {
  for (const Writer& writer : Writers()) {
    SCOPED_TRACE(writer.what);
    RegisterType();
    YrObjEntity* before = Fresh();
    YrObjEntity* changed = Fresh();
    YrObjEntity* after = Fresh();
    const std::string defaults = Fields(*before->GetData());
    ASSERT_EQ(Fields(*changed->GetData()), defaults);

    ASSERT_EQ(writer.change(*changed->GetData()), 0);
    EXPECT_NE(Fields(*changed->GetData()), defaults);
    EXPECT_EQ(Fields(*before->GetData()), defaults);
    EXPECT_EQ(Fields(*after->GetData()), defaults);
    if (!writer.revises_type) {
      EXPECT_EQ(Fields(*Fresh()->GetData()), defaults);
    }
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(SharedDefaults, ChangeOneStoredEntityAndNoOtherThroughUndoAndRedo) {
  for (const Writer& writer : Writers()) {
    SCOPED_TRACE(writer.what);
    RegisterType();
    YrObjEntity* before = Stored();
    const int index = Stored()->GetIdx();
    YrObjEntity* after = Fresh();
    const std::string defaults = Fields(*before->GetData());
    simhost::SetSnapshotAtTouch(true);

    YrObj* object = Live(index);
    ASSERT_EQ(object->ObjTouch(), 0);
    ASSERT_EQ(writer.change(static_cast<YrEntityData&>(*object->GetData())), 0);
    object->GetData()->GetChangeState().ResetCopies();
    simhost::EndEdit();
    const std::string changed = Fields(*Live(index)->GetData());
    EXPECT_NE(changed, defaults);

    for (int round = 0; round < 2; ++round) {
      if (!writer.revises_type) {
        ASSERT_TRUE(simhost::Undo());
        EXPECT_EQ(Fields(*Live(index)->GetData()), defaults);
        ASSERT_TRUE(simhost::Redo());
        EXPECT_EQ(Fields(*Live(index)->GetData()), changed);
      }
      EXPECT_EQ(Fields(*before->GetData()), defaults);
      EXPECT_EQ(Fields(*after->GetData()), defaults);
    }
    simhost::SetSnapshotAtTouch(false);
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
