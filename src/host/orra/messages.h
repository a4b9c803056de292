// The messages that the host hands to objects, and its table of the methods that answer them, one
// per (host class, message id).

#pragma once

#include <cstdint>

#include "host/orra/api.h"
#include "host/orra/object_manager.h"

struct YrOmNetContext;
struct YrOmList;

struct YrObjMsg {
  std::uint32_t id = 0;

  // A net copy or net delete: the state of the run, and the list for YrOmAddToList.
  YrOmNetContext* context = nullptr;
  YrOmList* list = nullptr;

  // A net message travels on only while the first counter is below the second.
  std::uint8_t first_counter = 0;
  std::uint8_t second_counter = 0;

  // A name message: the object to take the name from or, when that is null, the one to give it to.
  YrObjHandle* first_object = nullptr;
  YrObjHandle* second_object = nullptr;
};

using YrOmMethodFn = int (*)(YrObjHandle* object, YrObjMsg* msg);

class ORRA_API YrOmMsgFn {
 public:
  // Gives null where no method is installed.
  static int GetMethodFn(int host_class, std::uint32_t msg_id, YrOmMethodFn* method);
  static int SetMethodFn(int host_class, std::uint32_t msg_id, YrOmMethodFn method);

  // Passes a net message on to an object; 0 when done.
  static int YrNetMsgIdx(int index, YrObjMsg* msg);

  // Rewrites an index to its counterpart in the running copy or merge.
  static void YrOmIdxMap(int* index);
};
