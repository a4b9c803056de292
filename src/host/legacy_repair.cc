#include "host/legacy_repair.h"

#include <cstdint>
#include <mutex>
#include <vector>

#include "host/index_bridge.h"
#include "store/system_fields.h"
#include "store/type_key.h"
#include "util/catch_all.h"
#include "util/scope_guard.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// Where an object keeps its end of a link. The kind is a type of module 0: a task, any entity
// (kEntityKindType), or one of the quotes.
struct YrLinkEnd {
  std::uint32_t kind;
  bool external;
  std::uint32_t field;
};

constexpr YrLinkEnd kTaskEnd{kTaskType, false, kTaskQuoteField};
constexpr YrLinkEnd kTaskQuoteEnd{kTaskQuoteType, true, kQuoteTargetField};
constexpr YrLinkEnd kCrossEnd{kEntityKindType, false, kCrossQuoteField};
constexpr YrLinkEnd kCrossQuoteEnd{kCrossQuoteType, true, kQuoteTargetField};
constexpr YrLinkEnd kLocalEnd{kEntityKindType, false, kLocalQuoteField};
constexpr YrLinkEnd kLocalQuoteEnd{kLocalQuoteType, true, kQuoteTargetField};

bool IsOfKind(const YrObjData& data, std::uint32_t kind) {
  if (kind == kTaskType || kind == kEntityKindType) return true;  // The open has told.
  return data.Header().Module() == kBaseModule && data.Header().Type() == kind;
}

// An object of this library held open, with a use count, while its links are looked at. Empty
// when the index names no object of the kind: a link to it is then a link that does not match.
class YrHeldObject {
 public:
  YrHeldObject(int index, std::uint32_t kind) {
    if (kind == kTaskType) {
      YrObjTask* task = nullptr;
      if (OpenTaskObj(index, task)) Take(task, nullptr);
    } else {
      YrObjEntity* entity = nullptr;
      if (OpenEntityObj(index, entity)) Take(entity, &entity->GetData()->GetMutex());
    }
    if (data_ && !IsOfKind(*data_, kind)) Release();
  }
  YrHeldObject(const YrHeldObject&) = delete;
  YrHeldObject& operator=(const YrHeldObject&) = delete;
  ~YrHeldObject() { Release(); }

  explicit operator bool() const { return data_ != nullptr; }
  const YrObjData& Data() const { return *data_; }

  // -1 when the object holds no int there.
  int Read(const YrLinkEnd& end) const {
    int value = kInvalidIndex;
    data_->SelectStore(end.external).AutoRead<int>(end.field, value, kInvalidIndex);
    return value;
  }

  // As a change of its own: touched first, and the change set closed after it.
  void Clear(const YrLinkEnd& end) {
    std::unique_lock<YrTryMutex> lock;
    if (mutex_) {
      lock = std::unique_lock<YrTryMutex>(*mutex_, std::try_to_lock);
      if (!lock.owns_lock()) return;
    }
    if (object_->ObjTouch() != 0) return;
    data_->SelectStore(end.external).Write<int>(end.field, kInvalidIndex);
    data_->GetChangeState().ResetCopies();
  }

 private:
  void Take(YrObj* object, YrTryMutex* mutex) {
    object_ = object;
    data_ = object->GetData();
    mutex_ = mutex;
  }

  void Release() {
    if (object_) ReleaseObj(object_);
    object_ = nullptr;
    data_ = nullptr;
    mutex_ = nullptr;
  }

  YrObj* object_ = nullptr;
  YrObjData* data_ = nullptr;
  YrTryMutex* mutex_ = nullptr;  // An entity's; root and task blocks have none.
};

// Whether the object that `target` names is of the far end's kind and names `index` there.
bool NamedBack(int index, int target, const YrLinkEnd& far) {
  const YrHeldObject other(target, far.kind);
  return other && other.Read(far) == index;
}

// Sets the end that `index` holds to -1 when its object does not name it back, or when `sound`
// finds fault with the object that holds it.
template <typename Sound>
void RepairEnd(int index, const YrLinkEnd& own, const YrLinkEnd& far, Sound sound) {
  YrHeldObject object(index, own.kind);
  if (!object) return;
  const int target = object.Read(own);
  if (target == kInvalidIndex) return;
  if (sound(object.Data()) && NamedBack(index, target, far)) return;
  object.Clear(own);
}

void RepairEnd(int index, const YrLinkEnd& own, const YrLinkEnd& far) {
  RepairEnd(index, own, far, [](const YrObjData&) { return true; });
}

bool NamesTaskQuote(const YrObjData& cross_quote) {
  YrElement<YrHandle> task_quote = kInvalidIndex;
  if (cross_quote.SelectStore(true).Read<YrHandle>(kQuoteTaskQuoteField, task_quote) != 0) {
    return false;
  }
  return static_cast<bool>(YrHeldObject(task_quote, kTaskQuoteType));
}

void RepairCrossBackRefs(int entity) { RepairEnd(entity, kCrossEnd, kCrossQuoteEnd); }

void RepairLocalBackRefs(int entity) { RepairEnd(entity, kLocalEnd, kLocalQuoteEnd); }

std::vector<int> Members(const YrRootData& list_holder, std::uint32_t module, std::uint32_t type) {
  std::vector<int> members;
  list_holder.ReadAllObjects(module, type, members);
  return members;
}

// The objects of every list of the task but that of its local quotes.
std::vector<int> ListedEntities(int task_index) {
  YrObjTask* task = nullptr;
  std::vector<int> entities;
  const YrScopeGuard open([&] { OpenTaskObj(task_index, task); }, [&] { ReleaseObj(task); });
  if (!task) return entities;
  const YrTaskData& lists = *task->GetData();
  std::vector<std::uint32_t> modules, types;
  lists.GetObjectGroupMap().ListKeys(modules, types);
  for (std::size_t i = 0; i < modules.size(); ++i) {
    if (modules[i] == kBaseModule && types[i] == kLocalQuoteType) continue;
    const std::vector<int> members = Members(lists, modules[i], types[i]);
    entities.insert(entities.end(), members.begin(), members.end());
  }
  return entities;
}

// The list is copied first: every touch reaches the host. A repair that throws leaves the others
// to run.
template <typename Repair>
void ForEach(const std::vector<int>& indices, Repair repair) {
  for (int index : indices) RunsToEnd([&] { repair(index); });
}

}  // namespace

void RepairLegacyLinks(const YrRootData& root) {
  RunsToEnd([&] { RepairTasks(root); });
  RunsToEnd([&] { ClearStaleCrossQuotes(root); });
  RunsToEnd([&] { RepairTaskRefs(root); });
}

void RepairTasks(const YrRootData& root) {
  ForEach(Members(root, kBaseModule, kTaskType),
          [](int task) { RepairEnd(task, kTaskEnd, kTaskQuoteEnd); });
  ForEach(Members(root, kBaseModule, kTaskQuoteType),
          [](int quote) { RepairEnd(quote, kTaskQuoteEnd, kTaskEnd); });
}

void ClearStaleCrossQuotes(const YrRootData& root) {
  ForEach(Members(root, kBaseModule, kCrossQuoteType),
          [](int quote) { RepairEnd(quote, kCrossQuoteEnd, kCrossEnd, NamesTaskQuote); });
}

void RepairTaskRefs(const YrRootData& root) {
  ForEach(Members(root, kBaseModule, kTaskType), [](int task) {
    ForEach(ListedEntities(task), [](int entity) {
      RepairCrossBackRefs(entity);
      RepairLocalBackRefs(entity);
    });
  });
}

}  // namespace TALVOR::KIVAN::DB::detail
