#include "shell/drop_area.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace tagwise {

QStringList LocalFilesOf(const QMimeData* mimeData) {
  QStringList paths;
  if (!mimeData || !mimeData->hasUrls()) return paths;
  for (const QUrl& url : mimeData->urls()) {
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  }
  return paths;
}

DropArea::DropArea(QWidget* parent) : QWidget(parent) { setAcceptDrops(true); }

void DropArea::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalFilesOf(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void DropArea::dragMoveEvent(QDragMoveEvent* event) {
  if (!LocalFilesOf(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void DropArea::dropEvent(QDropEvent* event) {
  const QStringList paths = LocalFilesOf(event->mimeData());
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  emit FilesDropped(paths);
}

}  // namespace tagwise
