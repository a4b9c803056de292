// The entity type that the benchmarks measure: (1, 10) with four ints, four doubles, a 12-byte
// name and a handle, beside the internal fields that every entity has.

#pragma once

#include "host/factory_registry.h"
#include "yrdb/register_helper.h"

namespace TALVOR::KIVAN::DB::detail {

constexpr unsigned kTypicalLinkField = 9;

// Requires a started library. Its factory.
inline YrFactory& RegisterTypicalEntity() {
  YrRegisterHelper type;
  type.SetModule(1);
  type.SetType(10);
  for (unsigned id = 0; id < 4; ++id) type.AddField(id, 1);
  for (unsigned id = 4; id < 8; ++id) type.AddField(id, 1.0);
  type.AddField(8, YrData<char>{"twelve bytes", 12});
  type.AddField(kTypicalLinkField, YR_TYPE_HANDLE);
  type.Register();
  return *YrFactoryRegistry::Lookup(1, 10);
}

}  // namespace TALVOR::KIVAN::DB::detail
