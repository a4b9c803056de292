// Net copy and net delete. The host sends the list message to every object it reaches from the
// source, runs the post action once, and then copies or deletes what the methods have listed.

#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "host/orra/api.h"
#include "host/orra/messages.h"
#include "host/orra/object_manager.h"

constexpr std::uint32_t kOmListMsg = 4;

// Empty when a run starts; what goes in is up to the methods and the post action.
struct YrOmNetContext {
  std::unordered_map<int, int> states;
  std::unordered_set<int> cross_quotes;
  std::unordered_set<int> local_quotes;
};

using YrOmPostFn = int (*)(YrObjMsg* msg);

// All answer 0 on success.
ORRA_API int YrOmNetCopyBegin(const char* source_part, const char* target_part);
ORRA_API int YrOmNetCopy(int options, YrObjHandle* source, YrObjHandle* copy, YrOmPostFn post);
ORRA_API int YrOmNetCopyEnd();
ORRA_API int YrOmNetDelIdx(int index);
ORRA_API int YrOmNetDelIdxEx(int index, YrOmPostFn post);
ORRA_API int YrOmAddToList(YrOmList* list, int index);
ORRA_API int OmUpdHandle(YrObjHandle* handle);

class ORRA_API YrObjectManager {
 public:
  static void SetActiveBin(int bin);
};
