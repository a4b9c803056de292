// Reading goes by what arrives, never by what a count promises: every entry and every element costs
// at least one byte of the record, and the first short read ends the read. So a corrupt count or
// length fails after as many steps as the record has bytes, and allocates no more than they hold.

#include "host/obj_record.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "store/container_pool.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

constexpr std::uint8_t kHeaderMarker = 1;
constexpr std::uint8_t kGeomGroupMarker = 2;
constexpr std::uint8_t kObjectGroupMarker = 3;
constexpr std::uint8_t kExternalStoreMarker = 4;
constexpr std::uint8_t kInternalStoreMarker = 5;
constexpr std::uint8_t kScalarMarker = 6;
constexpr std::uint8_t kGroupMarker = 7;

constexpr std::int32_t kMaxSignedCount = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t kMaxLength = std::numeric_limits<std::uint32_t>::max();

// ---- One value, through the host's call for its width

int Move(YrOmStream* stream, char* value) { return OmIoChar(stream, value); }
int Move(YrOmStream* stream, std::int16_t* value) { return OmIoShort(stream, value); }
int Move(YrOmStream* stream, std::int32_t* value) { return OmIoInt(stream, value); }
int Move(YrOmStream* stream, std::int64_t* value) { return OmIoInt64(stream, value); }
int Move(YrOmStream* stream, float* value) { return OmIoFloat(stream, value); }
int Move(YrOmStream* stream, double* value) { return OmIoDouble(stream, value); }

template <std::size_t kWidth>
struct WireInt;
template <>
struct WireInt<1> {
  using Type = char;
};
template <>
struct WireInt<2> {
  using Type = std::int16_t;
};
template <>
struct WireInt<4> {
  using Type = std::int32_t;
};
template <>
struct WireInt<8> {
  using Type = std::int64_t;
};

// Moves one number in the stream's direction; true when the stream did. A value that a read does
// not deliver keeps its preset.
template <typename T>
bool Io(YrOmStream* stream, T& value) {
  static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
  using Wire =
      std::conditional_t<std::is_floating_point_v<T>, T, typename WireInt<sizeof(T)>::Type>;
  Wire wire;
  std::memcpy(&wire, &value, sizeof wire);
  if (Move(stream, &wire) != 0) return false;
  std::memcpy(&value, &wire, sizeof wire);
  return true;
}

template <typename T>
bool Put(YrOmStream* stream, T value) {
  return Io(stream, value);
}

bool GetMarker(YrOmStream* stream, std::uint8_t expected) {
  std::uint8_t marker = 0;
  return Io(stream, marker) && marker == expected;
}

// ---- Elements of every kind

// Out of line, as PutElements is: its loop gets registers of its own, rather than those that the
// walks of WriteRecord's flattened body leave it.
[[gnu::noinline]] bool PutBytes(YrOmStream* stream, const YrBytes& bytes) {
  if (bytes.size() > kMaxLength) return false;
  if (!Put(stream, static_cast<std::uint32_t>(bytes.size()))) return false;
  for (char byte : bytes) {
    if (!Put(stream, byte)) return false;
  }
  return true;
}

// Room for what a record usually holds, however much a count promises.
constexpr std::uint32_t kTrustedCount = 16;

// Bytes gather in runs of a local buffer's length, each added to `bytes` in one go.
bool GetBytes(YrOmStream* stream, YrBytes& bytes) {
  std::uint32_t length = 0;
  if (!Io(stream, length)) return false;
  char run[kTrustedCount];
  bytes.clear();
  for (std::uint32_t done = 0; done < length;) {
    const std::uint32_t size = std::min(length - done, kTrustedCount);
    for (std::uint32_t i = 0; i < size; ++i) {
      if (Move(stream, &run[i]) != 0) return false;  // A byte read is a byte delivered.
    }
    bytes.append(run, size);
    done += size;
  }
  return true;
}

template <typename T>
bool PutElement(YrOmStream* stream, const YrElement<T>& element) {
  if constexpr (kIsData<T>) {
    return PutBytes(stream, element);
  } else if constexpr (std::is_same_v<YrElement<T>, bool>) {
    return Put<char>(stream, element ? 1 : 0);
  } else {
    return Put(stream, element);
  }
}

// `element` holds the preset. A bool is true only for the byte 1.
template <typename T>
bool GetElement(YrOmStream* stream, YrElement<T>& element) {
  if constexpr (kIsData<T>) {
    return GetBytes(stream, element);
  } else if constexpr (std::is_same_v<YrElement<T>, bool>) {
    char byte = 0;
    if (!Io(stream, byte)) return false;
    element = byte == 1;
    return true;
  } else {
    return Io(stream, element);
  }
}

