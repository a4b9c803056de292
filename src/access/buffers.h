// The copies of byte data that an access object has handed out. Each lives as long as the access
// object, whatever later happens to the field it came from.

#pragma once

#include <deque>
#include <memory>

#include "store/kinds.h"

namespace TALVOR::KIVAN::DB::detail {

class YrBuffers {
 public:
  // A view of a new copy; {null, 0} for no bytes. A deque, because it never moves what it holds:
  // a short string keeps its bytes inside itself, and a move would leave earlier views dangling.
  YrData<char> Keep(const YrBytes& bytes) {
    if (bytes.empty()) return {nullptr, 0};
    if (!buffers_) buffers_ = std::make_unique<std::deque<YrBytes>>();
    const YrBytes& copy = buffers_->emplace_back(bytes);
    return {copy.data(), static_cast<unsigned int>(copy.size())};
  }

  std::size_t Size() const { return buffers_ ? buffers_->size() : 0; }

 private:
  // Made at the first copy: an empty deque already takes two allocations, and most access objects
  // never hand out bytes. Behind a pointer, since a deque itself takes ten words of every record.
  std::unique_ptr<std::deque<YrBytes>> buffers_;
};

// Keeps a copy of the bytes that read(bytes) finds and views it in `out`. A failed read is
// report()'s, and so is one that found no bytes: under Escape the store answers 0 without them.
template <typename Read, typename Report>
int KeepRead(YrBuffers& buffers, YrData<char>& out, Read read, Report report) {
  const YrBytes* bytes = nullptr;
  if (read(bytes) != 0 || !bytes) return report();
  out = buffers.Keep(*bytes);
  return 0;
}

}  // namespace TALVOR::KIVAN::DB::detail
