// The part of the window that files are dropped on: it accepts local files
// from any file manager and reports their paths.
#pragma once

#include <QStringList>
#include <QWidget>

class QMimeData;

namespace tagwise {

// The local file paths of a drag, in the order the drag lists them; other
// URLs are left out.
QStringList LocalFilesOf(const QMimeData* mimeData);

class DropArea : public QWidget {
  Q_OBJECT

 public:
  explicit DropArea(QWidget* parent = nullptr);

 signals:
  void FilesDropped(const QStringList& paths);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

}  // namespace tagwise
