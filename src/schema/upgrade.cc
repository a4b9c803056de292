#include "schema/upgrade.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "schema/convert_field_type.h"
#include "schema/paused_tracking.h"
#include "schema/schema_registry.h"
#include "util/catch_all.h"
#include "util/process_wide.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using Registry = YrSchemaRegistry;

// A strictly ascending list of ids as its runs of consecutive ids, each as its first and last id.
using IdRuns = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

IdRuns RunsOf(const Registry::Ids& ids) {
  IdRuns runs;
  for (const std::uint32_t id : ids) {
    if (runs.empty() || id != runs.back().second + 1) {
      runs.emplace_back(id, id);
    } else {
      runs.back().second = id;
    }
  }
  return runs;
}

// Whether the store holds every id of the runs, as a value or as a group. Each run is mostly held
// whole by the values or by the groups, as a type's fields and properties are: its scalars and
// byte data in a run of the values, a group in a run of its own. Only a run that neither holds
// whole is looked up id by id.
bool HoldsAll(const YrFieldStore& store, const IdRuns& runs) {
  for (const auto& [first, last] : runs) {
    if (store.Values().HoldsEvery(first, last) || store.Groups().HoldsEvery(first, last)) continue;
    for (std::uint32_t id = first;; ++id) {
      if (!store.Values().Find(id) && !store.Groups().Find(id)) return false;
      if (id == last) break;
    }
  }
  return true;
}

bool IsStrictlyAscending(const Registry::Ids& ids) {
  return std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>()) == ids.end();
}

// Applies each default whose id the store lacks; false at the first that cannot be applied. A read
// object mostly lacks none, which the runs of the ids, given where the ids strictly ascend (null
// elsewhere), let a few look-ups tell.
bool AddMissing(YrFieldStore store, const Registry::Ids& ids, const Registry::Descs& descs,
                const IdRuns* ascending_runs) {
  if (ascending_runs && HoldsAll(store, *ascending_runs)) return true;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (!store.HasField(ids[i]) && !store.ApplyDefault(ids[i], *descs[i])) return false;
  }
  return true;
}

// The lists that the registry gave for the last object read, kept while the registry stays as it
// was: a part's objects mostly come in runs of a type, and each read of such a run finds them.
struct YrLists {
  const void* owner = nullptr;
  std::uint64_t generation = 0;
  bool valid = false;
  bool ascending = false;  // Whether the ids strictly ascend.
  Registry::Ids ids;
  Registry::Descs descs;
  IdRuns runs;  // Of the ids, where they strictly ascend.
};
template <auto kList>
struct YrListCache {
  YrLists lists;
};

// `kList` is a registry member that appends ids and descriptors, after the arguments `owner`.
template <auto kList, typename... Owner>
bool AddMissingFrom(YrFieldStore store, const Owner*... owner) {
  const Registry& registry = Registry::GetInstance();
  const void* key = nullptr;
  ((key = owner), ...);
  // Taken out while in use: a call that comes back here meanwhile finds none and makes its own.
  YrLists& cached = YrProcessWide<YrListCache<kList>>::Get().lists;
  YrLists lists = std::move(cached);
  cached.valid = false;
  if (!lists.valid || lists.owner != key || lists.generation != registry.Generation()) {
    lists.ids.clear();
    lists.descs.clear();
    (registry.*kList)(owner..., lists.ids, lists.descs);
    lists.owner = key;
    lists.generation = registry.Generation();
    lists.valid = true;
    lists.ascending = IsStrictlyAscending(lists.ids);
    lists.runs = lists.ascending ? RunsOf(lists.ids) : IdRuns();
  }
  const bool added =
      AddMissing(store, lists.ids, lists.descs, lists.ascending ? &lists.runs : nullptr);
  cached = std::move(lists);
  return added;
}

// The version comes last: an entity that did not get all its fields keeps the stored version, so
// that the next read of a part it is saved in adds them.
bool RaiseVersion(YrEntityData& data, const YrEntityDef& def) {
  if (data.Header().Version() >= def.version) return true;
  if (!AddMissingFrom<&Registry::CollectFields>(data.SelectStore(true), &def)) return false;
  data.Header().SetVersion(def.version);
  return true;
}

