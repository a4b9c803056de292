/*
 * Checks the byte record of roots, tasks and entities: its exact layout, what a read accepts or
 * refuses, and that objects come back equal from the part file. A record is a header, the geometry
 * groups, for roots and tasks the object groups, and then two stores, each with a marker, its
 * single fields and its group fields. Tests build the expected bytes by hand and compare them with
 * RecordOf, or feed hand-made bytes to ReadInto and look at the object. The later tests save
 * objects in the simulated part, write it to a file, read it back and compare the records taken
 * before and after.
 */
#include "host/obj_record.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "host/orra/application.h"
#include "simhost/memory_stream.h"
#include "support/part_test.h"
#include "support/record_bytes.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using R = RecordBytes;

class ObjRecord : public PartTest {
 protected:
  // The result of the removal is ignored because many tests never write a part and so have no file
  // to remove.
  void TearDown() override { std::remove(path_.c_str()); }

  // The record, as the host has an object write it.
  static std::string RecordOf(YrDbBaseObj* object) {
    // The stream lives only for this call, so the bytes are returned as a string of their own,
    // which may contain zero bytes.
    simhost::MemoryStream out;
    EXPECT_EQ(object->Io(&out), 0);
    return std::string(out.bytes());
  }

  // Has the object read the record as the host would; the answer.
  static int ReadInto(YrDbBaseObj* object, const std::string& record) {
    simhost::MemoryStream in(record);
    const int answer = object->Io(&in);
    // Leftover bytes count as an error only after a successful read; a refused record may be left
    // at the point where the read gave up.
    EXPECT_TRUE(answer != 0 || in.remaining() == 0) << "a record read must be read whole";
    return answer;
  }

  // A root with a little of everything, in blocks of its own.
  static YrObjRoot& SampleRoot(YrObjRoot& root) {
    // Fills the caller's root and returns it, so that a call can be nested in another. Field 2 is
    // byte data placed between two plain fields, which lets the layout test see the reordering.
    // Group 4 starts with 11 and gets three more elements, four in all.
    root.SetData(MakeRootData(0, 1, 0, false));
    YrRootData& data = *root.GetData();
    data.GetGeomGroupMap().Load({{9, 70}});
    data.GetObjectGroupMap().Load({{TypeKey(0, 2), 71}});
    YrFieldStore external = data.SelectStore(true);
    external.AddField<bool>(1, true);
    external.AddField<Data>(2, "xyz");
    external.AddField<int>(3, -2);
    external.AddGroupField<YrHandle>(4, 11);
    for (int index : {12, -13, 14}) external.PushbackGroup<YrHandle>(4, index);
    external.AddGroupField<Data>(5, "ab");
    external.PushbackGroup<Data>(5, "");
    data.SelectStore(false).AddField<Data>(1, "r\0"s);
    return root;
  }

  // Tests carry indices across this call and look the objects up again afterwards, instead of
  // keeping pointers from before the read. A failed ASSERT here leaves only this helper, not the
  // test.
  void WritePartAndReadItBack() {
    ASSERT_EQ(simhost::WritePart(path_).error, "");
    ASSERT_EQ(simhost::ReadPart(path_).error, "");
  }

  // Writes the part and reads it back: each object of `indices` must read its record as written.
  void ExpectRecordsComeBack(const std::vector<int>& indices) {
    // Taken before the part is written, because after the read the same indices lead to the
    // objects that were read.
    std::vector<std::string> records;
    for (int index : indices) records.push_back(RecordOf(At(index)));
    WritePartAndReadItBack();
    for (std::size_t i = 0; i < records.size(); ++i) {
      SCOPED_TRACE("object " + std::to_string(indices[i]));
      ASSERT_NE(At(indices[i]), nullptr);
      EXPECT_EQ(RecordOf(At(indices[i])), records[i]);
    }
  }

  // Null when no object has the index, which ExpectRecordsComeBack checks before it asks for a
  // record.
  static YrDbBaseObj* At(int index) {
    const WsObjHandle handle{index};
    return CdBaseBlkGetImplUtil(&handle);
  }

  // The random number keeps test processes that run at the same time from using one another's
  // file.
  const std::string path_ =
      ::testing::TempDir() + "record" + std::to_string(std::random_device()());
};

// The records below are laid out as their blocks read.
// clang-format off

