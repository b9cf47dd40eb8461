// The program's icon "Kestrum": a page of tagged lines with an arrow that
// turns it into a record.
#pragma once

#include <QIcon>
#include <QImage>

namespace tagwise {

// The icon painted at side × side pixels.
QImage KestrumImage(int side);
// The icon at the usual sizes.
QIcon KestrumIcon();

}  // namespace tagwise
