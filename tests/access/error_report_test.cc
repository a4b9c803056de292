/*
 * Runs YrDbErrorReport over a table of index, module and type, checking both its result and the
 * exact alert text.
 */
#include "access/error_report.h"

#include "support/library_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using ErrorReport = LibraryTest;

TEST_F(ErrorReport, ShowsOneExactLineUnlessEscapeIsPressed) {
  // The type's name depends on the module too: 41 is named under module 0 but stays a bare number
  // under module 5.
  const struct {
    int index;
    std::uint32_t module, type;
    const char* line;
  } cases[] = {
      {12, 0, 41, "Db error: index = 12, module = 0(V_MODULE_CAE), type = 41(T_RESULT)"},
      {1, 0, 46, "Db error: index = 1, module = 0(V_MODULE_CAE), type = 46(T_EXPRSSION)"},
      {1, 0, 998, "Db error: index = 1, module = 0(V_MODULE_CAE), type = 998(T_MESH_GEOM_PORT)"},
      {12, 0, 1, "Db error: index = 12, module = 0(V_MODULE_CAE), type = 1"},
      {12, 5, 41, "Db error: index = 12, module = 5(V_MODULE_EM_EIT), type = 41"},
      {3, 1112, 0, "Db error: index = 3, module = 1112(V_MODULE_TREE), type = 0"},
      {7, 2, 3, "Db error: index = 7, module = 2, type = 3"},
      {-1, ~0u, ~0u, "Db error: index = -1, module = 4294967295, type = 4294967295"},
  };
  for (const auto& c : cases) {
    simhost::SetEscape(false);
    EXPECT_EQ(YrDbErrorReport(c.index, c.module, c.type), -1);
    simhost::SetEscape(true);
    EXPECT_EQ(YrDbErrorReport(c.index, c.module, c.type), 0);
    // Alerts() hands over what came since it was last read, so a single line here shows that the
    // call under Escape added none.
    EXPECT_THAT(Alerts(), ElementsAre(c.line));
  }
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
