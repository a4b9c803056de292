// A small simulation module, written against include/yrdb/ alone as a real one is: a mesh of nodes
// and elements that shares a material, kept in a task of the active part. Each step answers a
// problem, the empty text when it went well, so that its caller can show what went wrong.

#pragma once

#include <functional>
#include <string>

#include "yrdb/types.h"

namespace mesh {

using TALVOR::KIVAN::DB::YrHandle;

// The module's types, in the library's built-in range of CAE types, and their fields.
constexpr unsigned int kModule = 0;
constexpr unsigned int kMaterialType = 33;
constexpr unsigned int kMeshType = 34;
constexpr unsigned int kNodeType = 37;
constexpr unsigned int kElementType = 38;
constexpr unsigned short kVersion = 1;

constexpr unsigned int kMaterialDensity = 1;  // double
constexpr unsigned int kMeshElements = 1;     // handle group: owned, one reference each
constexpr unsigned int kMeshMaterial = 2;     // handle: shared, counted
constexpr unsigned int kNodeId = 1;           // int, from 1
constexpr unsigned int kNodeXyz = 2;          // double group of 3
constexpr unsigned int kElementId = 1;        // int, from 1
constexpr unsigned int kElementNodes = 2;     // handle group of 3 nodes, counted

constexpr unsigned int kCorners = 3;
constexpr double kSteelDensity = 7850.0;

// Told now and then, during a long step, how much of it is done.
using Progress = std::function<void(unsigned long long done, unsigned long long total)>;

// Starts the library and registers the four types; Stop shuts the library down.
std::string Start();
void Stop();

// Makes the part's root when there is none, and a task that becomes the active one.
std::string MakeActiveTask(const std::string& name);

// Builds, in the active task, a material and a mesh of n nodes and n triangles: triangle i has the
// nodes i, i+1 and i+2, counted round, so every node is a corner of three triangles.
std::string BuildMesh(unsigned int n, const Progress& progress);

// Checks every value that BuildMesh wrote, as found from the part's root: the active task, its
// lists, the mesh's elements, their nodes and the refer counts.
std::string CheckMesh(unsigned int n, const Progress& progress);

// The mesh of the active task, or the invalid handle.
YrHandle FindMesh();
// The first corner of the mesh's first element, or the invalid handle.
YrHandle FirstNode(YrHandle mesh);
// A node's x coordinate, and a move of it along x.
std::string ReadX(YrHandle node, double& x);
std::string WriteX(YrHandle node, double x);

// The material's refer count: how many meshes share it.
std::string ReadMaterialRefer(YrHandle mesh, int& refer);
// Copies the mesh with its elements, which it owns; the nodes and the material are shared.
std::string CopyMesh(YrHandle mesh, YrHandle& copy);
// Checks that a copy of a mesh of n elements holds elements of its own, with the original's ids, on
// the original's nodes and material.
std::string CheckCopy(YrHandle mesh, YrHandle copy, unsigned int n);
std::string DeleteMesh(YrHandle mesh);

// Tests the schema registered now against the baseline file at path, and writes it there when the
// file is absent or compatible. `verdict` says how it compared.
std::string CheckBaseline(const std::string& path, std::string& verdict);

}  // namespace mesh
