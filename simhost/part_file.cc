// The part file of the simulated host. A number n is unsigned LEB128 (seven bits a byte, the low
// ones first, in nine bytes at most); fixed-width numbers are little-endian; a text is its length
// n and its bytes.
//
//   file    := "Kivan," version ",\n" body crc32(all before):u32
//   body    := next_index:n root_index+1:n classes list(block) list(plain) list(group)
//   classes := count:n (family:i64 class_key:i64)*
//   list    := count:n item*, by ascending index
//   item    := head:u8 [gap:n] [class:n] [name:text] [length:n] [record | patch] [members]
//   patch   := runs:n (same:n count:n byte[count])*
//   members := count:n (zigzag(member - the member before, or 0 before the first):n)*
//
// The head's bits say what follows and what the item takes from the one before it in its list:
// kInactive; kNamed, a name follows (else the name is empty); kGap, the index is the previous
// one's + 1 + gap (else + 1; the first item's previous index is 0); kClass, a block's class number
// in the table follows (else the previous block's); kLength, a block's record length follows (else
// the previous block's); kPatch, a patch of the previous block's record, of the same length,
// stands in place of the record. A block has a record of its length; a group has members. A patch
// keeps the previous record's bytes but for its runs: each leaves `same` bytes as they were and
// puts `count` bytes after them. A part's blocks mostly come one after the other, of one class,
// with records of one size that differ in their values only, and then each costs one byte and a
// patch of the few bytes by which its record differs from the one before.
//
// The whole file is parsed and checked before any plug-in sees a byte of it.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "crc32.h"
#include "simhost/control.h"
#include "simhost/memory_stream.h"
#include "state.h"

