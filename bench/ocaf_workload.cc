// The workload through OCAF, in its fastest layout: one label per object, holding a
// TDataStd_IntegerArray, a TDataStd_RealArray, a TDataStd_Name and a TDF_Reference; one
// transaction per step; binary persistence (BinLOcaf).
//
// OCAF has no net copy or net delete. Their nearest equivalents: TDF_CopyLabel of the label that
// holds all the objects to a new label beside it, which copies every attribute and points the
// copied references at the copied labels, as a net copy remaps its copies; and ForgetAllAttributes
// on the copy's labels, since OCAF never removes a label. Each runs as one undoable command, as a
// change of a document does.

#include <BinLDrivers.hxx>
#include <TCollection_ExtendedString.hxx>
#include <TDF_CopyLabel.hxx>
#include <TDF_Label.hxx>
#include <TDF_Reference.hxx>
#include <TDataStd_IntegerArray.hxx>
#include <TDataStd_Name.hxx>
#include <TDataStd_RealArray.hxx>
#include <TDocStd_Application.hxx>
#include <TDocStd_Document.hxx>

#include <filesystem>
#include <stdexcept>

#include "workload.h"

namespace yrdb_bench {
namespace {

constexpr int kFields = 4;

void Require(bool condition, const char* step) {
  if (!condition) throw std::runtime_error(std::string("OCAF: ") + step);
}

TDF_Label MakeObject(const TDF_Label& main, int i) {
  TDF_Label label = main.FindChild(i + 1, Standard_True);
  Handle(TDataStd_IntegerArray) ints = TDataStd_IntegerArray::Set(label, 1, kFields);
  Handle(TDataStd_RealArray) reals = TDataStd_RealArray::Set(label, 1, kFields);
  for (int field = 0; field < kFields; ++field) {
    ints->SetValue(field + 1, IntValue(i, field));
    reals->SetValue(field + 1, DoubleValue(i, field));
  }
  TDataStd_Name::Set(label, TCollection_ExtendedString(ObjectName(i).c_str()));
  return label;
}

Handle(TDataStd_IntegerArray) IntsOf(const TDF_Label& label) {
  Handle(TDataStd_IntegerArray) ints;
  Require(label.FindAttribute(TDataStd_IntegerArray::GetID(), ints), "no integer array");
  return ints;
}

long long ReadAll(const std::vector<TDF_Label>& labels) {
  long long sum = 0;
  for (const TDF_Label& label : labels) {
    Handle(TDataStd_IntegerArray) ints = IntsOf(label);
    for (int field = 1; field <= kFields; ++field) sum += ints->Value(field);
  }
  return sum;
}

int FirstInt(const Handle(TDocStd_Document) & doc, int i) {
  return IntsOf(doc->Main().FindChild(i + 1, Standard_False))->Value(1);
}

}  // namespace

Figures RunOcaf(Links links, int objects, const std::string& path) {
  Handle(TDocStd_Application) app = new TDocStd_Application;
  BinLDrivers::DefineFormat(app);
  const std::vector<int> targets = LinkTargets(links, objects);
  Figures figures;
  const double heap_before = HeapInUse();
  LapTimer timer(objects);

  Handle(TDocStd_Document) doc;
  app->NewDocument("BinLOcaf", doc);
  doc->SetUndoLimit(10);
  std::vector<TDF_Label> labels(objects);
  doc->OpenCommand();
  for (int i = 0; i < objects; ++i) labels[i] = MakeObject(doc->Main(), i);
  for (int i = 0; i < objects; ++i) TDF_Reference::Set(labels[i], labels[targets[i]]);
  Require(doc->CommitCommand(), "create");
  figures.create = timer.Lap();

  Require(ReadAll(labels) != 0, "read");
  figures.read = timer.Lap();
  figures.open_read = figures.read;  // A label needs no opening.

  doc->OpenCommand();
  for (int i = 0; i < objects; ++i) IntsOf(labels[i])->SetValue(1, -i);
  Require(doc->CommitCommand(), "write");
  figures.write = timer.Lap();
  figures.memory = (HeapInUse() - heap_before) / objects;
  Require(FirstInt(doc, objects - 1) == 1 - objects, "written value");

  timer.Restart();
  Require(doc->Undo(), "undo");
  figures.undo = timer.Lap();
  Require(FirstInt(doc, objects - 1) == IntValue(objects - 1, 0), "undone value");

  Require(app->SaveAs(doc, TCollection_ExtendedString(path.c_str())) == PCDM_SS_OK, "save");
  figures.save = timer.Lap();
  figures.file = static_cast<double>(std::filesystem::file_size(path)) / objects;

  labels.clear();
  app->Close(doc);
  doc.Nullify();
  timer.Restart();
  Require(app->Open(TCollection_ExtendedString(path.c_str()), doc) == PCDM_RS_OK, "load");
  figures.load = timer.Lap();
  Require(FirstInt(doc, objects - 1) == IntValue(objects - 1, 0), "loaded value");

  doc->SetUndoLimit(10);
  timer.Restart();
  doc->OpenCommand();
  const TDF_Label copy = doc->Main().Father().FindChild(doc->Main().Tag() + 1, Standard_True);
  TDF_CopyLabel copier(doc->Main(), copy);
  copier.Perform();
  Require(copier.IsDone() && doc->CommitCommand(), "copy");
  figures.net_copy = timer.Lap();
  Require(IntsOf(copy.FindChild(objects, Standard_False))->Value(1) == IntValue(objects - 1, 0),
          "copied value");

  timer.Restart();
  doc->OpenCommand();
  copy.ForgetAllAttributes(Standard_True);
  Require(doc->CommitCommand(), "delete");
  figures.net_delete = timer.Lap();
  Require(!copy.FindChild(objects, Standard_False).HasAttribute(), "deleted copy");
  app->Close(doc);
  return figures;
}

}  // namespace yrdb_bench
