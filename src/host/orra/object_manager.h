// The host's object manager: how an object of the part is named, resolved and classified, its
// name, and the ordered groups of objects that the host stores with the part.

#pragma once

#include <cstdint>
#include <vector>

#include "host/orra/api.h"

// The host's record of one object.
struct YrOmRecord {
  std::uint64_t host_word = 0;
  std::uint64_t live = 0;      // Non-zero until the object is deleted.
  std::int32_t list_flag = 0;  // 1 while the object is in the list of a net run.
};

// Names an object by its index. The host fills `record` when it resolves the handle.
struct YrObjHandle {
  std::int32_t index = -1;
  YrOmRecord* record = nullptr;
  std::int32_t reserved = 0;
};

struct YrOmState {
  std::int32_t ready;     // Must be non-zero before a block is created.
  const char* part_path;  // Of the active part's file; empty when there is none.
};
extern ORRA_API YrOmState WgOm;

// The host class of every block, whichever plug-in made it.
constexpr int kOmBlockClass = 449;

// The object's host class, or -1 when the handle does not resolve. Fills the record pointer.
ORRA_API int YrOmObjClass(YrObjHandle* handle);

// Resolves the handle anew; 0 when it names an object.
ORRA_API int YrOmUpdHandle_Bin(YrObjHandle* handle);

// 1 for an inactive object.
ORRA_API int YrOmObjIsInactive(const YrObjHandle* handle);

// The text is the host's and lives until the object is renamed or deleted.
ORRA_API const char* YrOmNameGet(const YrObjHandle* object);
ORRA_API int YrOmNameLen(const YrObjHandle* object);
ORRA_API int YrOmNameSet(const YrObjHandle* object, const char* text);

// Object groups. A group is itself an object of the part, and its id is its index. Positions count
// from 0. The first four calls answer 0 on success.
ORRA_API int YrOmObjGrpHeadCreate(int* group);
ORRA_API int YrOmObjGrpIns(int group, int index);
ORRA_API int YrOmObjGrpGet(int group, std::vector<int>* members);
ORRA_API int YrOmObjGrpElemPos(int group, int index, int* position);
ORRA_API int YrOmObjGrpNth(int group, int n);  // 0 when there is no member n.
ORRA_API int YrOmObjGrpSize(int group);
