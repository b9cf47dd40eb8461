#include "cli/convert_command.h"

int main(int argc, char** argv) { return tagwise::RunConvertCommand(argc, argv); }
