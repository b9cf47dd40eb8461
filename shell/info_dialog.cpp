#include "shell/info_dialog.h"

#include "shell/dialog_units.h"

namespace tagwise {

InfoDialog::InfoDialog(QWidget* parent, const QString& inputPath, const QString& outputPath,
                       const QString& logPath)
    : QDialog(parent) {
  setObjectName(QStringLiteral("InfoBox"));
  const DialogUnits u(*this);
  SetUpDialog(*this, u, QStringLiteral("Current Task Info"), 181, 113);
  AddText(*this, u, QStringLiteral("Input file:"), {0, 5, 144, 8});
  AddPathText(*this, u, inputPath, {10, 15, 165, 8}, QStringLiteral("200"));
  AddText(*this, u, QStringLiteral("Output file:"), {0, 30, 60, 8});
  AddPathText(*this, u, outputPath, {10, 40, 170, 8}, QStringLiteral("210"));
  AddText(*this, u, QStringLiteral("Error log file:"), {0, 55, 60, 8});
  AddPathText(*this, u, logPath, {10, 65, 170, 8}, QStringLiteral("220"));
  auto* ok = AddButton(*this, u, QStringLiteral("OK"), {74, 85, 32, 14}, QStringLiteral("1"), true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  ok->setFocus();
}

}  // namespace tagwise
