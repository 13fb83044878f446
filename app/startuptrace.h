#pragma once

// Milestones on the way from the program's start to a working window, for profiling that way: each goes out
// as one debug line of the "verdo.startup" category with the time since the process started.
namespace StartupTrace {

// Milliseconds since the kernel started this process (its clock counts in 10 ms steps).
double msSinceProcessStart();
void mark(const char *milestone);

} // namespace StartupTrace
