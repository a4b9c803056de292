#include "schema/baseline_record.h"

#include <algorithm>
#include <optional>

#include <rapidjson/document.h>
#include <rapidjson/memorystream.h>

namespace TALVOR::KIVAN::DB::detail {
namespace {

using Json = rapidjson::Value;

// The unsigned 32-bit number under key, if the object has one.
std::optional<std::uint32_t> UintMember(const Json& object, const char* key) {
  const Json::ConstMemberIterator member = object.FindMember(key);
  if (member == object.MemberEnd() || !member->value.IsUint()) return std::nullopt;
  return member->value.GetUint();
}

std::uint32_t UintOrZero(const Json& value) { return value.IsUint() ? value.GetUint() : 0; }

// The fields under key, by ascending id; nothing when they are not an array of triples.
std::optional<YrBaselineFields> FieldsMember(const Json& object, const char* key) {
  const Json::ConstMemberIterator member = object.FindMember(key);
  if (member == object.MemberEnd() || !member->value.IsArray()) return std::nullopt;
  YrBaselineFields fields;
  for (const Json& field : member->value.GetArray()) {
    if (!field.IsArray() || field.Size() != 3) return std::nullopt;
    fields.push_back({UintOrZero(field[0]), UintOrZero(field[1]), UintOrZero(field[2])});
  }
  std::sort(fields.begin(), fields.end(),
            [](const YrBaselineField& a, const YrBaselineField& b) { return a.id < b.id; });
  return fields;
}

enum class Element { kRecord, kSkipped, kMalformed };

Element ReadRecord(const Json& element, YrBaselineRecord& record) {
  if (!element.IsObject()) return Element::kMalformed;
  const std::optional<std::uint32_t> module = UintMember(element, "module");
  const std::optional<std::uint32_t> type = UintMember(element, "type");
  if (!module || !type) return Element::kMalformed;
  if (IsBaselineRecordSkipped(*module, *type)) return Element::kSkipped;
  const std::optional<std::uint32_t> version = UintMember(element, "version");
  std::optional<YrBaselineFields> external = FieldsMember(element, "external");
  std::optional<YrBaselineFields> internal = FieldsMember(element, "internal");
  if (!version || !external || !internal) return Element::kMalformed;
  record = {*module, *type, static_cast<std::uint16_t>(*version), std::move(*external),
            std::move(*internal)};
  return Element::kRecord;
}

void SortByKey(std::vector<YrBaselineRecord>& records) {
  std::sort(records.begin(), records.end(),
            [](const YrBaselineRecord& a, const YrBaselineRecord& b) { return a.Key() < b.Key(); });
}

void AppendFields(std::string& text, const YrBaselineFields& fields) {
  for (const YrBaselineField& field : fields) {
    text += "<" + std::to_string(field.id) + "," + std::to_string(field.type) + "," +
            std::to_string(field.label) + ">";
  }
}

}  // namespace

YrParsedBaseline ParseBaseline(std::string_view text) {
  YrParsedBaseline parsed;
  // The parser would take a NUL byte for the end of the text and accept what follows it.
  if (text.find('\0') != std::string_view::npos) return parsed;
  // Iterative, because the recursive parser's depth is the text's nesting; no encoding check,
  // because the writer stores bytes as they are. A plain memory stream, because the encoded one
  // would skip any of the three bytes of a byte order mark on their own.
  rapidjson::MemoryStream stream(text.data(), text.size());
  rapidjson::Document document;
  document.ParseStream<rapidjson::kParseIterativeFlag, rapidjson::UTF8<>>(stream);
  if (document.HasParseError() || !document.IsArray()) return parsed;
  for (const Json& element : document.GetArray()) {
    YrBaselineRecord record;
    const Element read = ReadRecord(element, record);
    if (read == Element::kMalformed) return parsed;
    if (read == Element::kRecord) parsed.records.push_back(std::move(record));
  }
  SortByKey(parsed.records);
  parsed.complete = true;
  return parsed;
}

bool IsBaselineRecordSkipped(std::uint32_t module, std::uint32_t type) {
  constexpr std::uint32_t kFormTest = 49;
  constexpr std::uint32_t kSu2CfdModule = 6;
  constexpr std::uint32_t kVelmoraCfdModule = 8;
  return (module == 0 && type == kFormTest) || module == kSu2CfdModule ||
         module == kVelmoraCfdModule;
}

bool IsBaselineRecordCompatible(const YrBaselineRecord& old_record,
                                const YrBaselineRecord& new_record) {
  if (old_record.version == new_record.version) {
    return old_record.external == new_record.external &&
           old_record.internal == new_record.internal;
  }
  if (old_record.version < new_record.version) {
    return ContainsBaselineFields(old_record.external, new_record.external);
  }
  return false;
}

bool ContainsBaselineFields(const YrBaselineFields& old_fields,
                            const YrBaselineFields& new_fields) {
  if (old_fields.size() > new_fields.size()) return false;
  auto next = new_fields.begin();
  for (const YrBaselineField& field : old_fields) {
    while (next != new_fields.end() && next->id < field.id) ++next;
    if (next == new_fields.end() || !(*next == field)) return false;
    ++next;
  }
  return true;
}

std::string ShortDescription(const YrBaselineRecord& record) {
  return "module=" + std::to_string(record.module) + ",type=" + std::to_string(record.type) +
         ",version=" + std::to_string(record.version);
}

std::string FullDescription(const YrBaselineRecord& record) {
  std::string text = ShortDescription(record) + ",external=";
  AppendFields(text, record.external);
  text += ",internal=";
  AppendFields(text, record.internal);
  return text;
}

}  // namespace TALVOR::KIVAN::DB::detail
