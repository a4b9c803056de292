// The names of the module ids and type ids that the error report knows. Users see them, so their
// spellings stay as they are.

#pragma once

#include <cstdint>

namespace TALVOR::KIVAN::DB::detail {

// Rows are found by the id they hold, not by position: id 2 has no row, so position 2 holds module
// 3, and 1112 follows directly after 8.
struct YrModuleName {
  std::uint32_t module;
  const char* name;
};

// The rows fill the members in this order. Module and type are both std::uint32_t, so swapping
// them would still compile, but {0, 31} would then mean type 0 of module 31.
struct YrTypeName {
  std::uint32_t module;
  std::uint32_t type;
  const char* name;
};

// clang-format off
inline constexpr YrModuleName YrModuleNameTable[] = {
    {0, "V_MODULE_CAE"},
    {1, "V_MODULE_STRUCTURAL_BASE"},
    {3, "V_MODULE_STRUCTURAL_CAEFEM"},
    {4, "V_MODULE_STRUCTURAL_VELMORA"},
    {5, "V_MODULE_EM_EIT"},
    {6, "V_MODULE_SU2_CFD"},
    {7, "V_MODULE_MESH"},
    {8, "V_MODULE_VELMORA_CFD"},
    {1112, "V_MODULE_TREE"},
};

// Each row here belongs to module 0, so a type of module 7, say, has a module name but no type
// name. Types 31 to 69 run without a gap from position 0 to 38, and 998 sits at position 39, so
// "type minus 31" is no valid index for it.
inline constexpr YrTypeName YrTypeNameTable[] = {
    {0, 31, "T_GEOMETRY"},
    {0, 32, "T_COMPONENT"},
    {0, 33, "T_MATERIAL"},
    {0, 34, "T_MESH"},
    {0, 35, "T_MESH_LOCSIZE"},
    {0, 36, "T_MESH_ENTITY"},
    {0, 37, "T_MESH_NODE"},
    {0, 38, "T_MESH_ELEMENT"},
    {0, 39, "T_TASK_HPC"},
    {0, 40, "T_MESH_LOC_DATA"},
    {0, 41, "T_RESULT"},
    {0, 42, "T_RESULT_ELEMENT"},
    {0, 43, "T_RESULT_MARKER"},
    {0, 44, "T_RESULT_PROPERTY"},
    {0, 45, "T_RESULT_CHARACTERISTIC"},
    {0, 46, "T_EXPRSSION"},
    {0, 47, "T_PNT3_ADAPTER"},
    {0, 48, "T_FORM_EXPRESSION"},
    {0, 49, "T_FORM_TEST"},
    {0, 50, "T_PARAM_SWEEP"},
    {0, 51, "T_SIM_BROWSER_TREE"},
    {0, 52, "T_SIM_BROWSER_NODE"},
    {0, 53, "T_SIM_BROWSER_FREE_NODE"},
    {0, 54, "T_SEED_SET"},
    {0, 55, "T_STREAM_LINE"},
    {0, 56, "T_CHARACTERISTIC"},
    {0, 57, "T_MESH_COLLECTOR"},
    {0, 58, "T_MESH_LOC_COLLECTOR"},
    {0, 59, "T_MESH_COMPAT_COLLECTOR"},
    {0, 60, "T_MESH_ADAPTIVE_SETTING"},
    {0, 61, "T_MESH_ADAPTIVE_REMESHRULE"},
    {0, 62, "T_SIM_CALCULATION_UI"},
    {0, 63, "T_SHOWHIDE_MESH"},
    {0, 64, "T_MESH_PICK_SET"},
    {0, 65, "T_MESH_PICK_TEST"},
    {0, 66, "T_SIM_XN_EX"},
    {0, 67, "T_GEOM_TOPO_DB_INQ_FORDEBUG"},
    {0, 68, "T_REFER_MESH"},
    {0, 69, "T_CYS"},
    {0, 998, "T_MESH_GEOM_PORT"},
};
// clang-format on

}  // namespace TALVOR::KIVAN::DB::detail
