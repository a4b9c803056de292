#include "yrdb/entity_baseline.h"

#include <fstream>
#include <iterator>
#include <vector>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "schema/baseline_record.h"
#include "util/catch_all.h"
#include "yrdb/entity_info.h"

namespace TALVOR::KIVAN::DB {
namespace detail {
namespace {

using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

constexpr char kMarker[] = "YR_Kivan";
constexpr std::size_t kMarkerSize = sizeof(kMarker) - 1;

void WriteFields(Writer& writer, const char* key, const std::vector<unsigned int>& ids,
                 const std::vector<YrType>& types, const std::vector<YrLabel>& labels) {
  writer.Key(key);
  writer.StartArray();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    writer.StartArray();
    writer.Uint(ids[i]);
    writer.Uint(types[i]);
    writer.Uint(labels[i]);
    writer.EndArray();
  }
  writer.EndArray();
}

// False when memory ran out while fetching the entry.
bool WriteEntry(Writer& writer, const YrEntityInfo& info, unsigned int index) {
  unsigned int module = 0, type = 0;
  unsigned short version = 0;
  std::vector<unsigned int> external_ids, internal_ids;
  std::vector<YrType> external_types, internal_types;
  std::vector<YrLabel> external_labels, internal_labels;
  if (!info.GetEntity(index, &module, &type, &version, &external_ids, &external_types,
                      &external_labels, &internal_ids, &internal_types, &internal_labels)) {
    return false;
  }
  writer.StartObject();
  writer.Key("module");
  writer.Uint(module);
  writer.Key("type");
  writer.Uint(type);
  writer.Key("version");
  writer.Uint(version);
  WriteFields(writer, "external", external_ids, external_types, external_labels);
  WriteFields(writer, "internal", internal_ids, internal_types, internal_labels);
  writer.EndObject();
  return true;
}

std::string CurrentBaseline() {
  const YrEntityInfo info;
  rapidjson::StringBuffer buffer;
  Writer writer(buffer);
  writer.SetIndent(' ', 4);
  writer.StartArray();
  for (unsigned int i = 0; i < info.Size(); ++i) {
    if (!WriteEntry(writer, info, i)) return {};
  }
  writer.EndArray();
  return {buffer.GetString(), buffer.GetSize()};
}

std::string BaselineInFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  const std::string contents{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) return {};
  const std::size_t line_end = contents.find('\n');
  const std::size_t line_size = line_end == std::string::npos ? contents.size() : line_end;
  if (line_size < kMarkerSize || contents.compare(0, kMarkerSize, kMarker) != 0) return {};
  return line_end == std::string::npos ? std::string() : contents.substr(line_end + 1);
}

void Report(YrBaselineReport report, const std::string& message) {
  if (report) report(message.c_str());
}

// The walk over both lists, by key; the first problem is reported.
bool ContainsRecords(const std::vector<YrBaselineRecord>& old_records,
                     const std::vector<YrBaselineRecord>& new_records, YrBaselineReport report) {
  auto next = new_records.begin();
  for (const YrBaselineRecord& old_record : old_records) {
    while (next != new_records.end() && next->Key() < old_record.Key()) ++next;
    if (next == new_records.end() || next->Key() != old_record.Key()) {
      Report(report, "DB not found with " + ShortDescription(old_record));
      return false;
    }
    if (!IsBaselineRecordCompatible(old_record, *next)) {
      Report(report, "DB mismatch between " + FullDescription(old_record) + " and " +
                         FullDescription(*next));
      return false;
    }
    ++next;
  }
  return true;
}

bool IsCompatible(const std::string& old_text, const std::string& new_text,
                  YrBaselineReport report) {
  if (old_text == new_text || old_text.empty() || new_text.empty()) return false;
  const YrParsedBaseline old_baseline = ParseBaseline(old_text);
  const YrParsedBaseline new_baseline = ParseBaseline(new_text);
  // A baseline that did not parse in full says nothing about the types after the fault, so its
  // leading records must not make it pass.
  if (!old_baseline.complete || !new_baseline.complete || old_baseline.records.empty() ||
      new_baseline.records.empty() ||
      old_baseline.records.size() > new_baseline.records.size()) {
    Report(report, "New DB size less than the old one");
    return false;
  }
  return ContainsRecords(old_baseline.records, new_baseline.records, report);
}

}  // namespace
}  // namespace detail

std::string YrEntityBaseline::GetCurrentBaseline() {
  return detail::CatchAll(std::string(), detail::CurrentBaseline);
}

std::string YrEntityBaseline::GetBaselineByFile(const std::string& path) {
  return detail::CatchAll(std::string(), [&] { return detail::BaselineInFile(path); });
}

bool YrEntityBaseline::IsBaselineCompatibleByData(const std::string& old_text,
                                                  const std::string& new_text,
                                                  YrBaselineReport report) {
  return detail::CatchAll(false, [&] { return detail::IsCompatible(old_text, new_text, report); });
}

bool YrEntityBaseline::IsBaselineCompatibleByFile(const std::string& old_path,
                                                  const std::string& new_path,
                                                  YrBaselineReport report) {
  return IsBaselineCompatibleByData(GetBaselineByFile(old_path), GetBaselineByFile(new_path),
                                    report);
}

bool YrEntityBaseline::IsBaselineEqualByData(const std::string& old_text,
                                             const std::string& new_text, YrBaselineReport) {
  return !old_text.empty() && old_text == new_text;
}

bool YrEntityBaseline::IsBaselineEqualByFile(const std::string& old_path,
                                             const std::string& new_path,
                                             YrBaselineReport report) {
  return IsBaselineEqualByData(GetBaselineByFile(old_path), GetBaselineByFile(new_path), report);
}

}  // namespace TALVOR::KIVAN::DB
