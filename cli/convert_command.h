// tagwise-convert: one conversion task per file named, in order.
#pragma once

#include "engine/process_guard.h"

namespace tagwise {

// Exit status: 0 when every task ran to its end; 1 when a task failed in
// setup or stopped on a read or write error or on memory; 2 for a usage error; 130
// when SIGINT, SIGTERM or SIGHUP ended the run. closed: the standard
// streams that were closed at the start, which "-" cannot stand for.
int RunConvertCommand(int argc, char** argv, const ClosedStreams& closed = {});

}  // namespace tagwise