namespace simhost {
namespace {

constexpr std::string_view kMarker = "Kivan,";
constexpr int kClassesInFileOrder[] = {kOmBlockClass, kPlainClass, kGroupClass};

constexpr std::uint8_t kInactive = 1, kNamed = 2, kGap = 4, kClass = 8, kLength = 16, kPatch = 32;
constexpr std::uint8_t kPlainHead = kInactive | kNamed | kGap;
constexpr std::uint8_t kBlockHead = kPlainHead | kClass | kLength | kPatch;

// Where records differ by fewer bytes than this, a run of a patch goes on over them.
constexpr std::size_t kSameToEndRun = 3;

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// A block's record as the file holds it, in the file's bytes: the record, or its patch.
struct StoredRecord {
  int index;
  Object* block;  // Where the part keeps it.
  std::string_view bytes;
  bool patch;
};
using Records = std::vector<StoredRecord>;

struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void Require(bool condition, const char* problem) {
  if (!condition) throw FileError(problem);
}

std::uint32_t Checksum(std::string_view bytes) { return Crc32(bytes); }

std::uint64_t ZigZag(std::int64_t number) {
  return (static_cast<std::uint64_t>(number) << 1) ^ static_cast<std::uint64_t>(number >> 63);
}

std::int64_t UnZigZag(std::uint64_t number) {
  return static_cast<std::int64_t>(number >> 1) ^ -static_cast<std::int64_t>(number & 1);
}

// What an item takes from the one before it in its list.
struct Previous {
  std::int64_t index = 0;
  std::size_t class_number = kNone;
  std::size_t length = kNone;  // Of a record; kNone before the first block.
};

// ---- Writing

// Copies the bytes, mostly the few of a run of a patch, without a call for each: inline wherever
// it is used, as a call would cost more than the copy.
[[gnu::always_inline]] inline void CopyRun(std::string_view bytes, char* to) {
  const char* from = bytes.data();
  const std::size_t size = bytes.size();
  switch (size) {
    case 0:
      return;
    case 1:
      to[0] = from[0];
      return;
    case 2:
      std::memcpy(to, from, 2);
      return;
    case 3:
      std::memcpy(to, from, 2);
      to[2] = from[2];
      return;
    default:
      break;
  }
  if (size < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else if (size <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else {
    std::memcpy(to, from, size);
  }
}

// Puts the number where its room of ten bytes starts, and answers where it ends.
char* PutNumber(char* at, std::uint64_t number) {
  for (; number >= 0x80; number >>= 7) *at++ = static_cast<char>(number | 0x80);
  *at++ = static_cast<char>(number);
  return at;
}

// Writes into room it keeps ahead of its bytes, so that a byte costs no more than its store. The
// room is not filled before it is written: each byte of a part file is written once.
class Writer {
 public:
  Writer() = default;
  explicit Writer(std::string_view bytes) { Bytes(bytes); }

  std::string_view written() const { return {bytes_.get(), size_}; }
  std::string ToString() const { return std::string(written()); }

  void Byte(std::uint8_t byte) {
    *Room(1) = static_cast<char>(byte);
    ++size_;
  }
  template <typename T>
  void Fixed(T value) {
    char* at = Room(sizeof value);
    const auto bits = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < sizeof value; ++i) at[i] = static_cast<char>(bits >> (8 * i));
    size_ += sizeof value;
  }
  void Number(std::uint64_t number) {
    size_ = static_cast<std::size_t>(PutNumber(Room(10), number) - bytes_.get());
  }
  void Bytes(std::string_view bytes) {
    CopyRun(bytes, Room(bytes.size()));
    size_ += bytes.size();
  }
  void Text(std::string_view text) {
    Number(text.size());
    Bytes(text);
  }

 private:
  char* Room(std::size_t size) {
    if (room_ - size_ < size) Grow(size);
    return bytes_.get() + size_;
  }
  [[gnu::noinline]] void Grow(std::size_t size) {
    room_ = std::max(2 * room_, size_ + size) + 64;
    std::unique_ptr<char[]> bytes(new char[room_]);
    if (size_ != 0) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
  }

  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t room_ = 0;
};

// The live objects of each host class, in the order of kClassesInFileOrder, by ascending index.
using Listed = std::vector<std::pair<int, const Object*>>;

std::array<Listed, 3> ListObjects(const Part& part) {
  std::array<Listed, 3> lists;
  lists[0].reserve(part.objects.size());  // Blocks are most of a part.
  const auto list = [&lists](int index, const Object& object) {
    if (!object.record.live) return;
    for (std::size_t i = 0; i < lists.size(); ++i) {
      if (object.host_class == kClassesInFileOrder[i]) lists[i].emplace_back(index, &object);
    }
  };
  // A directory as long as the part's indices holds every object, in order.
  if (part.objects.Covers(part.next_index)) {
    for (int index = 1; index < part.next_index; ++index) {
      if (const Object* object = part.objects.Find(index)) list(index, *object);
    }
    return lists;
  }
  part.objects.ForEach([&](const Object& object) { list(object.index, object); });
  for (Listed& listed : lists) std::sort(listed.begin(), listed.end());
  return lists;
}

// The classes of the blocks, each once, in the order in which the blocks first show them.
std::vector<ClassKey> ClassTable(const Listed& blocks) {
  std::vector<ClassKey> classes;
  for (const auto& [index, block] : blocks) {
    const ClassKey& key = *block->block_class;
    if (std::find(classes.begin(), classes.end(), key) == classes.end()) classes.push_back(key);
  }
  return classes;
}

std::size_t NumberSize(std::uint64_t number) {
  std::size_t size = 1;
  for (; number >= 0x80; number >>= 7) ++size;
  return size;
}

// A bit for each of the 64 bytes from `before` and from `after`, the lowest for the first ones:
// set where they differ.
std::uint64_t DifferIn64(const char* before, const char* after) {
  std::uint64_t bits = 0;
#if defined(__SSE2__)
  for (int lane = 0; lane < 4; ++lane) {
    const __m128i was = _mm_loadu_si128(reinterpret_cast<const __m128i*>(before) + lane);
    const __m128i is = _mm_loadu_si128(reinterpret_cast<const __m128i*>(after) + lane);
    const auto same = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(was, is)));
    bits |= std::uint64_t{~same & 0xffffu} << (16 * lane);
  }
#else
  for (int at = 0; at < 64; ++at) bits |= std::uint64_t{before[at] != after[at]} << at;
#endif
  return bits;
}

std::size_t LowestBit(std::uint64_t bits) {  // Of bits that are not all zero.
#if defined(__GNUC__)
  return static_cast<std::size_t>(__builtin_ctzll(bits));
#else
  std::size_t bit = 0;
  for (; (bits & 1) == 0; bits >>= 1) ++bit;
  return bit;
#endif
}

// Of three words of a bitmap of where two records differ, a bit for each byte: the middle one with
// every stretch of fewer than kSameToEndRun agreeing bytes between two differences filled in, which
// a run of a patch goes on over. The others are the words before and after it, or zero.
std::uint64_t InRuns(std::uint64_t before, std::uint64_t word, std::uint64_t after) {
  std::uint64_t in = word;
  for (unsigned left = 1; left < kSameToEndRun; ++left) {
    std::uint64_t differ_after = 0;  // Within kSameToEndRun - left bytes.
    for (unsigned right = 1; left + right <= kSameToEndRun; ++right) {
      differ_after |= (word >> right) | (after << (64 - right));
    }
    in |= ((word << left) | (before >> (64 - left))) & differ_after;
  }
  return in;
}

// Puts a run of a patch, `same` bytes after the run before it, and answers where it ends. Most runs
// are near the one before and put a byte or two, so that both numbers take a byte each.
char* PutRun(char* at, std::size_t same, std::string_view bytes) {
  const std::size_t count = bytes.size();
  if ((same | count) < 0x80) {
    at[0] = static_cast<char>(same);
    at[1] = static_cast<char>(count);
    at += 2;
  } else {
    at = PutNumber(PutNumber(at, same), count);
  }
  if (count == 1) {
    *at = bytes[0];
  } else {
    CopyRun(bytes, at);
  }
  return at + count;
}

// Makes the patch of a record against the one before it, of its length. A bitmap, a bit for each
// byte (byte i is bit i % 64 of word i / 64), says where the records differ, and the bytes past
// the end agree; its runs then start and end where InRuns changes, so that a run costs a few steps
// however long it is.
class PatchMaker {
 public:
  // False where the patch would take no fewer bytes than `after`. Out of line, so that the walk
  // over the runs has the registers to itself rather than those that the encoder's loop leaves.
  [[gnu::noinline]] bool Make(std::string_view before, std::string_view after) {
    Mark(before, after);
    const std::size_t size = after.size();
    // Each run starts within the record's length and adds at most two numbers and the record.
    if (bytes_.size() < 2 * size + 32) bytes_.resize(2 * size + 32);
    char* const begin = bytes_.data();
    char* const longest = begin + size;  // Where the patch would be no shorter than the record.
    char* put = begin;
    std::size_t at = 0, start = 0;  // Where the last run ended, and where the open one started.
    std::uint64_t in_before = 0;
    bool open = false;
    // In locals, as a byte put could otherwise change the count or the vector for all the compiler
    // knows.
    std::size_t runs = 0;
    const std::uint64_t* const differ = differ_.data();
    const std::size_t words = differ_.size() - 1;
    for (std::size_t word = 0; word < words; ++word) {
      const std::uint64_t in = InRuns(word > 0 ? differ[word - 1] : 0, differ[word],
                                      differ[word + 1]);
      // A bit for each byte where a run starts or where one ends: they come in turn.
      std::uint64_t edges = in ^ ((in << 1) | (in_before >> 63));
      in_before = in;
      for (; edges != 0; edges &= edges - 1) {
        const std::size_t edge = 64 * word + LowestBit(edges);
        open = !open;
        if (open) {
          start = edge;
          continue;
        }
        put = PutRun(put, start - at, {after.data() + start, edge - start});
        if (put >= longest) return false;
        ++runs;
        at = edge;
      }
    }
    runs_ = runs;
    length_ = static_cast<std::size_t>(put - begin);
    return NumberSize(runs_) + length_ < size;
  }

