// A part written by a module at version 1 of its type and read after the module moved to version 2.
// The registry keeps the first description of a type, so the writer runs in a process of its own.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "host/factory_registry.h"
#include "host/index_bridge.h"
#include "host/persist.h"
#include "support/fields.h"
#include "support/library_test.h"
#include "yrdb/alter_helper.h"
#include "yrdb/handle.h"
#include "yrdb/helper_pimpl.h"
#include "yrdb/init.h"
#include "yrdb/register_helper.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

constexpr std::uint32_t kModule = 5, kType = 40;
// The first two ids exist since version 1; version 2 adds the other three.
enum : std::uint32_t { kCount = 1, kWeight = 2, kScale = 3, kLabel = 4, kWideCount = 5 };

bool RegisterVersion(unsigned short version) {
  YrRegisterHelper type;
  type.SetModule(kModule);
  type.SetType(kType);
  type.SetVersion(version);
  // The braces make the field a short, where a plain 7 would make it an int. The default 7 differs
  // from the stored -3, so a lost value shows.
  type.AddField(kCount, short{7});
  type.AddField(kWeight, 1);
  if (version >= 2) {
    type.AddField(kScale, 2.5);
    type.AddField(kLabel, YR_TYPE_DATA);
    type.AddField(kWideCount, 0);
    YrAlterHelper alter;
    alter.SetModule(kModule);
    alter.SetType(kType);
    // Arguments are the old version, the new version, the source field and the target field. One
    // source feeds two targets of different types, and keeps its own value.
    alter.AddMigrateField(1, 2, kCount, kLabel);
    alter.AddMigrateField(1, 2, kCount, kWideCount);
    if (!alter.Alter()) return false;
  }
  return type.Register();
}

// The module at version 1: one entity with its own values, in a part file. Answers its index.
int WriteAtVersionOne(const std::string& path) {
  if (YrDbBaseInit() != 0 || !RegisterVersion(1)) return -1;
  auto* entity =
      static_cast<YrObjEntity*>(YrFactoryRegistry::Lookup(kModule, kType)->CreateWithDefaults());
  YrFieldStore fields = entity->GetData()->SelectStore(true);
  int index = -1;
  // The order matters: the values are set before the entity is saved, and the part is written last
  // so that it contains the saved entity. The first failure skips the rest.
  if (fields.Write<short>(kCount, -3) != 0 || fields.Write<int>(kWeight, 11) != 0 ||
      !SaveEntityObj(entity, index) || !simhost::WritePart(path).ok()) {
    return -1;
  }
  return index;
}

// Runs the writer in a child process; its answer, or -1.
int WriteInAnotherProcess(const std::string& path) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    const int index = WriteAtVersionOne(path);
    const bool sent = write(pipe_ends[1], &index, sizeof index) == sizeof index;
    // Ends the child here, without the destructors and exit handlers it inherited; the fixture's
    // destructor would otherwise delete the part file that the parent is about to read.
    _exit(sent ? 0 : 1);
  }
  int index = -1, status = 0;
  if (child < 0 || read(pipe_ends[0], &index, sizeof index) != sizeof index) index = -1;
  if (child > 0) waitpid(child, &status, 0);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  // After a failed fork the status is still 0, which looks like a normal exit; the answer is -1
  // all the same, because index was set to it above.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? index : -1;
}

class UpgradeAfterRead : public LibraryTest {
 protected:
  ~UpgradeAfterRead() override { std::remove(path_.c_str()); }

  const std::string path_ =
      ::testing::TempDir() + "upgrade" + std::to_string(std::random_device()());
};

TEST_F(UpgradeAfterRead, GainsTheNewFieldsCarriesTheMigratedValuesAndTouchesTheHostAtTheFirstChange) {
  // Must come before this process registers the type: a forked child starts with a copy of its
  // parent's registry, and version 1 could then not be the first description there.
  const int index = WriteInAnotherProcess(path_);
  ASSERT_GT(index, 0);
  ASSERT_EQ(YrDbBaseInit(), 0);
  ASSERT_TRUE(RegisterVersion(2));
  ASSERT_TRUE(simhost::ReadPart(path_).ok());

  YrObjEntity* entity = nullptr;
  ASSERT_TRUE(GetEntityObj(index, &entity));
  const YrEntityData& data = *entity->GetData();
  EXPECT_EQ(data.Header().Version(), 2);
  EXPECT_EQ(data.Header().LastVersion(), 1);
  const YrFieldStore& fields = data.SelectStore(true);
  EXPECT_EQ(Show(fields, kCount), "-3");
  EXPECT_EQ(Show(fields, kWeight), "11");
  EXPECT_EQ(Show(fields, kScale), "2.5");
  // The number becomes text with its terminating zero counted, three bytes for -3. The s suffix
  // keeps that zero in the expected string.
  EXPECT_EQ(ValueOf<Data>(fields, kLabel), "-3\0"s);
  // The short is widened with its sign, replacing the default 0.
  EXPECT_EQ(Show(fields, kWideCount), "-3");
  EXPECT_EQ(data.ReadFlags(), kDefaultFlags) << "the entity keeps its system fields";

  // Counted after the read and the upgrade, so that only the writes below add to it. Two writes
  // through one access object make one touch.
  const int touches = simhost::CallCount(Call::kTouch);
  {
    YrHelper::YrHelperPimpl access(YrIdxToHandle(index));
    EXPECT_EQ(access.Write(kWeight, true, 12), 0);
    EXPECT_EQ(access.Write(kScale, true, 3.0), 0);
  }
  EXPECT_EQ(simhost::CallCount(Call::kTouch), touches + 1);
  EXPECT_THAT(Alerts(), IsEmpty());
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