TEST_F(ObjRecord, WritesAnEmptyEntityAsItsLayoutSays) {
  YrObjEntity entity;
  entity.SetData(MakeEntityData(7, 8, 2, false));
  // The header holds kind 3 for an entity, then module 7, type 8 and version 2. Markers 4 and 5
  // open the external and the other store, and empty sections are written with their counts
  // instead of being left out.
  const R expected = R::Header(3, 7, 8, 2)
                         .Then(R::NoGeomGroups())
                         .U8(4)
                         .Then(R::NoScalars())
                         .Then(R::NoGroups())
                         .U8(5)
                         .Then(R::NoScalars())
                         .Then(R::NoGroups());
  EXPECT_EQ(RecordOf(&entity), expected.str());
}

TEST_F(ObjRecord, WritesARootWithItsObjectGroupsAndEachStoreSinglesBeforeByteData) {
  YrObjRoot root;
  // Fields 1, 2 and 3 come out as 1, 3, 2, because the byte data of field 2 waits until the plain
  // values are written. Group 4 shows its element count 4 before 11, 12, -13 and 14, and the empty
  // element of group 5 still takes its place in the count of 2.
  const R expected =
      R::Header(1, 0, 1, 0)
          .U8(2).U32(1).U32(9).U32(70)
          .U8(3).I32(1).U64(TypeKey(0, 2)).U32(71)
          .U8(4)
          .U8(6).U32(3)
          .U32(1).U8(11).U8(1)
          .U32(3).U8(3).I32(-2)
          .U32(2).U8(13).Text("xyz")
          .U8(7).I32(2)
          .U32(4).U8(12).I32(4).I32(11).I32(12).I32(-13).I32(14)
          .U32(5).U8(13).I32(2).Text("ab").Text("")
          .U8(5)
          .U8(6).U32(1).U32(1).U8(13).Text("r\0"s)
          .Then(R::NoGroups());
  EXPECT_EQ(RecordOf(&SampleRoot(root)), expected.str());
}

TEST_F(ObjRecord, ReadsWhatItWroteAndTakesTheHeaderVersionAsBothVersions) {
  YrObjRoot root, copy;
  SampleRoot(root).Upgrade();  // As the read upgrades the copy.
  const std::string record = RecordOf(&root);
  ASSERT_EQ(ReadInto(&copy, record), 0);
  EXPECT_EQ(RecordOf(&copy), record);

  YrObjEntity entity;
  ASSERT_EQ(ReadInto(&entity, R::Entity(R::NoScalars()).str()), 0);
  const YrDataHeader& header = entity.GetData()->Header();
  EXPECT_EQ(header.Kind(), YrObjKind::kEntity);
  EXPECT_EQ(header.Version(), 3);
  EXPECT_EQ(header.LastVersion(), 3);
}

// The byte 2 is the telling case: a test for "not zero" would read it as true. Field bytes 1, 2, 0
// and group bytes 1, 2, 0 both give 1, 0, 0. The 9s sit where the store markers 4 and 5 are
// written and do no harm, unlike wrong section markers, which make a read fail.
TEST_F(ObjRecord, ReadsBoolsAsTrueOnlyForTheByteOneAndIgnoresTheStoreMarkers) {
  const R scalars = R().U8(6).U32(3).U32(1).U8(11).U8(1).U32(2).U8(11).U8(2).U32(3).U8(11).U8(0);
  const R bools = R().U8(7).I32(1).U32(4).U8(11).I32(3).U8(1).U8(2).U8(0);
  const R record = R::Header(3, 1, 10, 3)
                       .Then(R::NoGeomGroups())
                       .U8(9).Then(scalars).Then(bools)
                       .U8(9).Then(R::NoScalars()).Then(R::NoGroups());
  YrObjEntity entity;
  ASSERT_EQ(ReadInto(&entity, record.str()), 0);
  const YrFieldStore& store = entity.GetData()->SelectStore(true);
  EXPECT_EQ(Show(store, 1) + Show(store, 2) + Show(store, 3) + Show(store, 4), "100[1 0 0]");
}

