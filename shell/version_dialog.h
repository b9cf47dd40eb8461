// "Reference Manager Version": the version whose import the RIS lines and
// the log header are written for.
#pragma once

#include <QDialog>
#include <string>

#include "core/types.h"

class QRadioButton;

namespace tagwise {

// Sets the version digit behind "RefMan" in a log header: '6' + rmVersion.
void SetLogHeaderVersion(std::string& logHeader, int rmVersion);

class VersionDialog : public QDialog {
  Q_OBJECT

 public:
  // OK stores the version into settings.RMVersion and its digit into
  // logHeader, both of which must outlive the dialog; Cancel leaves them.
  VersionDialog(QWidget* parent, Settings& settings, std::string& logHeader);

  void accept() override;

 private:
  Settings& settings_;
  std::string& logHeader_;
  QRadioButton* version6_;
  QRadioButton* version7_;
  QRadioButton* version8_;
};

}  // namespace tagwise
