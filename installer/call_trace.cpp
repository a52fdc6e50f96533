/*
 * Keeps CallTrace's level stack in step with TraceLevel lifetimes: each constructor pushes one
 * entry and records its index, and each destructor cuts the stack back to it.
 */
#include "installer/call_trace.h"

#include <cassert>

namespace installer {

TraceLevel::TraceLevel(CallTrace& trace, std::string name, int line) : trace_(trace), depth_(trace.levels_.size()) {
  trace_.levels_.push_back({std::move(name), line});
}

TraceLevel::~TraceLevel() {
  assert(trace_.levels_.size() == depth_ + 1);  // levels end in the order they began
  trace_.levels_.resize(depth_);
}

// Writes by index, so an outer level can still mark its line while deeper levels are on the stack.
void TraceLevel::SetLine(int line) { trace_.levels_[depth_].line = line; }

std::string ConditionLevelName(std::string_view procedure) { return "(b)" + std::string(procedure); }

}  // namespace installer
