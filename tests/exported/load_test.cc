// Loads and unloads the shared library as the host does. This program does not link it.

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "simhost/control.h"

namespace {

TEST(SharedLibrary, ExportsUnmangledNamesAndUnloadsWithoutATrace) {
  for (int round = 0; round < 2; ++round) {
    void* library = dlopen(YRDB_LIBRARY_PATH, RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_TRUE(simhost::HasCommand("YrDbRevision"));
    for (const char* name :
         {"YrDbBaseInit", "YrDbBaseExit", "YrHandleEqual", "YrHandleLess", "YrHandleToIdx",
          "YrIdxToHandle", "YrInValidHandle", "YrIsHandleValid", "YrRegisterOmMethod",
          "YrUnRegisterOmMethod", "AddPerceiver", "DelPerceiver", "YrIsCaeFamily"}) {
      ASSERT_NE(dlsym(library, name), nullptr) << name;
    }

    // Neither YrDbBaseExit nor Delete is called: the unload has to clean up by itself.
    ASSERT_EQ(reinterpret_cast<int (*)()>(dlsym(library, "YrDbBaseInit"))(), 0);
    ASSERT_NE(YrDbBaseFacGet(2, 1)->Create(), nullptr);

    ASSERT_EQ(dlclose(library), 0);
    EXPECT_FALSE(simhost::HasCommand("YrDbRevision"));
    EXPECT_TRUE(simhost::LoggedClassKeys(2).empty());
  }
}

}  // namespace
