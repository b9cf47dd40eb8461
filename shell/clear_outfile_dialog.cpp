#include "shell/clear_outfile_dialog.h"

#include "shell/dialog_units.h"

namespace tagwise {

ClearOutfileDialog::ClearOutfileDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ClearOutFileBox"));
  const DialogUnits u(*this);
  SetUpDialog(*this, u, QStringLiteral("Create output files"), 187, 95);
  AddText(*this, u, QStringLiteral("Tagwise has detected existing output files."),
          {15, 10, 165, 8});
  AddText(*this, u, QStringLiteral("Choose either to overwrite these files or to"),
          {15, 25, 165, 8});
  AddText(*this, u, QStringLiteral("append the new references to the existing files"),
          {15, 40, 170, 8});
  auto* overwrite =
      AddButton(*this, u, QStringLiteral("Overwrite"), {10, 70, 50, 14}, QStringLiteral("1"), true);
  auto* append =
      AddButton(*this, u, QStringLiteral("Append"), {70, 70, 50, 14}, QStringLiteral("1010"));
  auto* cancel =
      AddButton(*this, u, QStringLiteral("Cancel"), {130, 70, 50, 14}, QStringLiteral("2"));
  connect(overwrite, &QPushButton::clicked, this, [this] {
    choice_ = OUTPUT_OVERWRITE;
    accept();
  });
  connect(append, &QPushButton::clicked, this, [this] {
    choice_ = OUTPUT_APPEND;
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  overwrite->setFocus();
}

OutputChoice ClearOutfileDialog::Ask() {
  choice_ = OUTPUT_CANCEL;
  exec();
  return choice_;
}

}  // namespace tagwise
