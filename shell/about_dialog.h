// "About Tagwise": the program, its version and how to use it.
#pragma once

#include <QDialog>

namespace tagwise {

class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* parent);
};

}  // namespace tagwise
