// The part file of the simulated host. Numbers are little-endian; a text is a u32 length and its
// bytes.
//
//   file   := "Kivan," version ",\n" body crc32(all before):u32
//   body   := next_index:i32 list(block) list(plain) list(group) root_index:i32
//   list   := count:u32 item*
//   block  := family:i64 class_key:i64 plain record:text crc32(record):u32
//   plain  := index:i32 inactive:u8 name:text
//   group  := plain list(member:i32)
//
// The whole file is parsed and checked before any plug-in sees a byte of it.

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "simhost/control.h"
#include "simhost/memory_stream.h"
#include "state.h"

namespace simhost {
namespace {

constexpr std::string_view kMarker = "Kivan,";
constexpr int kClassesInFileOrder[] = {kOmBlockClass, kPlainClass, kGroupClass};
constexpr std::size_t kSmallestObjectSize = 4 + 1 + 4;
constexpr std::size_t kUsualObjectSize = 256;  // Saves the file's bytes most reallocations.

using Records = std::vector<std::pair<int, std::string>>;  // Block index, record.

struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void Require(bool condition, const char* problem) {
  if (!condition) throw FileError(problem);
}

std::uint32_t Checksum(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// ---- Writing

template <typename T>
void Put(MemoryStream& out, T value) {
  auto bits = static_cast<std::uint64_t>(value);
  out.MoveBits(bits, sizeof value);
}

void PutText(MemoryStream& out, std::string text) { out.MoveText(text); }

// The block writes its record into the file's stream, after room for the length.
void PutRecord(MemoryStream& out, YrDbBaseObj* impl) {
  const std::size_t length_at = out.size();
  Put<std::uint32_t>(out, 0);
  Require(impl && impl->Io(&out) == 0, "a block did not write its record");
  const std::size_t start = length_at + 4, length = out.size() - start;
  Require(length <= std::numeric_limits<std::uint32_t>::max(), "a record is too long");
  out.Overwrite(length_at, length, 4);
  Put(out, Checksum(std::string_view(out.bytes()).substr(start, length)));
}

void PutObject(MemoryStream& out, int index, const Object& object) {
  if (object.host_class == kOmBlockClass) {
    Put(out, object.family);
    Put(out, object.class_key);
  }
  Put(out, index);
  Put<std::uint8_t>(out, object.inactive);
  PutText(out, object.name);
  if (object.host_class == kOmBlockClass) PutRecord(out, object.impl);
  if (object.host_class == kGroupClass) {
    Put(out, static_cast<std::uint32_t>(object.members.size()));
    for (int member : object.members) Put(out, member);
  }
}

std::string Encode(const Part& part) {
  MemoryStream out;
  for (char c : std::string(kMarker) + TheHost().session.version_text + ",\n") Put(out, c);
  Put(out, part.next_index);
  for (int host_class : kClassesInFileOrder) {
    std::vector<int> indices;
    for (const auto& [index, object] : part.objects) {
      if (object.record.live && object.host_class == host_class) indices.push_back(index);
    }
    std::sort(indices.begin(), indices.end());
    out.reserve(out.size() + indices.size() * kUsualObjectSize);
    Put(out, static_cast<std::uint32_t>(indices.size()));
    for (int index : indices) PutObject(out, index, part.objects.at(index));
  }
  Put(out, part.root_index);
  Put(out, Checksum(out.bytes()));
  return out.take_bytes();
}

// Goes through a second file so that a failure keeps what the path held. A full disk takes half of
// the bytes.
void ReplaceFile(const std::string& path, const std::string& bytes) {
  const std::string draft = path + ".new";
  const bool disk_full = Fails(Call::kDiskFull);
  std::ofstream file(draft, std::ios::binary);
  file.write(bytes.data(),
             static_cast<std::streamsize>(disk_full ? bytes.size() / 2 : bytes.size()));
  if (disk_full) file.setstate(std::ios::badbit);
  file.close();
  std::error_code error;
  if (file) std::filesystem::rename(draft, path, error);
  if (file && !error) return;
  std::remove(draft.c_str());
  throw FileError("cannot write the file");
}

// ---- Reading

template <typename T>
T Get(MemoryStream& in) {
  std::uint64_t bits = 0;
  Require(in.MoveBits(bits, sizeof(T)), "the file is truncated");
  return static_cast<T>(bits);
}

std::string GetText(MemoryStream& in) {
  std::string text;
  Require(in.MoveText(text), "a length exceeds the file");
  return text;
}

std::uint32_t GetCount(MemoryStream& in, std::size_t smallest_item) {
  const auto count = Get<std::uint32_t>(in);
  Require(count <= in.remaining() / smallest_item, "a count exceeds the file");
  return count;
}

void GetObject(MemoryStream& in, int host_class, Part& part, Records& records) {
  Object object;
  object.record.live = 1;
  object.host_class = host_class;
  if (host_class == kOmBlockClass) {
    object.family = Get<std::int64_t>(in);
    object.class_key = Get<std::int64_t>(in);
  }
  const int index = Get<int>(in);
  object.inactive = Get<std::uint8_t>(in) != 0;
  object.name = GetText(in);
  if (host_class == kOmBlockClass) {
    const std::string& record = records.emplace_back(index, GetText(in)).second;
    Require(Get<std::uint32_t>(in) == Checksum(record), "a record fails its checksum");
  }
  if (host_class == kGroupClass) {
    object.members.resize(GetCount(in, sizeof(int)));
    for (int& member : object.members) member = Get<int>(in);
  }
  Require(index > 0 && index < part.next_index, "an index is out of range");
  const auto [added, is_new] = part.objects.emplace(index, std::move(object));
  Require(is_new, "an index occurs twice");
  if (static_cast<std::size_t>(index) < part.directory.size())
    part.directory[index] = &added->second;
  if (host_class == kGroupClass) part.groups.push_back(index);
}

void CheckReferences(const Part& part) {
  Require(part.root_index == -1 || part.objects.count(part.root_index), "the root is missing");
  for (const auto& [index, object] : part.objects) {
    for (int member : object.members) Require(part.objects.count(member), "a member is missing");
  }
}

std::unique_ptr<Part> Decode(std::string bytes, Records& records) {
  MemoryStream in(std::move(bytes));
  for (char c : kMarker) Require(Get<char>(in) == c, "not a part file");
  while (Get<char>(in) != '\n') continue;

  auto part = std::make_unique<Part>();
  part->next_index = Get<int>(in);
  Require(part->next_index > 0, "an index is out of range");
  // A file may name any index: the directory is kept only where the file could fill most of it.
  if (static_cast<std::size_t>(part->next_index) <=
      2 * in.remaining() / kSmallestObjectSize + 1024) {
    part->directory.assign(part->next_index, nullptr);
  }
  for (int host_class : kClassesInFileOrder) {
    const std::uint32_t count = GetCount(in, kSmallestObjectSize);
    part->objects.reserve(part->objects.size() + count);
    if (host_class == kOmBlockClass) records.reserve(count);
    for (auto left = count; left > 0; --left) GetObject(in, host_class, *part, records);
  }
  part->root_index = Get<int>(in);
  CheckReferences(*part);

  const std::uint32_t sum = Checksum({in.bytes().data(), in.bytes().size() - in.remaining()});
  Require(Get<std::uint32_t>(in) == sum && in.remaining() == 0, "the file fails its checksum");
  return part;
}

// In one read of the size the file has, without a stream buffer's copy.
std::string LoadFile(const std::string& path) {
  std::error_code error;
  const bool regular = std::filesystem::is_regular_file(path, error);
  std::ifstream file(path, std::ios::binary);
  Require(regular && file.is_open(), "cannot open the file");
  const auto size = static_cast<std::streamsize>(std::filesystem::file_size(path, error));
  Require(!error, "cannot open the file");
  std::string bytes(static_cast<std::size_t>(size), '\0');
  file.read(bytes.data(), size);
  Require(file.gcount() == size, "cannot open the file");
  return bytes;
}

void ReadRecord(int index, std::string record) {
  Object& block = *Find(index);
  YrDbBaseFac* factory = YrDbBaseFacGet(block.family, block.class_key);
  block.impl = factory ? factory->Create() : nullptr;
  Require(block.impl, "no factory makes a block's object");
  YrDbBaseObjAccess::SetIndex(block.impl, index);
  MemoryStream in(std::move(record));
  Require(block.impl->Io(&in) == 0 && !in.ran_short(), "a block did not read its record");
  // The block's writer and reader disagree, or the record is damaged in a way its reader missed.
  Require(in.remaining() == 0, "a block left its record partly unread");
}

// The new part is active while its objects read, since they may call the host.
void Open(std::unique_ptr<Part> part, Records records) {
  const std::size_t posted = TheHost().session.posted_commands.size();
  std::unique_ptr<Part> previous = Activate(std::move(part));
  // By index, as the blocks were made.
  std::sort(records.begin(), records.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  try {
    for (auto& [index, record] : records) ReadRecord(index, std::move(record));
  } catch (...) {
    Discard(Activate(std::move(previous)));
    TheHost().session.posted_commands.resize(posted);
    throw;
  }
  Discard(std::move(previous));
}

// ---- Sealing: the layout of Decode, with each checksum put right where the bytes allow

void PutChecksumAt(std::string& bytes, std::size_t at, std::string_view covered) {
  const std::uint32_t sum = Checksum(covered);
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(sum >> (8 * i));
}

void SealText(MemoryStream& in, std::string& bytes) {
  const std::string text = GetText(in);
  const std::size_t at = bytes.size() - in.remaining();
  Get<std::uint32_t>(in);
  PutChecksumAt(bytes, at, text);
}

void SealObject(MemoryStream& in, int host_class, std::string& bytes) {
  if (host_class == kOmBlockClass) {
    Get<std::int64_t>(in);
    Get<std::int64_t>(in);
  }
  Get<int>(in);
  Get<std::uint8_t>(in);
  GetText(in);
  if (host_class == kOmBlockClass) SealText(in, bytes);
  if (host_class == kGroupClass) {
    for (auto left = GetCount(in, sizeof(int)); left > 0; --left) Get<int>(in);
  }
}

void SealFile(std::string& bytes) {
  MemoryStream in(bytes);
  for (char c : kMarker) Require(Get<char>(in) == c, "not a part file");
  while (Get<char>(in) != '\n') continue;
  Get<int>(in);
  for (int host_class : kClassesInFileOrder) {
    for (auto left = GetCount(in, kSmallestObjectSize); left > 0; --left) {
      SealObject(in, host_class, bytes);
    }
  }
  Get<int>(in);
  // Whatever follows the body is replaced by its checksum.
  bytes.resize(bytes.size() - in.remaining() + 4);
  PutChecksumAt(bytes, bytes.size() - 4, std::string_view(bytes).substr(0, bytes.size() - 4));
}

Status ReadPartFrom(std::string bytes, const std::string& path) {
  Records records;
  std::unique_ptr<Part> part = Decode(std::move(bytes), records);
  part->path = path;
  Open(std::move(part), std::move(records));
  return {};
}

}  // namespace

Status WritePart(const std::string& path) try {
  Part* part = TheHost().part.get();
  Require(part, "there is no active part");
  ReplaceFile(path, Encode(*part));
  part->path = path;
  WgOm.part_path = part->path.c_str();
  return {};
} catch (const FileError& error) {
  return {error.what()};
}

Status ReadPart(const std::string& path) try {
  return ReadPartFrom(LoadFile(path), path);
} catch (const FileError& error) {
  return {error.what()};
}

Status WritePartBytes(std::string& bytes) try {
  Part* part = TheHost().part.get();
  Require(part, "there is no active part");
  bytes = Encode(*part);
  return {};
} catch (const FileError& error) {
  return {error.what()};
}

Status ReadPartBytes(std::string bytes) try {
  return ReadPartFrom(std::move(bytes), "");
} catch (const FileError& error) {
  return {error.what()};
}

std::string SealPartBytes(std::string bytes) {
  try {
    SealFile(bytes);
  } catch (const FileError&) {
    // Sealed as far as the layout could be followed.
  }
  return bytes;
}

}  // namespace simhost
