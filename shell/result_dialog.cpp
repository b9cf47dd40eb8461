#include "shell/result_dialog.h"

#include "shell/dialog_units.h"
#include "shell/viewer.h"

namespace tagwise {

ResultDialog::ResultDialog(QWidget* parent, const ConversionStats& stats, std::string logPath,
                           bool showDuplicates)
    : QDialog(parent), logPath_(std::move(logPath)) {
  setObjectName(QStringLiteral("RESULTBOX"));
  const DialogUnits u(*this);
  // The row of duplicates skipped stands below the errors, and the buttons
  // move down by one row.
  const int extra = showDuplicates ? 15 : 0;
  SetUpDialog(*this, u, QStringLiteral("Convert Results"), 139, 140 + extra);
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
  if (showDuplicates) {
    AddText(*this, u, QStringLiteral("Duplicates skipped:"), {10, 101, 95, 8});
    AddText(*this, u, QString::number(stats.DuplicatesSkipped), {105, 101, 34, 8}, QStringLiteral("1015"));
  }
  auto* close =
      AddButton(*this, u, QStringLiteral("Close"), {10, 116 + extra, 50, 14}, QStringLiteral("1"), true);
  auto* viewLog =
      AddButton(*this, u, QStringLiteral("View log"), {70, 116 + extra, 50, 14}, QStringLiteral("1004"));
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(viewLog, &QPushButton::clicked, this, [this] { OpenInViewer(logPath_); });
  close->setFocus();
}

}  // namespace tagwise
