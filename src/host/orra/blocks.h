// Blocks are the host objects that a plug-in implements. The plug-in logs one factory per (family,
// class key); the host makes each block's implementation object through it and calls it back.

#pragma once

#include <cstdint>

#include "host/orra/api.h"
#include "host/orra/messages.h"
#include "host/orra/object_manager.h"
#include "host/orra/stream.h"

class ORRA_API YrDbBaseObj {
 public:
  YrDbBaseObj() = default;
  YrDbBaseObj(const YrDbBaseObj&) = delete;
  YrDbBaseObj& operator=(const YrDbBaseObj&) = delete;
  virtual ~YrDbBaseObj();

  // The host's entries into the object; 0 is success.
  virtual int Io(YrOmStream* stream) = 0;
  virtual int OnNetMsg(YrObjMsg* msg) = 0;
  virtual int OnIdxMap(YrObjMsg* msg) = 0;
  virtual int OnAuxMsgA(YrObjMsg* msg) = 0;
  virtual int OnNameMsg(YrObjMsg* msg) = 0;
  virtual int OnAuxMsgB(YrObjMsg* msg) = 0;
  virtual int OnAuxMsgC(YrObjMsg* msg) = 0;
  virtual int OnUserMsg(YrObjMsg* msg) = 0;
  virtual int CopyTo(YrDbBaseObj* target) = 0;

  // Announces a change; 0 when the host accepts it. The host may call CopyTo for its undo step.
  virtual int ObjTouch();

  // The block's index; negative while the object is not a block of the part.
  int GetIdx() const { return index_; }

 private:
  friend struct YrDbBaseObjAccess;  // The host's.

  int index_ = -1;
};

class ORRA_API YrDbBaseFac {
 public:
  YrDbBaseFac() = default;
  YrDbBaseFac(const YrDbBaseFac&) = delete;
  YrDbBaseFac& operator=(const YrDbBaseFac&) = delete;
  virtual ~YrDbBaseFac();

  virtual YrDbBaseObj* Create() = 0;  // An empty object, or null.
  virtual void Delete(YrDbBaseObj* object) = 0;
};

// Run when the host lets go of a logged factory.
using YrDbBaseFacRelease = void (*)(YrDbBaseFac* factory);

// 0 when logged. Logging a key again replaces its factory.
ORRA_API int YrDbBaseFacLog(std::int64_t family, std::int64_t class_key, YrDbBaseFac* factory,
                            YrDbBaseFacRelease release);
ORRA_API void YrDbBaseFacUnLog(std::int64_t family, std::int64_t class_key);
ORRA_API YrDbBaseFac* YrDbBaseFacGet(std::int64_t family, std::int64_t class_key);

using WsObjHandle = YrObjHandle;

// Makes a block through the logged factory and fills it through `free_object->CopyTo`. Answers 0
// and names the block in `handle`; the free object stays the caller's.
ORRA_API int CdBaseBlkCreate(std::int64_t family, std::int64_t class_key, YrDbBaseObj* free_object,
                             WsObjHandle* handle);

// 0 for a block. Always fills both values, with -1 for anything else.
ORRA_API int CdBaseBlkGetClass(const WsObjHandle* handle, std::int64_t* family,
                               std::int64_t* class_key);

// The block's implementation object, or null.
ORRA_API YrDbBaseObj* CdBaseBlkGetImplUtil(const WsObjHandle* handle);
