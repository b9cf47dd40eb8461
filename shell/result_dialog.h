// "Convert Results": the counters of the run, shown when the queue is done.
#pragma once

#include <QDialog>
#include <string>

#include "core/types.h"

namespace tagwise {

class ResultDialog : public QDialog {
  Q_OBJECT

 public:
  // "View log" opens logPath and leaves the dialog open. showDuplicates:
  // a row with the duplicates skipped (id 1015) below the errors.
  ResultDialog(QWidget* parent, const ConversionStats& stats, std::string logPath,
               bool showDuplicates = false);

  // Only "Close" (or Enter) closes the dialog: Escape and the window's close
  // button do nothing.
  void reject() override {}

 private:
  std::string logPath_;
};

}  // namespace tagwise