  // Of the patch made last.
  std::size_t runs() const { return runs_; }
  std::string_view run_bytes() const { return {bytes_.data(), length_}; }

 private:
  // Also a word of agreeing bytes after those of the record, where its last run ends at the latest.
  void Mark(std::string_view before, std::string_view after) {
    const std::size_t size = after.size(), whole = size / 64, rest = size % 64;
    differ_.resize(whole + 2);
    for (std::size_t word = 0; word < whole; ++word) {
      differ_[word] = DifferIn64(before.data() + 64 * word, after.data() + 64 * word);
    }
    differ_[whole] = rest == 0 ? 0 : DifferInRest(before, after, whole, rest);
    differ_[whole + 1] = 0;
  }

  // The word of the last `rest` bytes, after `whole` words. A record of a word or more compares
  // its last 64 bytes, those of the word before shifted out; a shorter one, copies padded with
  // agreeing bytes.
  static std::uint64_t DifferInRest(std::string_view before, std::string_view after,
                                    std::size_t whole, std::size_t rest) {
    if (whole > 0) {
      const std::size_t last = after.size() - 64;
      return DifferIn64(before.data() + last, after.data() + last) >> (64 - rest);
    }
    char was[64] = {}, is[64] = {};
    before.copy(was, rest);
    after.copy(is, rest);
    return DifferIn64(was, is);
  }

