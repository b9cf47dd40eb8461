#include "cli/convert_command.h"
#include "engine/process_guard.h"

int main(int argc, char** argv) {
  const tagwise::ClosedStreams closed = tagwise::GuardProcessForWriting();
  return tagwise::RunConvertCommand(argc, argv, closed);
}
