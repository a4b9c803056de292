// The fixture of the tests of handle groups and moves: stored holders whose group kLinks and
// handle kLink hold named referable entities, each counted as often as a field holds it, and
// one-line views of the fields and of the counts.

#pragma once

#include <map>
#include <sstream>

#include "support/access_test.h"

namespace TALVOR::KIVAN::DB::detail {

class HandleGroupTest : public AccessTest {
 protected:
  void SetUp() override {
    AccessTest::SetUp();
    holder_ = StoredEntity(kHolder);
  }

  // A new holder with an empty group, and no names yet.
  void Restart() {
    holder_ = StoredEntity(kHolder);
    names_.clear();
  }

  // The entity of that name, made at first use: referable, with refer count 0.
  int Named(char name) {
    const auto found = names_.find(name);
    if (found != names_.end()) return found->second;
    return names_[name] = Target(kReferable, 0)->GetIdx();
  }

  // Lists the entities in the holder's group, after what it holds, and counts each listing.
  void List(const std::string& names) { ListIn(holder_, names); }
  void ListIn(YrObjEntity* holder, const std::string& names) {
    for (char name : names) {
      holder->GetData()->SelectStore(true).PushbackGroup<YrHandle>(kLinks, Named(name));
      CountOnce(name);
    }
    holder->GetData()->GetChangeState().ResetCopies();
  }

  // Sets the holder's single handle kLink to the entity, and counts it.
  void SetLink(YrObjEntity* holder, char name) {
    holder->GetData()->SelectStore(true).Write<YrHandle>(kLink, Named(name));
    holder->GetData()->GetChangeState().ResetCopies();
    CountOnce(name);
  }

  // "a b a"; an index without a name shows as itself.
  std::string Group() const { return GroupIn(holder_); }
  std::string GroupIn(const YrObjEntity* holder) const {
    return Names(GroupOf<YrHandle>(holder->GetData()->SelectStore(true), kLinks).value());
  }
  // The name in the holder's kLink, "-1" when it names nothing.
  std::string LinkIn(const YrObjEntity* holder) const {
    return Names({ValueOf<YrHandle>(holder->GetData()->SelectStore(true), kLink).value()});
  }

  // "a1 b0 c-": each named entity's refer count, "-" once it is deleted, "o" for owned.
  std::string Counts() const {
    std::string text;
    for (const auto& [name, index] : names_) {
      const std::string count = CountOf(index);
      text += (text.empty() ? "" : " ") + std::string(1, name) +
              (count == "deleted" ? "-"
               : count == "owned" ? "o"
                                  : count);
    }
    return text;
  }

  std::string Names(const std::vector<std::int32_t>& indices) const {
    std::ostringstream text;
    for (std::size_t i = 0; i < indices.size(); ++i) text << (i ? " " : "") << NameOf(indices[i]);
    return text.str();
  }

  YrHandle H(char name) { return YrIdxToHandle(Named(name)); }
  std::vector<YrHandle> Hs(const std::string& names) {
    std::vector<YrHandle> handles;
    for (char name : names) handles.push_back(H(name));
    return handles;
  }

  YrObjEntity* Holder() const { return holder_; }
  std::unique_ptr<Access> OpenHolder() const { return Open(holder_); }
  int HolderIndex() const { return holder_->GetIdx(); }
  std::string HolderLine() const { return HolderError(holder_->GetIdx()); }
  YrFieldStore HolderStore() { return holder_->GetData()->SelectStore(true); }
  const YrFieldStore Links() const { return holder_->GetData()->SelectStore(true); }

  static YrObjEntity* EntityAt(int index) {
    YrObjEntity* entity = nullptr;
    return GetEntityObj(index, &entity) ? entity : nullptr;
  }

 private:
  void CountOnce(char name) {
    YrEntityData& target = *EntityAt(Named(name))->GetData();
    target.WriteRefCount(target.ReadRefCount() + 1);
    target.GetChangeState().ResetCopies();
  }

  std::string NameOf(std::int32_t index) const {
    for (const auto& [name, named] : names_) {
      if (named == index) return std::string(1, name);
    }
    return std::to_string(index);
  }

  YrObjEntity* holder_ = nullptr;
  std::map<char, int> names_;
};

}  // namespace TALVOR::KIVAN::DB::detail
