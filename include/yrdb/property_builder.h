// Declares the internal fields, or properties, that objects start with. Module 0 with type 1, 2 or
// 3 stands for the root, every task or every entity; any other pair for one registered entity type.

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "yrdb/export.h"
#include "yrdb/types.h"

namespace TALVOR::KIVAN::DB {
namespace detail {
struct YrPropertyBuilderPimpl;
}

// Results are 0 or -1. A builder that has run out of memory fails in Buid; it never installs a set
// with a piece missing.
class YRDB_EXPORT YrPropertyBuilder {
 public:
  YrPropertyBuilder(unsigned int module, unsigned int type);
  YrPropertyBuilder(const YrPropertyBuilder& other);
  YrPropertyBuilder& operator=(const YrPropertyBuilder& other);
  ~YrPropertyBuilder();

  // A single field of the value's kind, with that default. Adding an id again replaces it.
  int AddField(unsigned int id, char value);
  int AddField(unsigned int id, unsigned char value);
  int AddField(unsigned int id, short value);
  int AddField(unsigned int id, unsigned short value);
  int AddField(unsigned int id, int value);
  int AddField(unsigned int id, unsigned int value);
  int AddField(unsigned int id, long long value);
  int AddField(unsigned int id, unsigned long long value);
  int AddField(unsigned int id, float value);
  int AddField(unsigned int id, double value);
  int AddField(unsigned int id, bool value);

  // Byte data with exactly these bytes: a text gets no terminating NUL.
  int AddField(unsigned int id, YrData<char> bytes);
  int AddField(unsigned int id, std::vector<char> bytes);
  int AddField(unsigned int id, std::string text);
  int AddField(unsigned int id, const char* text);

  // A group field of the value's kind. It starts empty.
  int AddGroupField(unsigned int id, char value);
  int AddGroupField(unsigned int id, unsigned char value);
  int AddGroupField(unsigned int id, short value);
  int AddGroupField(unsigned int id, unsigned short value);
  int AddGroupField(unsigned int id, int value);
  int AddGroupField(unsigned int id, unsigned int value);
  int AddGroupField(unsigned int id, long long value);
  int AddGroupField(unsigned int id, unsigned long long value);
  int AddGroupField(unsigned int id, float value);
  int AddGroupField(unsigned int id, double value);
  int AddGroupField(unsigned int id, bool value);

  // A field by its kind alone: the default is zero, no bytes or the invalid handle. -1 for an
  // invalid kind.
  int AddField(unsigned int id, YrType kind);
  int AddGroupField(unsigned int id, YrType kind);

  // These would silently become a bool.
  int AddField(unsigned int id, const void* pointer) = delete;
  int AddGroupField(unsigned int id, const void* pointer) = delete;

  // Installs the properties; an id that is installed already keeps its first default. Register an
  // entity type first: the properties of an unknown type are dropped without a failure.
  int Buid();

 private:
  std::unique_ptr<detail::YrPropertyBuilderPimpl> pimpl_;
};

}  // namespace TALVOR::KIVAN::DB
