// "Convert Results": the counters of the run and where its files went,
// shown when the queue is done.
#pragma once

#include <QDialog>
#include <string>

#include "core/types.h"

namespace tagwise {

class ResultDialog : public QDialog {
  Q_OBJECT

 public:
  // "View log" opens logPath and leaves the dialog open. The dialog is as
  // wide as ten-digit counters and its texts need in its font.
  ResultDialog(QWidget* parent, const ConversionStats& stats, std::string outputPath,
               std::string logPath);

  // Escape does nothing; "Close", Enter and the window's close button close.
  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::string logPath_;
};

}  // namespace tagwise
