#include "access/solver_prefs.h"

#include <cstring>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace TALVOR::KIVAN::DB::detail {
namespace {

YrBytes WithEndingNul(YrData<char> value) {
  YrBytes bytes;
  if (value.data && value.size) bytes.assign(value.data, value.size);
  if (bytes.empty() || bytes.back() != '\0') bytes.push_back('\0');
  return bytes;
}

void AddString(rapidjson::Document& doc, const char* name, const YrBytes& bytes) {
  rapidjson::Value value;
  value.SetString(bytes.data(), static_cast<rapidjson::SizeType>(bytes.size()), doc.GetAllocator());
  doc.AddMember(rapidjson::StringRef(name), value, doc.GetAllocator());
}

// The first member of the name, when it is a string: its characters up to the first NUL, and one.
YrBytes StringMember(const rapidjson::Value& object, const char* name) {
  const auto member = object.FindMember(name);
  if (member == object.MemberEnd() || !member->value.IsString()) return {};
  const char* chars = member->value.GetString();
  const std::size_t length = member->value.GetStringLength();
  const void* nul = std::memchr(chars, '\0', length);
  YrBytes bytes(chars, nul ? static_cast<const char*>(nul) - chars : length);
  bytes.push_back('\0');
  return bytes;
}

}  // namespace

YrBytes SolverPrefText(YrData<char> type, YrData<char> format) {
  rapidjson::Document doc;
  doc.SetObject();
  AddString(doc, "type", WithEndingNul(type));
  AddString(doc, "format", WithEndingNul(format));
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  doc.Accept(writer);
  // The writer escapes every NUL inside a value, so the text holds none before this one.
  return YrBytes(text.GetString(), text.GetSize()) + '\0';
}

bool ParseSolverPref(const char* bytes, std::size_t size, YrSolverPref& pref) {
  pref = {};
  const void* nul = bytes ? std::memchr(bytes, '\0', size) : nullptr;
  const std::size_t length = nul ? static_cast<const char*>(nul) - bytes : (bytes ? size : 0);
  rapidjson::Document doc;
  // Iterative, so that deep nesting cannot exhaust the stack; bounded by the length given.
  doc.Parse<rapidjson::kParseIterativeFlag>(bytes ? bytes : "", length);
  if (doc.HasParseError()) return false;
  if (!doc.IsObject()) return true;
  pref.type = StringMember(doc, "type");
  pref.format = StringMember(doc, "format");
  return true;
}

}  // namespace TALVOR::KIVAN::DB::detail
