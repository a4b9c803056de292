#include "access/error_report.h"

#include <string>

#include "access/vocabulary.h"
#include "host/orra/application.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

std::string DescribeModule(std::uint32_t module) {
  for (const YrModuleName& row : YrModuleNameTable) {
    if (row.module == module) return std::to_string(module) + "(" + row.name + ")";
  }
  return std::to_string(module);
}

std::string DescribeType(std::uint32_t module, std::uint32_t type) {
  for (const YrTypeName& row : YrTypeNameTable) {
    if (row.module == module && row.type == type)
      return std::to_string(type) + "(" + row.name + ")";
  }
  return std::to_string(type);
}

}  // namespace

int YrDbErrorReport(int index, std::uint32_t module, std::uint32_t type) {
  if (cytEscCheck() != 0) return 0;
  const std::string line = "Db error: index = " + std::to_string(index) +
                           ", module = " + DescribeModule(module) +
                           ", type = " + DescribeType(module, type);
  YrMsgDispAlert(line.c_str());
  return -1;
}

}  // namespace TALVOR::KIVAN::DB::detail