bool AddEntityProperties(YrEntityData& data, const YrEntityDef& def) {
  YrFieldStore internal = data.SelectStore(false);
  return AddMissingFrom<&Registry::ListEntityKindProperties>(internal) &&
         AddMissingFrom<&Registry::CollectProperties>(internal, &def);
}

// Each migration is tested against the stored version, never against the result of another.
void Migrate(YrEntityData& data, const YrEntityDef& def, const YrAlterDef* alter) {
  if (!alter) return;
  const std::uint16_t stored = data.Header().LastVersion();
  for (const YrMigration& migration : alter->migrations) {
    if (migration.from_version <= stored && stored < migration.to_version &&
        migration.to_version <= def.version) {
      ConvertFieldType(data, migration.old_field, migration.new_field);
    }
  }
}

// With tracking off, for the defaults as for the conversions.
template <typename Data, typename Steps>
int Upgrade(Data& data, Steps steps) noexcept {
  const auto paused = PauseTracking(data.GetChangeState());
  return CatchAll(false, [&] { return steps(data); }) ? 0 : -1;
}

// What the registry says of the type of the last entity read, kept while the registry stays as it
// was: a part's entities mostly come in runs of a type.
struct YrEntityPlan {
  std::uint32_t module = 0;
  std::uint32_t type = 0;
  std::uint64_t generation = 0;
  bool valid = false;
  const YrEntityDef* def = nullptr;  // Null for a type that is not registered.
  const YrAlterDef* alter = nullptr;
  IdRuns properties;  // Of the ids of every entity's properties and the type's, each once.
};

const YrEntityPlan& PlanFor(std::uint32_t module, std::uint32_t type) {
  const Registry& registry = Registry::GetInstance();
  YrEntityPlan& plan = YrProcessWide<YrEntityPlan>::Get();
  if (plan.valid && plan.module == module && plan.type == type &&
      plan.generation == registry.Generation()) {
    return plan;
  }
  plan.valid = false;
  plan.def = registry.FindEntity(module, type);
  plan.alter = plan.def ? registry.FindAlter(module, type) : nullptr;
  plan.properties.clear();
  if (plan.def) {
    Registry::Ids properties;
    Registry::Descs descs;
    registry.ListEntityKindProperties(properties, descs);
    registry.CollectProperties(plan.def, properties, descs);
    std::sort(properties.begin(), properties.end());
    properties.erase(std::unique(properties.begin(), properties.end()), properties.end());
    plan.properties = RunsOf(properties);
  }
  plan.module = module;
  plan.type = type;
  plan.generation = registry.Generation();
  plan.valid = true;
  return plan;
}

bool UpgradeEntity(YrEntityData& data) {
  const YrEntityPlan& plan = PlanFor(data.Header().Module(), data.Header().Type());
  // Taken before a default is applied, which might read another type's plan.
  const YrEntityDef* const def = plan.def;
  const YrAlterDef* const alter = plan.alter;
  if (!def) return true;
  const bool has_properties = HoldsAll(data.SelectStore(false), plan.properties);
  if (!RaiseVersion(data, *def)) return false;
  if (!has_properties && !AddEntityProperties(data, *def)) return false;
  Migrate(data, *def, alter);
  return true;
}

}  // namespace

int UpgradeEntityData(YrEntityData& data) noexcept { return Upgrade(data, UpgradeEntity); }

int UpgradeRootData(YrRootData& data) noexcept {
  return Upgrade(data, [](YrRootData& root) {
    return AddMissingFrom<&Registry::ListRootKindProperties>(root.SelectStore(false));
  });
}

int UpgradeTaskData(YrTaskData& data) noexcept {
  return Upgrade(data, [](YrTaskData& task) {
    return AddMissingFrom<&Registry::ListTaskKindProperties>(task.SelectStore(false));
  });
}

}  // namespace TALVOR::KIVAN::DB::detail
