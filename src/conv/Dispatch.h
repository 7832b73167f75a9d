// The kernel sets built into the program and the one the transforms use on this CPU.
#pragma once

#include <span>

namespace conv {

struct KernelSet;

// Every kernel set built in, best first; the portable set comes last and runs everywhere.
std::span<const KernelSet* const> KernelSets();

// Whether this CPU runs `set`.
bool RunsHere(const KernelSet& set);

// The first set of KernelSets() that this CPU runs, chosen at the first call.
const KernelSet& BestKernelSet();

// The name a set goes by in tests and benchmarks ("portable", "ssse3", ...).
const char* NameOf(const KernelSet& set);

}  // namespace conv