TEST_F(ObjRecord, GivesAnEntityTheTypeInItsRecordWhateverItsClass) {
  YrObjEntity fallback;  // As the factory of class 30 makes it.
  // Gives the object an identity that differs from the record's, so the checks show that the read
  // replaces it. Type 0 in the record is taken as it is and does not fall back to the stamped
  // type.
  fallback.Stamp(0, kFallbackType, 0);
  const std::string record = R::Header(3, 7, 0, 5)
                                 .Then(R::NoGeomGroups())
                                 .U8(4).Then(R::NoScalars()).Then(R::NoGroups())
                                 .U8(5).Then(R::NoScalars()).Then(R::NoGroups())
                                 .str();
  ASSERT_EQ(ReadInto(&fallback, record), 0);
  EXPECT_EQ(fallback.GetModule(), 7u);
  EXPECT_EQ(fallback.GetType(), 0u);
  EXPECT_EQ(fallback.GetVersion(), 5);
}

// Id 9 comes three times, as 1, 3 and the text "x"; the 1 stays, even against a later field of
// another kind. Written again, the ids are in rising order: 3 with 2, 5 with 4, 9 with 1. Group 8
// keeps its first content, 5, and the group count drops from 2 to 1.
TEST_F(ObjRecord, KeepsTheFirstOfRepeatedIdsAndTakesIdsInAnyOrder) {
  const R scalars = R().U8(6).U32(5)
                        .U32(9).U8(3).I32(1)
                        .U32(3).U8(3).I32(2)
                        .U32(9).U8(3).I32(3)
                        .U32(9).U8(13).Text("x")
                        .U32(5).U8(3).I32(4);
  const R groups = R().U8(7).I32(2).U32(8).U8(3).I32(1).I32(5).U32(8).U8(3).I32(1).I32(6);
  YrObjEntity entity;
  ASSERT_EQ(ReadInto(&entity, R::Entity(scalars, groups).str()), 0);

  const R sorted = R().U8(6).U32(3)
                       .U32(3).U8(3).I32(2)
                       .U32(5).U8(3).I32(4)
                       .U32(9).U8(3).I32(1);
  const R one_group = R().U8(7).I32(1).U32(8).U8(3).I32(1).I32(5);
  EXPECT_EQ(RecordOf(&entity), R::Entity(sorted, one_group).str());
}

TEST_F(ObjRecord, PostsTheRevisionCommandAfterARootRecordOnly) {
  YrObjRoot root, read_root;
  YrObjTask task;
  YrObjEntity entity;
  ASSERT_EQ(ReadInto(&read_root, RecordOf(&SampleRoot(root))), 0);
  // Runs the one posted command and so empties the queue; the 0 at the end then speaks for the
  // task, the entity and the failed root read alone.
  EXPECT_EQ(simhost::RunPostedCommands(), 1);

  const std::string task_record = R::Header(2, 0, 2, 0)
                                      .Then(R::NoGeomGroups())
                                      .Then(R::NoObjectGroups())
                                      .U8(4).Then(R::NoScalars()).Then(R::NoGroups())
                                      .U8(5).Then(R::NoScalars()).Then(R::NoGroups())
                                      .str();
  ASSERT_EQ(ReadInto(&task, task_record), 0);
  ASSERT_EQ(ReadInto(&entity, R::Entity(R::NoScalars()).str()), 0);
  // A record cut after 20 bytes cannot be read by the root, and a failed read must not post the
  // command either.
  EXPECT_EQ(ReadInto(&read_root, task_record.substr(0, 20)), -1);
  EXPECT_EQ(simhost::RunPostedCommands(), 0);
}

