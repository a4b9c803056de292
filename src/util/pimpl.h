// Making and editing the body of an exported class, whose constructors and setters have no result
// to fail with. When memory runs out the body is dropped, and the call that would use it fails.

#pragma once

#include <memory>

#include "util/catch_all.h"

namespace TALVOR::KIVAN::DB::detail {

// Null when memory runs out.
template <typename Pimpl, typename... Args>
std::unique_ptr<Pimpl> MakePimpl(const Args&... args) noexcept {
  return CatchAll(nullptr, [&] { return std::make_unique<Pimpl>(args...); });
}

template <typename Pimpl>
std::unique_ptr<Pimpl> CopyPimpl(const std::unique_ptr<Pimpl>& source) noexcept {
  return source ? MakePimpl<Pimpl>(*source) : nullptr;
}

// Runs edit(body); false when there is no body, or none any more.
template <typename Pimpl, typename Edit>
bool EditPimpl(std::unique_ptr<Pimpl>& pimpl, Edit edit) noexcept {
  if (pimpl && !RunsToEnd([&] { edit(*pimpl); })) pimpl.reset();
  return pimpl != nullptr;
}

}  // namespace TALVOR::KIVAN::DB::detail
