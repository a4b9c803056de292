// How a module takes part in the host's object messages: methods that answer a message for the
// entities of a type, and a filter that keeps a net message from being passed on.

#pragma once

#include <memory>

#include "yrdb/export.h"

// The host's.
struct YrObjHandle;
struct YrObjMsg;
using YrOmMethodFn = int (*)(YrObjHandle* object, YrObjMsg* msg);

namespace TALVOR::KIVAN::DB {
namespace detail {
struct YrMsgFilterPimpl;
}

extern "C" {

// The method answers 0 to accept the message, and must be unregistered before its module unloads.
// Answers 0, or -1 for a null method and when the type has a method for that message already.
YRDB_EXPORT int YrRegisterOmMethod(unsigned int module, unsigned int type, unsigned int msg_id,
                                   YrOmMethodFn method);
YRDB_EXPORT void YrUnRegisterOmMethod(unsigned int module, unsigned int type, unsigned int msg_id);

// Whether the index names an object of this library.
YRDB_EXPORT bool YrIsCaeFamily(int index);

}  // extern "C"

// Collects changes to the process-wide set of messages that the entities of a type do not pass on
// through their internal handle fields. An entry holds for all those fields, whichever it names.
// A result is false only when memory has run out.
class YRDB_EXPORT YrMsgFilter {
 public:
  YrMsgFilter();
  YrMsgFilter(const YrMsgFilter& other);
  YrMsgFilter& operator=(const YrMsgFilter& other);
  ~YrMsgFilter();

  bool AddIgnore(unsigned int module, unsigned int type, unsigned int field, unsigned int msg_id);
  bool DelIgnore(unsigned int module, unsigned int type, unsigned int field, unsigned int msg_id);

  // Applies the additions, then the removals. They stay in force after the filter is destroyed.
  bool Filter();

 private:
  std::unique_ptr<detail::YrMsgFilterPimpl> pimpl_;
};

}  // namespace TALVOR::KIVAN::DB