// What a group element is before it is read: no object for a handle, zero otherwise.
template <typename T>
YrElement<T> GroupPreset() {
  if constexpr (YrKind<T>::kCode == YR_TYPE_HANDLE) {
    return kInvalidIndex;
  } else {
    return YrElement<T>{};
  }
}

// The element count is signed in the record. Out of line, so that WriteRecord's flattened body has
// a call for each kind rather than a loop.
template <typename T>
[[gnu::noinline]] bool PutElements(YrOmStream* stream, const YrContainer<T>& elements) {
  if (elements.size() > static_cast<std::size_t>(kMaxSignedCount)) return false;
  if (!Put(stream, static_cast<std::int32_t>(elements.size()))) return false;
  for (const auto& element : elements) {
    if (!PutElement<T>(stream, element)) return false;
  }
  return true;
}

template <typename T>
bool GetElements(YrOmStream* stream, YrContainer<T>& elements) {
  std::int32_t count = 0;
  if (!Io(stream, count) || count < 0) return false;
  if (count > 0) elements.reserve(std::min(static_cast<std::uint32_t>(count), kTrustedCount));
  for (std::int32_t i = 0; i < count; ++i) {
    YrElement<T> element = GroupPreset<T>();
    if (!GetElement<T>(stream, element)) return false;
    elements.push_back(std::move(element));
  }
  return true;
}

// ---- Entries of the scalar and the group block

bool PutValue(YrOmStream* stream, std::uint32_t id, const YrValue& value) {
  if (!Put(stream, id) || !Put<std::uint8_t>(stream, value.Code())) return false;
  bool written = false;
  VisitKind(value.Code(), [&](auto kind) {
    using T = typename decltype(kind)::Type;
    YrReadOut<T> out{};
    value.Get<T>(out);
    if constexpr (kIsData<T>) {
      written = PutBytes(stream, *out);
    } else {
      written = PutElement<T>(stream, out);
    }
  });
  return written;
}

bool PutGroup(YrOmStream* stream, std::uint32_t id, const YrGroup& group) {
  if (!Put(stream, id) || !Put<std::uint8_t>(stream, group.Code())) return false;
  bool written = false;
  VisitKind(group.Code(), [&](auto kind) {
    using T = typename decltype(kind)::Type;
    const YrContainer<T>* elements = nullptr;
    written = group.GetContainer<T>(elements) && PutElements<T>(stream, *elements);
  });
  return written;
}

// Reads an entry's id and code, then what the code says; false for an unknown code.
template <typename ReadKind>
bool GetEntry(YrOmStream* stream, ReadKind read_kind) {
  std::uint32_t id = kUnknownId;
  std::uint8_t code = YR_TYPE_NONE;
  if (!Io(stream, id) || !Io(stream, code)) return false;
  bool read = false;
  VisitKind(static_cast<YrType>(code), [&](auto kind) { read = read_kind(id, kind); });
  return read;
}

// Each reads one entry into a map's filler. Byte data is read into the container that its value
// owns from the start, rather than copied there; the container is made empty in place, which
// costs less than a move of an empty string into it.
template <typename Filler>
bool GetValue(YrOmStream* stream, Filler& values) {
  return GetEntry(stream, [&](std::uint32_t id, auto kind) {
    using T = typename decltype(kind)::Type;
    if constexpr (kIsData<T>) {
      YrBytes* const bytes = YrContainerPool::CreateEmpty<char>();
      YrValue value(kind, bytes);
      if (!GetBytes(stream, *bytes)) return false;
      values.Add(id, std::move(value));
    } else {
      YrElement<T> element{};
      if (!GetElement<T>(stream, element)) return false;
      values.Add(id, kind, element);
    }
    return true;
  });
}

template <typename Filler>
bool GetGroup(YrOmStream* stream, Filler& groups) {
  return GetEntry(stream, [&](std::uint32_t id, auto kind) {
    using T = typename decltype(kind)::Type;
    YrContainer<T> elements;
    if (!GetElements<T>(stream, elements)) return false;
    groups.Add(id, kind, std::move(elements));
    return true;
  });
}

// ---- Blocks

