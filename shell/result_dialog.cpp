#include "shell/result_dialog.h"

#include "shell/dialog_units.h"
#include "shell/viewer.h"

namespace tagwise {

ResultDialog::ResultDialog(QWidget* parent, const ConversionStats& stats, std::string logPath)
    : QDialog(parent), logPath_(std::move(logPath)) {
  setObjectName(QStringLiteral("RESULTBOX"));
  const DialogUnits u(*this);
  SetUpDialog(*this, u, QStringLiteral("Convert Results"), 139, 140);
  AddText(*this, u, QStringLiteral("Tagwise has finished the conversion."), {11, 11, 128, 8});
  const struct {
    const char* label;
    int labelWidth;
    const char* id;
    std::int32_t value;
    int y;
  } rows[] = {
      {"Files processed:", 90, "1009", stats.FilesProcessed, 25},
      {"References detected:", 95, "1008", stats.ReferencesDetected, 40},
      {"References not converted:", 95, "1011", stats.ReferencesNotConverted, 55},
      {"Warnings:", 90, "1006", stats.Warnings, 70},
      {"Errors:", 90, "1007", stats.Errors, 86},
  };
  for (const auto& row : rows) {
    AddText(*this, u, QString::fromLatin1(row.label), {10, row.y, row.labelWidth, 8});
    AddText(*this, u, QString::number(row.value), {105, row.y, 34, 8}, QString::fromLatin1(row.id));
  }
  auto* close = AddButton(*this, u, QStringLiteral("Close"), {10, 116, 50, 14}, QStringLiteral("1"), true);
  auto* viewLog = AddButton(*this, u, QStringLiteral("View log"), {70, 116, 50, 14}, QStringLiteral("1004"));
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(viewLog, &QPushButton::clicked, this, [this] { OpenInViewer(logPath_); });
  close->setFocus();
}

}  // namespace tagwise
