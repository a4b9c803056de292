// The solver input and output preferences of a task, kept as JSON texts in internal fields.

#include "yrdb/task_helper.h"

#include "access/attach.h"
#include "access/solver_prefs.h"
#include "access/task_record.h"

namespace TALVOR::KIVAN::DB {

using namespace detail;

namespace {

constexpr std::uint32_t kInputPrefField = 15;
constexpr std::uint32_t kOutputPrefField = 16;

// The text is built before the field write, whose result is the answer.
int WritePref(YrTaskHelper& task, std::uint32_t field, YrData<char> type, YrData<char> format) {
  const YrBytes text = SolverPrefText(type, format);
  return task.WriteAttach(field, false,
                          YrData<char>{text.data(), static_cast<unsigned>(text.size())});
}

// A field of another kind than byte data has no text to parse and counts as a broken one.
int ReadPref(YrTaskRecord& r, std::uint32_t field, YrData<char>& type, YrData<char>& format) {
  return r.Read([&](const YrTaskData& data) {
    const YrFieldStore& store = data.SelectStore(false);
    if (!store.HasField(field)) return 0;
    if (!store.HasData(field)) return r.Report();
    const YrBytes* bytes = nullptr;
    if (store.Read<YrData<char>>(field, bytes) != 0 || !bytes) return r.Report();
    YrSolverPref pref;
    if (!ParseSolverPref(bytes->data(), bytes->size(), pref)) return r.Report();
    type = r.buffers.Keep(pref.type);
    format = r.buffers.Keep(pref.format);
    return 0;
  });
}

int ReadPrefOf(const std::unique_ptr<YrTaskRecord>& record, std::uint32_t field, YrData<char>& type,
               YrData<char>& format) {
  type = {nullptr, 0};
  format = {nullptr, 0};
  return WithBlock(record, [&](YrTaskRecord& r) { return ReadPref(r, field, type, format); });
}

}  // namespace

int YrTaskHelper::WriteSolverInputPreference(YrData<char> type, YrData<char> format) {
  return CatchAll(-1, [&] { return WritePref(*this, kInputPrefField, type, format); });
}

int YrTaskHelper::WriteSolverOutputPreference(YrData<char> type, YrData<char> format) {
  return CatchAll(-1, [&] { return WritePref(*this, kOutputPrefField, type, format); });
}

int YrTaskHelper::ReadSolverInputPreference(YrData<char>& type, YrData<char>& format) {
  return ReadPrefOf(record_, kInputPrefField, type, format);
}

int YrTaskHelper::ReadSolverOutputPreference(YrData<char>& type, YrData<char>& format) {
  return ReadPrefOf(record_, kOutputPrefField, type, format);
}

}  // namespace TALVOR::KIVAN::DB
