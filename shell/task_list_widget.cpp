#include "shell/task_list_widget.h"

#include "shell/paths.h"

namespace tagwise {

TaskListWidget::TaskListWidget(TaskQueue& queue, QWidget* parent)
    : QListWidget(parent), queue_(queue) {
  setObjectName(QStringLiteral("1"));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setUniformItemSizes(true);
  queue_.SetObserver(this);
  connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!mirroring_) queue_.Select(row);
  });
}

TaskListWidget::~TaskListWidget() { queue_.SetObserver(nullptr); }

void TaskListWidget::EntryAdded(const std::string& path) {
  mirroring_ = true;
  addItem(ToQPath(path));
  mirroring_ = false;
}

void TaskListWidget::EntryRemoved(std::size_t index) {
  mirroring_ = true;
  delete takeItem(static_cast<int>(index));
  // The queue's selection stands; the list's own moves with the removal.
  const int selected = queue_.Selected();
  setCurrentRow(selected);
  if (selected < 0) clearSelection();
  mirroring_ = false;
}

void TaskListWidget::EntrySelected(int index) {
  mirroring_ = true;
  setCurrentRow(index);
  if (index < 0) clearSelection();
  mirroring_ = false;
}

}  // namespace tagwise
