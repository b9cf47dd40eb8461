#include "shell/viewer.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "shell/paths.h"

namespace tagwise {

void OpenInViewer(const std::string& path) {
  if (path.empty()) return;
  // A file URL, never a command line: the path cannot become a command.
  const QString absolute = QFileInfo(ToQPath(path)).absoluteFilePath();
  QDesktopServices::openUrl(QUrl::fromLocalFile(absolute));
}

}  // namespace tagwise
