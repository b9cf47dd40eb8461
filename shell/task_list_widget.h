// The list of queued input paths on screen: it mirrors the task queue and
// tells it which entry the user selects.
#pragma once

#include <QListWidget>

#include "shell/task_queue.h"

namespace tagwise {

class TaskListWidget : public QListWidget, public TaskListObserver {
  Q_OBJECT

 public:
  // queue must outlive the widget; the widget observes it from now on.
  TaskListWidget(TaskQueue& queue, QWidget* parent = nullptr);
  ~TaskListWidget() override;

  void EntryAdded(const std::string& path) override;
  void EntryRemoved(std::size_t index) override;
  void EntrySelected(int index) override;

 private:
  TaskQueue& queue_;
  bool mirroring_ = false;
};

}  // namespace tagwise
