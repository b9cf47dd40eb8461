// "Source File Type": the data source by file-name prefix, or one chosen
// by hand for every file.
#pragma once

#include <QDialog>

#include "core/types.h"

class QComboBox;
class QRadioButton;

namespace tagwise {

class TypeDialog : public QDialog {
  Q_OBJECT

 public:
  // OK stores the choice into settings.AutoDetect and settings.DefFilter,
  // which must outlive the dialog; Cancel leaves them.
  TypeDialog(QWidget* parent, Settings& settings);

  void accept() override;

 private:
  Settings& settings_;
  QRadioButton* automatic_;
  QRadioButton* manual_;
  QComboBox* sources_;
};

}  // namespace tagwise