// The map's entries of one shape, then those of the other, each in the map's ascending order. Each
// walk has a visit of its own, which tests an entry's shape once.
template <typename Map, typename PutEntry>
bool PutInRecordOrder(const Map& map, PutEntry put_entry) {
  bool any_data = false;
  const bool put = map.VisitWhile([&](auto key, const auto& value) {
    if (value.Code() != YR_TYPE_DATA) return put_entry(key, value);
    any_data = true;
    return true;
  });
  if (!put) return false;
  // The walk for byte data, where there is any.
  return !any_data || map.VisitWhile([&](auto key, const auto& value) {
    return value.Code() != YR_TYPE_DATA || put_entry(key, value);
  });
}

// Reads `count` entries (none for a count of 0 or below) straight into a map, which goes to
// `load` once all of them have arrived: into its keeper, without a map of its own in between.
template <typename Map, typename Count, typename GetOne, typename Load>
int GetEntries(Count count, GetOne get_one, Load load) {
  if (count <= 0) {
    load(Map());
    return 0;
  }
  typename Map::Filler filler(static_cast<std::uint32_t>(count));
  for (Count i = 0; i < count; ++i) {
    if (!get_one(filler)) return -1;
  }
  load(std::move(filler).Finish());
  return 0;
}

template <typename Map>
int GetGroupIds(YrOmStream* stream, Map& map, std::uint8_t marker, bool signed_count) {
  using Ids = typename Map::Map;
  std::uint32_t count = 0;
  if (!GetMarker(stream, marker) || !Io(stream, count)) return -1;
  if (signed_count && static_cast<std::int32_t>(count) <= 0) count = 0;
  const auto get_one = [stream](typename Ids::Filler& ids) {
    decltype(Ids::Entry::key) key = static_cast<decltype(Ids::Entry::key)>(-1);
    YrID group = kNoGroup;
    if (!Io(stream, key) || !Io(stream, group)) return false;
    ids.Add(key, group);
    return true;
  };
  return GetEntries<Ids>(count, get_one, [&map](Ids&& ids) { map.Load(std::move(ids)); });
}

template <typename Map>
int PutGroupIds(YrOmStream* stream, const Map& map, std::uint8_t marker, bool signed_count) {
  const auto& entries = map.Entries();
  if (signed_count && entries.size() > static_cast<std::uint32_t>(kMaxSignedCount)) return -1;
  if (!Put(stream, marker) || !Put(stream, entries.size())) return -1;
  for (const auto& entry : entries) {
    if (!Put(stream, entry.key) || !Put(stream, entry.value)) return -1;
  }
  return 0;
}

template <typename Data>
int WriteStores(YrOmStream* stream, const Data& data) {
  if (WriteFieldStore(stream, kExternalStoreMarker, data.SelectStore(true)) != 0) return -1;
  return WriteFieldStore(stream, kInternalStoreMarker, data.SelectStore(false));
}

template <typename Data>
int ReadStores(YrOmStream* stream, Data& data) {
  if (ReadFieldStore(stream, data.SelectStore(true)) != 0) return -1;
  return ReadFieldStore(stream, data.SelectStore(false));
}

}  // namespace

int WriteHeaderBlock(YrOmStream* stream, const YrDataHeader& header) {
  const bool written =
      Put(stream, kHeaderMarker) && Put(stream, static_cast<std::uint8_t>(header.Kind())) &&
      Put(stream, header.Module()) && Put(stream, header.Type()) && Put(stream, header.Version());
  return written ? 0 : -1;
}

int ReadHeaderBlock(YrOmStream* stream, YrDataHeader& header) {
  std::uint8_t kind = 0;
  std::uint32_t module = kUnknownId, type = kUnknownId;
  std::uint16_t version = kUnknownVersion;
  if (!GetMarker(stream, kHeaderMarker) || !Io(stream, kind) || !Io(stream, module) ||
      !Io(stream, type) || !Io(stream, version)) {
    return -1;
  }
  // The kind is kept as stored, whatever the object's class.
  header.SetKind(static_cast<YrObjKind>(kind));
  header.SetModule(module);
  header.SetType(type);
  header.SetVersion(version);
  header.SetLastVersion(version);
  return 0;
}

int WriteGeomGroupBlock(YrOmStream* stream, const YrGeomGroupMap& groups) {
  return PutGroupIds(stream, groups, kGeomGroupMarker, /*signed_count=*/false);
}

int ReadGeomGroupBlock(YrOmStream* stream, YrGeomGroupMap& groups) {
  return GetGroupIds(stream, groups, kGeomGroupMarker, /*signed_count=*/false);
}

int WriteObjectGroupBlock(YrOmStream* stream, const YrObjectGroupMap& groups) {
  return PutGroupIds(stream, groups, kObjectGroupMarker, /*signed_count=*/true);
}

