// tagwise-convert: one conversion task per file named, in order.
#pragma once

namespace tagwise {

// Exit status: 0 when every task ran to its end; 1 when a task failed in
// setup or stopped on a read or write error or on memory; 2 for a usage error; 130
// when SIGINT, SIGTERM or SIGHUP ended the run.
int RunConvertCommand(int argc, char** argv);

}  // namespace tagwise
