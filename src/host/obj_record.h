// The record that a root, task or entity leaves in the part file, and the blocks it is made of:
// header, geometry groups, object groups (root and task), then the external and the internal store.
// Every value goes through one of the host's stream calls, so the host fixes the byte encoding.

#pragma once

#include <cstdint>

#include "host/orra/stream.h"
#include "store/obj_data.h"

namespace TALVOR::KIVAN::DB::detail {

// Every function answers 0 or -1.
//
// A writer fails when a stream call does, or when a size does not fit its place in the record; it
// then stops, and what it wrote is to be thrown away.
//
// A reader treats the record as outside input: a short read, a wrong marker, an unknown kind code,
// a negative element count or a size that the record cannot hold fails it. It allocates only for
// what the record really holds, and of two entries with one key or field id the first stays. What
// a failed reader leaves in its target is to be thrown away. The store markers are read but not
// tested.

int WriteHeaderBlock(YrOmStream* stream, const YrDataHeader& header);
int ReadHeaderBlock(YrOmStream* stream, YrDataHeader& header);  // Sets version and last version.

int WriteGeomGroupBlock(YrOmStream* stream, const YrGeomGroupMap& groups);
int ReadGeomGroupBlock(YrOmStream* stream, YrGeomGroupMap& groups);

int WriteObjectGroupBlock(YrOmStream* stream, const YrObjectGroupMap& groups);
int ReadObjectGroupBlock(YrOmStream* stream, YrObjectGroupMap& groups);

// The single values, then the byte data, each by ascending field id.
int WriteScalarBlock(YrOmStream* stream, const YrFieldStore& store);
int ReadScalarBlock(YrOmStream* stream, YrFieldStore store);

// The groups, then the groups of byte data, each by ascending field id.
int WriteGroupBlock(YrOmStream* stream, const YrFieldStore& store);
int ReadGroupBlock(YrOmStream* stream, YrFieldStore store);

// The store's marker, then its scalar block and its group block.
int WriteFieldStore(YrOmStream* stream, std::uint8_t marker, const YrFieldStore& store);
int ReadFieldStore(YrOmStream* stream, YrFieldStore store);

// Whole records. Root and task records also hold the object groups. The readers fill a fresh
// block, which must not be shared yet, and record nothing in its change state.
int WriteRecord(YrOmStream* stream, const YrEntityData& data);
int WriteRecord(YrOmStream* stream, const YrRootData& data);
int ReadRecord(YrOmStream* stream, YrEntityData& data);
int ReadRecord(YrOmStream* stream, YrRootData& data);

}  // namespace TALVOR::KIVAN::DB::detail