  std::vector<std::uint64_t> differ_;
  std::string bytes_;  // The runs, each as the patch spells it, in room ahead of them.
  std::size_t length_ = 0;
  std::size_t runs_ = 0;
};

class Encoder {
 public:
  explicit Encoder(const Part& part) : part_(part) {}

  Writer Encode() {
    const std::array<Listed, 3> lists = ListObjects(part_);
    classes_ = ClassTable(lists[0]);
    Writer out;
    out.Bytes(kMarker);
    out.Bytes(TheHost().session.version_text);
    out.Bytes(",\n");
    out.Number(static_cast<std::uint64_t>(part_.next_index));
    out.Number(static_cast<std::uint64_t>(std::int64_t{part_.root_index} + 1));
    out.Number(classes_.size());
    for (const auto& [family, class_key] : classes_) {
      out.Fixed(family);
      out.Fixed(class_key);
    }
    for (std::size_t i = 0; i < lists.size(); ++i) PutList(out, kClassesInFileOrder[i], lists[i]);
    out.Fixed(Checksum(out.written()));
    return out;
  }

 private:
  void PutList(Writer& out, int host_class, const Listed& objects) {
    out.Number(objects.size());
    Previous previous;
    for (const auto& [index, object] : objects) PutItem(out, host_class, index, *object, previous);
  }

  void PutItem(Writer& out, int host_class, int index, const Object& object, Previous& previous) {
    const std::uint64_t gap = static_cast<std::uint64_t>(index - previous.index - 1);
    std::uint8_t head = (object.inactive ? kInactive : 0) | (object.name().empty() ? 0 : kNamed) |
                        (gap != 0 ? kGap : 0);
    const bool block = host_class == kOmBlockClass;
    std::size_t class_number = previous.class_number, length = previous.length;
    if (block) {
      class_number = ClassNumber(object, previous.class_number);
      const std::string_view before = records_[latest_].bytes();
      latest_ ^= 1;
      MemoryStream& record = records_[latest_];
      record.clear();
      Require(object.impl && object.impl->Io(&record) == 0, "a block did not write its record");
      length = record.size();
      head |= (class_number != previous.class_number ? kClass : 0) |
              (length != previous.length ? kLength : 0);
      if (length == previous.length && patch_.Make(before, record.bytes())) head |= kPatch;
    }
    out.Byte(head);
    if (head & kGap) out.Number(gap);
    if (head & kClass) out.Number(class_number);
    if (head & kNamed) out.Text(object.name());
    if (head & kLength) out.Number(length);
    if (head & kPatch) {
      out.Number(patch_.runs());
      out.Bytes(patch_.run_bytes());
    } else if (block) {
      out.Bytes(records_[latest_].bytes());
    }
    if (host_class == kGroupClass) PutMembers(out, object.members());
    previous = {index, class_number, length};
  }

  std::size_t ClassNumber(const Object& block, std::size_t previous) const {
    const ClassKey& key = *block.block_class;
    if (previous < classes_.size() && classes_[previous] == key) return previous;
    return static_cast<std::size_t>(std::find(classes_.begin(), classes_.end(), key) -
                                    classes_.begin());
  }

  static void PutMembers(Writer& out, const std::vector<int>& members) {
    out.Number(members.size());
    std::int64_t before = 0;
    for (int member : members) {
      out.Number(ZigZag(member - before));
      before = member;
    }
  }