int ReadObjectGroupBlock(YrOmStream* stream, YrObjectGroupMap& groups) {
  return GetGroupIds(stream, groups, kObjectGroupMarker, /*signed_count=*/true);
}

int WriteScalarBlock(YrOmStream* stream, const YrFieldStore& store) {
  const YrFieldStore::ValueMap& values = store.Values();
  if (!Put(stream, kScalarMarker) || !Put(stream, values.size())) return -1;
  const auto put_value = [stream](std::uint32_t id, const YrValue& value) {
    return PutValue(stream, id, value);
  };
  return PutInRecordOrder(values, put_value) ? 0 : -1;
}

int ReadScalarBlock(YrOmStream* stream, YrFieldStore store) {
  using Values = YrFieldStore::ValueMap;
  std::uint32_t count = 0;
  if (!GetMarker(stream, kScalarMarker) || !Io(stream, count)) return -1;
  const auto get_one = [stream](Values::Filler& filler) { return GetValue(stream, filler); };
  const auto load = [store](Values&& values) mutable { store.LoadValues(std::move(values)); };
  return GetEntries<Values>(count, get_one, load);
}

int WriteGroupBlock(YrOmStream* stream, const YrFieldStore& store) {
  const YrFieldStore::GroupMap& groups = store.Groups();
  if (groups.size() > static_cast<std::uint32_t>(kMaxSignedCount)) return -1;
  if (!Put(stream, kGroupMarker) || !Put(stream, static_cast<std::int32_t>(groups.size()))) {
    return -1;
  }
  const auto put_group = [stream](std::uint32_t id, const YrGroup& group) {
    return PutGroup(stream, id, group);
  };
  return PutInRecordOrder(groups, put_group) ? 0 : -1;
}

int ReadGroupBlock(YrOmStream* stream, YrFieldStore store) {
  using Groups = YrFieldStore::GroupMap;
  std::int32_t count = 0;
  if (!GetMarker(stream, kGroupMarker) || !Io(stream, count)) return -1;
  const auto get_one = [stream](Groups::Filler& filler) { return GetGroup(stream, filler); };
  const auto load = [store](Groups&& groups) mutable { store.LoadGroups(std::move(groups)); };
  return GetEntries<Groups>(count, get_one, load);
}

int WriteFieldStore(YrOmStream* stream, std::uint8_t marker, const YrFieldStore& store) {
  if (!Put(stream, marker) || WriteScalarBlock(stream, store) != 0) return -1;
  return WriteGroupBlock(stream, store);
}

int ReadFieldStore(YrOmStream* stream, YrFieldStore store) {
  std::uint8_t marker = 0;  // Not tested: older writers may have put anything here.
  if (!Io(stream, marker) || ReadScalarBlock(stream, store) != 0) return -1;
  return ReadGroupBlock(stream, store);
}

// Flattened, as the record of nearly every block of a part comes by when it is saved: the blocks,
// the walks over both stores and their kind switches are one body, which keeps the stream and the
// walk in registers across the host's calls. Byte data and group elements are calls of their own.
[[gnu::flatten]] int WriteRecord(YrOmStream* stream, const YrEntityData& data) {
  if (WriteHeaderBlock(stream, data.Header()) != 0) return -1;
  if (WriteGeomGroupBlock(stream, data.GetGeomGroupMap()) != 0) return -1;
  return WriteStores(stream, data);
}

int WriteRecord(YrOmStream* stream, const YrRootData& data) {
  if (WriteHeaderBlock(stream, data.Header()) != 0) return -1;
  if (WriteGeomGroupBlock(stream, data.GetGeomGroupMap()) != 0) return -1;
  if (WriteObjectGroupBlock(stream, data.GetObjectGroupMap()) != 0) return -1;
  return WriteStores(stream, data);
}

int ReadRecord(YrOmStream* stream, YrEntityData& data) {
  if (ReadHeaderBlock(stream, data.Header()) != 0) return -1;
  if (ReadGeomGroupBlock(stream, data.GetGeomGroupMap()) != 0) return -1;
  return ReadStores(stream, data);
}

int ReadRecord(YrOmStream* stream, YrRootData& data) {
  if (ReadHeaderBlock(stream, data.Header()) != 0) return -1;
  if (ReadGeomGroupBlock(stream, data.GetGeomGroupMap()) != 0) return -1;
  if (ReadObjectGroupBlock(stream, data.GetObjectGroupMap()) != 0) return -1;
  return ReadStores(stream, data);
}

}  // namespace TALVOR::KIVAN::DB::detail