// Each record is damaged in one place. A read must fail cleanly, leave the object without a block
// and post nothing, and never take more memory than the record holds.
TEST_F(ObjRecord, RefusesADamagedRecordAndKeepsNoBlock) {
  const R ints = R().U8(6).U32(1).U32(1).U8(3).I32(5);
  // Huge counts and lengths are followed by just a few bytes, so they have to be checked against
  // what is left before memory is taken for them. In the rows with scalar codes 0 and 14, a good
  // field follows the bad one: a reader that skipped the unknown code would accept the record, and
  // the test wants it refused.
  struct Case {
    const char* what;
    std::string record;
  } cases[] = {
      {"header marker", R().U8(2).Raw(R::Entity(ints).str().substr(1)).str()},
      {"geometry marker", R::Header(3, 1, 10, 3).U8(3).U32(0).str()},
      {"scalar marker", R::Header(3, 1, 10, 3).Then(R::NoGeomGroups()).U8(4).U8(7).U32(0).str()},
      {"group marker", R::Entity(ints, R().U8(6).I32(0)).str()},
      {"scalar count beyond the record", R::Entity(R().U8(6).U32(0xFFFFFFFF).U32(1).U8(3).I32(5)).str()},
      {"group count beyond the record", R::Entity(ints, R().U8(7).I32(0x7FFFFFFF)).str()},
      {"geometry count beyond the record", R::Header(3, 1, 10, 3).U8(2).U32(0xFFFFFFFF).U32(1).U32(2).str()},
      {"byte length beyond the record", R::Entity(R().U8(6).U32(1).U32(1).U8(13).U32(0xFFFFFFF0).Raw("abc")).str()},
      {"element count beyond the record", R::Entity(ints, R().U8(7).I32(1).U32(2).U8(10).I32(0x7FFFFFFF).F64(1)).str()},
      {"byte element beyond the record", R::Entity(ints, R().U8(7).I32(1).U32(2).U8(13).I32(2).U32(0xFFFFFFFF)).str()},
      {"negative element count", R::Entity(ints, R().U8(7).I32(1).U32(2).U8(3).I32(-1)).str()},
      {"scalar code 0", R::Entity(R().U8(6).U32(2).U32(1).U8(0).U32(2).U8(3).I32(5)).str()},
      {"scalar code 14", R::Entity(R().U8(6).U32(2).U32(1).U8(14).U32(2).U8(3).I32(5)).str()},
      {"group code 0", R::Entity(ints, R().U8(7).I32(1).U32(2).U8(0).I32(0)).str()},
      {"group code 200", R::Entity(ints, R().U8(7).I32(1).U32(2).U8(200).I32(0)).str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The entity starts with a block, so the null check below shows that a failed read drops the
    // old data too, rather than leaving it or a half-read block in place.
    YrObjEntity* entity = StoredEntity();
    EXPECT_EQ(ReadInto(entity, c.record), -1);
    EXPECT_EQ(entity->GetData(), nullptr);
  }

  YrObjRoot root, copy;
  SampleRoot(root).Upgrade();  // As the read upgrades the copy.
  const std::string record = RecordOf(&root);
  // The number of byte-data containers in the pool before the cut reads. The same number
  // afterwards shows that reads which stopped midway gave back the byte data they had already
  // taken.
  const std::size_t byte_data = YrContainerPool::GetInstance<char>().Size();
  // Tries every proper prefix, from the empty record to the one that lacks its last byte, so the
  // read is stopped once at each byte of the layout.
  for (std::size_t size = 0; size < record.size(); ++size) {
    SCOPED_TRACE("cut at " + std::to_string(size));
    EXPECT_EQ(ReadInto(&copy, record.substr(0, size)), -1);
    EXPECT_EQ(copy.GetData(), nullptr);
  }
  EXPECT_EQ(YrContainerPool::GetInstance<char>().Size(), byte_data) << "byte data of a cut read";
  std::string wrong_marker = record;
  // The length of all that comes before the object groups is the position of their marker.
  // Overwriting the 3 there with a 2 damages that byte alone.
  wrong_marker[R::Header(1, 0, 1, 0).Then(R().U8(2).U32(1).U32(9).U32(70)).str().size()] = 2;
  EXPECT_EQ(ReadInto(&copy, wrong_marker), -1) << "object-group marker";
  EXPECT_EQ(simhost::RunPostedCommands(), 0);
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(ObjRecord, RefusesToWriteAGroupTooLargeForItsSignedCount) {
  YrObjEntity entity;
  entity.SetData(MakeEntityData(7, 8, 2, false));
  YrFieldStore store = entity.GetData()->SelectStore(true);
  // 0x80000000 is 2147483648, one more than a signed 32-bit count can hold, so the count would
  // turn negative in the record. The write must notice this before it puts out any element, which
  // the small stream size confirms.
  ASSERT_EQ(store.AddGroupFieldFilled<bool>(1, true, 0x80000000u), 0);  // 256 MiB of bits.
  simhost::MemoryStream out;
  EXPECT_EQ(entity.Io(&out), -1);
  EXPECT_LT(out.bytes().size(), 100u) << "nothing of the group is written";
}

// The upgrade adds a field during the read, which is a change in itself. If it stayed in the
// change record, the object would look already touched and the first real change would not reach
// the host.
TEST_F(ObjRecord, LeavesTheChangeRecordEmptySoTheFirstChangeTouchesTheHost) {
  YrObjEntity* entity = StoredEntity();
  // An older version without the registered field, which the upgrade adds.
  const std::string record = R::Header(3, kListed.module, kListed.type, 1)
                                 .Then(R::NoGeomGroups())
                                 .U8(4).Then(R::NoScalars()).Then(R::NoGroups())
                                 .U8(5).Then(R::NoScalars()).Then(R::NoGroups())
                                 .str();
  ASSERT_EQ(ReadInto(entity, record), 0);
  EXPECT_FALSE(entity->GetData()->GetChangeState().HasChanges());
  EXPECT_TRUE(entity->GetData()->GetChangeState().IsStarted());

  // Counted after the read, so that only the touch made by the next line makes the difference.
  const int touches = simhost::CallCount(Call::kTouch);
  EXPECT_EQ(entity->ObjTouch(), 0);
  EXPECT_EQ(simhost::CallCount(Call::kTouch), touches + 1);
}

// clang-format on

// ---- Through the part file

// Every kind as a single field and as groups (one empty), under ids 100, 200 and 300 plus its code.
void AddEveryKind(YrFieldStore store) {
  // With code 3, for example, int gets field 103, group 203 with two elements and the empty group
  // 303. The ranges stay apart as long as the codes are below 100.
  ForEachKind([&](auto kind) {
    using T = typename decltype(kind)::Type;
    const std::uint32_t code = YrKind<T>::kCode;
    ASSERT_EQ(store.AddField<T>(100 + code, Sample<T>()), 0);
    ASSERT_EQ(store.AddGroupFieldFilled<T>(200 + code, Sample<T>(), 2), 0);
    ASSERT_EQ(store.AddGroupFieldFilled<T>(300 + code, Sample<T>(), 0), 0);
  });
  // Empty byte data is stored both as a field of its own and as a third element behind two
  // samples, so a zero length is met in either place.
  ASSERT_EQ(store.AddField<Data>(400, ""), 0);
  ASSERT_EQ(store.PushbackGroup<Data>(200 + YR_TYPE_DATA, ""), 0);
}

TEST_F(ObjRecord, ComesBackEqualFromThePartFile) {
  YrObjRoot* root = StoredRoot();
  YrDbRootPart::SetRootCAEIdx(root->GetIdx());
  YrObjTask* tasks[] = {StoredTask(), StoredTask()};
  YrObjEntity* listed = FreeEntity(kListed);
  YrObjEntity* unlisted = FreeEntity(kUnlisted);
  for (YrObjEntity* entity : {listed, unlisted}) {
    AddEveryKind(entity->GetData()->SelectStore(true));
    AddEveryKind(entity->GetData()->SelectStore(false));
    // The flags have the top bit set and the name ends in a zero byte; both would come back
    // changed if the flags were treated as a small signed number or the name as a C string.
    EXPECT_EQ(entity->GetData()->WriteFlags(0x80000005), 0);
    EXPECT_EQ(entity->GetData()->WriteName("named\0"s), 0);
  }
  int listed_index = -1, unlisted_index = -1;
  // Saved before the other entity, whose handle fields 500 and 501 need this index. Those ids lie
  // clear of the ones that AddEveryKind uses.
  ASSERT_TRUE(SaveEntityObj(unlisted, unlisted_index));
  YrFieldStore links = listed->GetData()->SelectStore(true);
  ASSERT_EQ(links.AddField<YrHandle>(500, unlisted_index), 0);
  ASSERT_EQ(links.AddGroupFieldFilled<YrHandle>(501, unlisted_index, 3), 0);
  ASSERT_TRUE(SaveEntityObj(listed, listed_index));
  for (YrObjTask* task : tasks) ASSERT_EQ(root->GetData()->AddObject(task->GetIdx()), 0);
  ASSERT_EQ(tasks[1]->GetData()->AddObject(unlisted_index), 0);
  ASSERT_EQ(tasks[1]->GetData()->GetGeomGroupMap().AddObject(6, listed_index), 0);
  ASSERT_EQ(root->GetData()->WriteName("the root\0"s), 0);

  const std::vector<int> indices = {root->GetIdx(), tasks[0]->GetIdx(), tasks[1]->GetIdx(),
                                    listed_index, unlisted_index};
  ExpectRecordsComeBack(indices);
  // An ASSERT that fails in the helper returns only from the helper. Without this check the lines
  // below would go on to use objects that may not be there.
  if (HasFatalFailure()) return;
  auto* read_unlisted = dynamic_cast<YrObjEntity*>(At(unlisted_index));
  EXPECT_EQ(read_unlisted->GetModule(), kUnlisted.module);
  EXPECT_EQ(read_unlisted->GetType(), kUnlisted.type);
  EXPECT_EQ(ValueOf<double>(read_unlisted->GetData()->SelectStore(true), 100 + YR_TYPE_DOUBLE),
            Sample<double>());
  EXPECT_EQ(read_unlisted->GetData()->ReadFlags(), 0x80000005u);
  std::vector<int> read_tasks;
  auto* read_root = dynamic_cast<YrObjRoot*>(At(indices[0]));
  ASSERT_EQ(read_root->GetData()->ReadAllTasks(read_tasks), 0);
  // Equal records already imply equal content; reading the tasks through the root also shows that
  // their order is kept.
  EXPECT_THAT(read_tasks, ElementsAre(indices[1], indices[2]));
}

// Records of one length that differ in a few places are kept as patches of the one before, and
// these take numbers of more than one byte where a record is long: runs that start past the first
// 128 or 16384 bytes, and one that puts more than 128 bytes.
TEST_F(ObjRecord, ComesBackEqualFromThePartFileWhereLongRecordsDifferFarIn) {
  std::string text(20000, 'a');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  // The first row leaves the text alone; the third changes positions 300 to 599, and the last
  // 16383 to 16385. Every entity starts from the unchanged text, so neighbouring records differ
  // where the one before was changed as well as where the new one is. The text has only letters,
  // so each '#' is a real difference.
  const struct {
    std::size_t at, count;
  } changes[] = {{0, 0}, {200, 1}, {300, 300}, {19000, 2}, {16383, 3}};
  std::vector<int> indices;
  for (const auto& change : changes) {
    std::string changed = text;
    for (std::size_t i = change.at; i < change.at + change.count; ++i) changed[i] = '#';
    YrObjEntity* entity = FreeEntity(kUnlisted);
    ASSERT_EQ(entity->GetData()->SelectStore(true).AddField<Data>(1, changed), 0);
    int index = -1;
    ASSERT_TRUE(SaveEntityObj(entity, index));
    indices.push_back(index);
  }
  ExpectRecordsComeBack(indices);
}

// Three steps that each announce or make a change follow the read, but the host is touched once:
// the first call reaches it, and the write and the second call find the object already touched.
TEST_F(ObjRecord, FirstChangeAfterAPartIsReadTouchesTheHost) {
  const int index = StoredEntity()->GetIdx();
  WritePartAndReadItBack();
  // Opened again by index after the read; the release at the end pairs with this.
  YrObjEntity* entity = nullptr;
  ASSERT_TRUE(OpenEntityObj(index, entity));
  const int touches = simhost::CallCount(Call::kTouch);
  EXPECT_EQ(entity->ObjTouch(), 0);
  EXPECT_EQ(entity->GetData()->SelectStore(true).Write<int>(kWeight, 8), 0);
  EXPECT_EQ(entity->ObjTouch(), 0);
  EXPECT_EQ(simhost::CallCount(Call::kTouch), touches + 1);
  ReleaseObj(entity);
}

TEST_F(ObjRecord, FailsAWriteWhoseStreamFailsAndThePartFileKeepsWhatItHeld) {
  const int index = StoredEntity()->GetIdx();
  WritePartAndReadItBack();
  const std::string before = RecordOf(At(index));
  // Fails the first, the seventh and the twentieth stream write, so the error comes up at
  // different depths of the record and has to travel back to the answer each time.
  for (int nth : {1, 7, 20}) {
    SCOPED_TRACE("stream call " + std::to_string(nth));
    simhost::FailCall(Call::kStreamWrite, nth);
    simhost::MemoryStream out;
    EXPECT_EQ(At(index)->Io(&out), -1);
  }
  // The part file was written whole earlier in the test. A write that breaks off must leave that
  // content readable, so the read that follows has to give the record taken before the failure.
  simhost::FailCall(Call::kStreamWrite, 3);
  EXPECT_NE(simhost::WritePart(path_).error, "");
  ASSERT_EQ(simhost::ReadPart(path_).error, "");
  EXPECT_EQ(RecordOf(At(index)), before);
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
