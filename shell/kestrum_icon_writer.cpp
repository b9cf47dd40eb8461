// Writes the program's icon as a PNG file for the desktop entry.
#include <QCoreApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>

#include "shell/kestrum_icon.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FILE.png SIDE\n", argv[0]);
    return 2;
  }
  const int side = std::atoi(argv[2]);
  if (side <= 0 || !tagwise::KestrumImage(side).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