  const Part& part_;
  std::vector<ClassKey> classes_;
  // The latest block's record and the one before it, each written into a stream of its own, so
  // that its length can go first.
  MemoryStream records_[2];
  int latest_ = 0;
  PatchMaker patch_;  // Of the latest block's record, where it has one.
};

// Goes through a second file so that a failure keeps what the path held. A full disk takes half of
// the bytes.
void ReplaceFile(const std::string& path, std::string_view bytes) {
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

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::size_t position() const { return at_; }
  std::size_t remaining() const { return bytes_.size() - at_; }

  std::uint8_t Byte() {
    Require(at_ < bytes_.size(), "the file is truncated");
    return static_cast<std::uint8_t>(bytes_[at_++]);
  }
  template <typename T>
  T Fixed() {
    Require(remaining() >= sizeof(T), "the file is truncated");
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      bits |= std::uint64_t{static_cast<unsigned char>(bytes_[at_ + i])} << (8 * i);
    }
    at_ += sizeof(T);
    return static_cast<T>(bits);
  }
  // A number of 63 bits at most, and at most `most`. Most numbers take one byte.
  std::uint64_t Number(std::uint64_t most, const char* problem) {
    if (at_ < bytes_.size() && static_cast<std::uint8_t>(bytes_[at_]) < 0x80) {
      const auto number = static_cast<std::uint8_t>(bytes_[at_++]);
      Require(number <= most, problem);
      return number;
    }
    return LongNumber(most, problem);
  }
  // Passes runs of a patch, of `runs` to come, while both numbers of a run take a byte each, as
  // nearly all do, and the run ends within the record's `length` (where `at` is, and goes) and
  // within the file. Answers the runs left: the next one, if any, is for the caller to read and
  // check. One pass over locals, since a record's patch is mostly ten runs of this kind. Where a
  // run puts and where it ends in the file only grow, so the pass tests both bounds once, after
  // its last run; where that one overran them, the walk that tests each run finds the run.
  std::size_t PassShortRuns(std::size_t runs, std::size_t& at, std::size_t length) {
    const char* const bytes = bytes_.data();
    const std::size_t size = bytes_.size();
    std::size_t next = at_, put = at, left = runs;
    // A step adds less than 2^9 to either, and there are fewer steps than bytes in the file, so
    // the sums cannot overflow.
    for (; left > 0 && next + 2 <= size; --left) {
      // As wide as the sums, which then take no widening of their own.
      const std::size_t same = static_cast<std::uint8_t>(bytes[next]);
      const std::size_t count = static_cast<std::uint8_t>(bytes[next + 1]);
      if ((same | count) >= 0x80) break;
      put += same + count;
      next += count + 2;
    }
    if (put > length || next > size) return PassShortRunsOneByOne(runs, at, length);
    at_ = next;
    at = put;
    return left;
  }
  // As PassShortRuns, each run tested before it is passed.
  [[gnu::noinline]] std::size_t PassShortRunsOneByOne(std::size_t runs, std::size_t& at,
                                                      std::size_t length) {
    const char* const bytes = bytes_.data();
    const std::size_t size = bytes_.size();
    std::size_t next = at_, put = at;
    for (; runs > 0 && next + 2 <= size; --runs) {
      const auto same = static_cast<std::uint8_t>(bytes[next]);
      const auto count = static_cast<std::uint8_t>(bytes[next + 1]);
      if ((same | count) >= 0x80) break;
      const std::size_t end = put + same + count, after = next + 2 + count;
      if (end > length || after > size) break;
      put = end;
      next = after;
    }
    at_ = next;
    at = put;
    return runs;
  }
  std::uint64_t LongNumber(std::uint64_t most, const char* problem) {
    std::uint64_t number = 0;
    for (unsigned shift = 0;; shift += 7) {
      Require(shift <= 56, "a number is too long");
      const std::uint8_t byte = Byte();
      number |= std::uint64_t{byte & 0x7fu} << shift;
      if ((byte & 0x80) == 0) break;
    }
    Require(number <= most, problem);
    return number;
  }
  // A count of items that take at least `smallest` bytes each.
  std::size_t Count(std::size_t smallest) {
    return Number(remaining() / smallest, "a count exceeds the file");
  }
  std::string_view Take(std::size_t size) {
    Require(size <= remaining(), "a length exceeds the file");
    const std::string_view taken(bytes_.data() + at_, size);
    at_ += size;
    return taken;
  }
  std::string_view Text() { return Take(Number(remaining(), "a length exceeds the file")); }
  // What was read since `start`.
  std::string_view Taken(std::size_t start) const { return bytes_.substr(start, at_ - start); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

struct Body {
  int next_index = 1;
  int root_index = -1;
  std::vector<ClassKey> classes;
};

// One object as the file has it. The views point into the file's bytes.
struct Item {
  int host_class = kPlainClass;
  int index = 0;
  bool inactive = false;
  std::string_view name;
  ClassKey block_class;     // Of a block.
  std::string_view record;  // Of a block: its record, or the patch of the previous one.
  bool patch = false;
  std::vector<int> members;  // Of a group.
};

Body ReadBodyHead(Reader& in) {
  for (char c : kMarker) Require(in.Byte() == static_cast<std::uint8_t>(c), "not a part file");
  while (in.Byte() != '\n') continue;
  Body body;
  constexpr auto kMostIndex = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
  body.next_index = static_cast<int>(in.Number(kMostIndex, "an index is out of range"));
  Require(body.next_index > 0, "an index is out of range");
  body.root_index = static_cast<int>(in.Number(body.next_index, "the root is missing")) - 1;
  body.classes.resize(in.Count(2 * sizeof(std::int64_t)));
  for (ClassKey& key : body.classes) {
    key.first = in.Fixed<std::int64_t>();
    key.second = in.Fixed<std::int64_t>();
  }
  return body;
}

void ReadMembers(Reader& in, const Body& body, std::vector<int>& members) {
  members.resize(in.Count(1));
  std::int64_t before = 0;
  for (int& member : members) {
    // Within the indices at every step, so the sum cannot overflow.
    before += UnZigZag(in.Number(std::numeric_limits<std::int64_t>::max(), "a member is missing"));
    Require(before > 0 && before < body.next_index, "a member is missing");
    member = static_cast<int>(before);
  }
}

// A patch of the previous record, checked against the record's length: every run within it.
std::string_view TakePatch(Reader& in, std::size_t length) {
  constexpr const char* kProblem = "a patch exceeds its record";
  const std::size_t start = in.position();
  std::size_t at = 0;
  for (std::size_t runs = in.Count(2); (runs = in.PassShortRuns(runs, at, length)) > 0; --runs) {
    // A run spelt long, or one that the checks refuse.
    const std::size_t same = in.Number(length - at, kProblem);
    const std::size_t count = in.Number(length - at - same, kProblem);
    at += same + in.Take(count).size();
  }
  return in.Taken(start);
}

// A number of a patch that TakePatch has checked: it ends within the patch, in nine bytes at most.
std::size_t CheckedNumber(const char*& in) {
  const auto first = static_cast<std::uint8_t>(*in++);
  if (first < 0x80) return first;  // As most are.
  std::size_t number = first & 0x7fu;
  for (unsigned shift = 7;; shift += 7) {
    const auto byte = static_cast<std::uint8_t>(*in++);
    number |= std::size_t{byte & 0x7fu} << shift;
    if ((byte & 0x80) == 0) return number;
  }
}

// Puts the runs of a patch that TakePatch has checked against a record of this one's length, so
// that the second walk over it, which makes the record, needs none of the checks of the first.
void ApplyCheckedPatch(std::string_view patch, std::string& record) {
  const char* in = patch.data();
  char* at = record.data();
  for (std::size_t runs = CheckedNumber(in); runs > 0; --runs) {
    // A run has two numbers, so both bytes lie in the patch.
    const std::size_t same = static_cast<std::uint8_t>(in[0]);
    std::size_t count = static_cast<std::uint8_t>(in[1]);
    if (count == 1 && same < 0x80) {  // As most runs are: a byte put after a few kept.
      at[same] = in[2];
      in += 3;
      at += same + 1;
      continue;
    }
    if ((same | count) < 0x80) {
      in += 2;
      at += same;
    } else {
      at += CheckedNumber(in);
      count = CheckedNumber(in);
    }
    CopyRun({in, count}, at);
    in += count;
    at += count;
  }
}

void ReadItem(Reader& in, const Body& body, Previous& previous, Item& item) {
  const std::uint8_t head = in.Byte();
  const bool block = item.host_class == kOmBlockClass;
  Require((head & ~(block ? kBlockHead : kPlainHead)) == 0, "an object's head is unknown");
  std::int64_t index = previous.index + 1;
  if (head & kGap) index += in.Number(body.next_index, "an index is out of range");
  Require(index < body.next_index, "an index is out of range");
  item.index = static_cast<int>(index);
  item.inactive = (head & kInactive) != 0;
  if (block) {
    if (head & kClass) previous.class_number = in.Number(kNone, "a block's class is unknown");
    Require(previous.class_number < body.classes.size(), "a block's class is unknown");
    item.block_class = body.classes[previous.class_number];
  }
  item.name = head & kNamed ? in.Text() : std::string_view();
  if (block) {
    if (head & kLength) previous.length = in.Number(in.remaining(), "a length exceeds the file");
    Require(previous.length != kNone, "a length exceeds the file");
    item.patch = (head & kPatch) != 0;
    // A patch needs a record before it, of its own length.
    Require(!item.patch || (head & kLength) == 0, "a patch has no record to patch");
    item.record = item.patch ? TakePatch(in, previous.length) : in.Take(previous.length);
  }
  if (item.host_class == kGroupClass) ReadMembers(in, body, item.members);
  previous.index = index;
}

// Follows the layout of the objects, handing each list's length and then each of its items to
// `visitor`, which may move from the item.
template <typename Visitor>
void ReadItems(Reader& in, const Body& body, Visitor& visitor) {
  Item item;
  for (int host_class : kClassesInFileOrder) {
    const std::size_t count = in.Count(1);
    visitor.BeginList(host_class, count);
    item.host_class = host_class;
    Previous previous;
    for (auto left = count; left > 0; --left) {
      ReadItem(in, body, previous, item);
      visitor.Take(item);
    }
  }
}

// Builds the part from the items, and lists the records for the blocks to read.
class PartBuilder {
 public:
  PartBuilder(Part& part, Records& records) : part_(part), records_(records) {}

  void BeginList(int host_class, std::size_t count) {
    part_.objects.Reserve(count);
    if (host_class == kOmBlockClass) records_.reserve(count);
    if (host_class == kGroupClass) part_.groups.reserve(count);
  }

  // The object is made where the part keeps it.
  void Take(Item& item) {
    const auto [added, is_new] = part_.objects.Add(item.index);
    Require(is_new, "an index occurs twice");
    Object& object = *added;
    object.record.live = 1;
    object.host_class = item.host_class;
    object.inactive = item.inactive;
    if (!item.name.empty()) object.mutable_name() = item.name;  // A new object's name is empty.
    if (item.host_class == kOmBlockClass) {
      object.block_class = ClassOf(item.block_class);
      records_.push_back({item.index, &object, item.record, item.patch});
    }
    if (!item.members.empty()) object.mutable_members() = std::move(item.members);
    if (item.host_class == kGroupClass) part_.groups.push_back(item.index);
  }

 private:
  Part& part_;
  Records& records_;
};

bool Has(const Part& part, int index) { return part.objects.Find(index) != nullptr; }

void CheckReferences(const Part& part) {
  Require(part.root_index == -1 || Has(part, part.root_index), "the root is missing");
  for (int group : part.groups) {
    for (int member : part.objects.Find(group)->members()) {
      Require(Has(part, member), "a member is missing");
    }
  }
}

// The records are views into `bytes`.
std::unique_ptr<Part> Decode(std::string_view bytes, Records& records) {
  Reader in(bytes);
  const Body body = ReadBodyHead(in);
  auto part = std::make_unique<Part>();
  part->next_index = body.next_index;
  part->root_index = body.root_index;
  // A file may name any index: the directory is kept only where the file could fill most of it.
  if (static_cast<std::size_t>(part->next_index) <= 2 * in.remaining() + 1024) {
    part->objects.KeepDirectory(part->next_index);
  }
  PartBuilder builder(*part, records);
  ReadItems(in, body, builder);
  CheckReferences(*part);

  const std::uint32_t sum = Checksum(bytes.substr(0, in.position()));
  Require(in.Fixed<std::uint32_t>() == sum && in.remaining() == 0, "the file fails its checksum");
  return part;
}

// A file's bytes, in room that nothing fills before the read does.
struct FileBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  std::string_view view() const { return {data.get(), size}; }
};

// In one read of the size the file has, without a stream buffer's copy.
FileBytes LoadFile(const std::string& path) {
  std::error_code error;
  const bool regular = std::filesystem::is_regular_file(path, error);
  std::ifstream file(path, std::ios::binary);
  Require(regular && file.is_open(), "cannot open the file");
  const auto size = static_cast<std::streamsize>(std::filesystem::file_size(path, error));
  Require(!error, "cannot open the file");
  FileBytes bytes{std::unique_ptr<char[]>(new char[static_cast<std::size_t>(size)]),
                  static_cast<std::size_t>(size)};
  file.read(bytes.data.get(), size);
  Require(file.gcount() == size, "cannot open the file");
  return bytes;
}

// The host's own look-up of the factory, as for a copy: a part's blocks mostly come in runs of a
// class, whose factory is the one found last.
void ReadRecord(int index, Object& block, std::string_view record) {
  YrDbBaseFac* factory = FactoryOf(block);
  block.impl = factory ? factory->Create() : nullptr;
  Require(block.impl, "no factory makes a block's object");
  YrDbBaseObjAccess::SetIndex(block.impl, index);
  MemoryStream in(record, MemoryStream::Borrowed{});
  Require(block.impl->Io(&in) == 0 && !in.ran_short(), "a block did not read its record");
  // The block's writer and reader disagree, or the record is damaged in a way its reader missed.
  Require(in.remaining() == 0, "a block left its record partly unread");
}

// Gives each block its record, made from its patch where the file holds one: the records come by
// index, as the blocks were made, and a patch applies to the record before it. That one has been
// read by then, so a run of patches makes each record where the one before lies.
void ReadRecords(const Records& records) {
  std::string made;
  std::string_view before;
  for (const StoredRecord& stored : records) {
    std::string_view record = stored.bytes;
    if (stored.patch) {
      if (before.data() != made.data()) made.assign(before);
      ApplyCheckedPatch(stored.bytes, made);
      record = made;
    }
    ReadRecord(stored.index, *stored.block, record);
    before = record;
  }
}

// The new part is active while its objects read, since they may call the host.
void Open(std::unique_ptr<Part> part, const Records& records) {
  const std::size_t posted = TheHost().session.posted_commands.size();
  std::unique_ptr<Part> previous = Activate(std::move(part));
  try {
    ReadRecords(records);
  } catch (...) {
    Discard(Activate(std::move(previous)));
    TheHost().session.posted_commands.resize(posted);
    throw;
  }
  Discard(std::move(previous));
}

// ---- Sealing: the layout of Decode, with the checksum put right where the bytes allow

struct Skipper {
  void BeginList(int, std::size_t) {}
  void Take(Item&) {}
};

void SealFile(std::string& bytes) {
  Reader in(bytes);
  const Body body = ReadBodyHead(in);
  Skipper skipper;
  ReadItems(in, body, skipper);
  // Whatever follows the body is replaced by its checksum.
  bytes.resize(in.position());
  Writer out(bytes);
  out.Fixed(Checksum(out.written()));
  bytes = out.ToString();
}

// The bytes stay unchanged until it returns.
Status ReadPartFrom(std::string_view bytes, const std::string& path) {
  Records records;
  std::unique_ptr<Part> part = Decode(bytes, records);
  part->path = path;
  Open(std::move(part), records);
  return {};
}

}  // namespace

Status WritePart(const std::string& path) try {
  Part* part = TheHost().part.get();
  Require(part, "there is no active part");
  ReplaceFile(path, Encoder(*part).Encode().written());
  part->path = path;
  WgOm.part_path = part->path.c_str();
  return {};
} catch (const FileError& error) {
  return {error.what()};
}

Status ReadPart(const std::string& path) try {
  const FileBytes bytes = LoadFile(path);
  return ReadPartFrom(bytes.view(), path);
} catch (const FileError& error) {
  return {error.what()};
}

Status WritePartBytes(std::string& bytes) try {
  Part* part = TheHost().part.get();
  Require(part, "there is no active part");
  bytes = Encoder(*part).Encode().ToString();
  return {};
} catch (const FileError& error) {
  return {error.what()};
}

Status ReadPartBytes(std::string bytes) try {
  return ReadPartFrom(bytes, "");
} catch (const FileError& error) {
  return {error.what()};
}

std::string SealPartBytes(std::string bytes) {
  try {
    SealFile(bytes);
  } catch (const FileError&) {
    // A layout that cannot be followed is left as it is.
  }
  return bytes;
}

}  // namespace simhost
