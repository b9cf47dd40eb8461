// "Create output files": asked at a drop when the output file exists.
#pragma once

#include <QDialog>

namespace tagwise {

// The answer: 0 = cancel, 1 = overwrite, 2 = append.
enum OutputChoice : int {
  OUTPUT_CANCEL = 0,
  OUTPUT_OVERWRITE = 1,
  OUTPUT_APPEND = 2,
};

class ClearOutfileDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ClearOutfileDialog(QWidget* parent);

  // Runs the dialog modally and returns the answer; Escape and the window's
  // close button cancel.
  [[nodiscard]] OutputChoice Ask();

 private:
  OutputChoice choice_ = OUTPUT_CANCEL;
};

}  // namespace tagwise
