#include "shell/result_dialog.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetrics>

#include <algorithm>

#include "shell/dialog_units.h"
#include "shell/paths.h"
#include "shell/viewer.h"

namespace tagwise {
namespace {

struct CounterRow {
  const char* label;
  const char* id;
  std::int32_t ConversionStats::*value;
};

// One row per counter, 15 units apart; a new counter is one more row.
constexpr CounterRow COUNTER_ROWS[] = {
    {"Files processed:", "1009", &ConversionStats::FilesProcessed},
    {"References detected:", "1008", &ConversionStats::ReferencesDetected},
    {"References not converted:", "1011", &ConversionStats::ReferencesNotConverted},
    {"Warnings:", "1006", &ConversionStats::Warnings},
    {"Errors:", "1007", &ConversionStats::Errors},
};
constexpr int MARGIN = 10;
constexpr int FIRST_ROW_Y = 25;
constexpr int ROW_STEP = 15;
constexpr int VALUE_GAP = 5;
// The widest a counter gets: ten digits.
const char* const WIDEST_COUNT = "0000000000";
// Long paths are elided in the middle beyond this width.
constexpr int MAX_WIDTH = 300;

QString Absolute(const std::string& path) {
  return path.empty() ? QString() : QFileInfo(ToQPath(path)).absoluteFilePath();
}

}  // namespace

ResultDialog::ResultDialog(QWidget* parent, const ConversionStats& stats, std::string outputPath,
                           std::string logPath)
    : QDialog(parent), logPath_(std::move(logPath)) {
  setObjectName(QStringLiteral("RESULTBOX"));
  const DialogUnits u(*this);
  const QFontMetrics metrics(font());
  const QString heading = QStringLiteral("Tagwise has finished the conversion.");

  // The columns are as wide as the font needs, and never narrower than
  // their places in units.
  int labelWidth = 90;
  for (const CounterRow& row : COUNTER_ROWS) {
    labelWidth = std::max(labelWidth,
                          u.UnitsWide(metrics.horizontalAdvance(QString::fromLatin1(row.label))));
  }
  const int valueWidth =
      std::max(34, u.UnitsWide(metrics.horizontalAdvance(QString::fromLatin1(WIDEST_COUNT))));
  const int valueX = MARGIN + labelWidth + VALUE_GAP;
  int width = std::max({139, valueX + valueWidth + MARGIN,
                        2 * MARGIN + u.UnitsWide(metrics.horizontalAdvance(heading))});

  const int rows = static_cast<int>(std::size(COUNTER_ROWS));
  const int pathsY = FIRST_ROW_Y + rows * ROW_STEP + 5;
  const QString output = Absolute(outputPath);
  const QString log = Absolute(logPath_);
  for (const QString& path : {output, log}) {
    width = std::max(
        width, std::min(MAX_WIDTH, 2 * MARGIN + u.UnitsWide(metrics.horizontalAdvance(path))));
  }
  const int buttonsY = pathsY + 50;
  SetUpDialog(*this, u, QStringLiteral("Convert Results"), width, buttonsY + 14 + MARGIN);

  AddText(*this, u, heading, {MARGIN, MARGIN, width - 2 * MARGIN, 8});
  for (int i = 0; i < rows; ++i) {
    const CounterRow& row = COUNTER_ROWS[i];
    const int y = FIRST_ROW_Y + i * ROW_STEP;
    AddText(*this, u, QString::fromLatin1(row.label), {MARGIN, y, labelWidth, 8});
    AddText(*this, u, QString::number(stats.*row.value), {valueX, y, valueWidth, 8},
            QString::fromLatin1(row.id));
  }
  AddText(*this, u, QStringLiteral("Output file:"), {MARGIN, pathsY, width - 2 * MARGIN, 8});
  AddPathText(*this, u, output, {MARGIN, pathsY + 10, width - 2 * MARGIN, 8},
              QStringLiteral("OutputPath"));
  AddText(*this, u, QStringLiteral("Log file:"), {MARGIN, pathsY + 25, width - 2 * MARGIN, 8});
  AddPathText(*this, u, log, {MARGIN, pathsY + 35, width - 2 * MARGIN, 8},
              QStringLiteral("LogPath"));

  auto* close = AddButton(*this, u, QStringLiteral("Close"), {MARGIN, buttonsY, 50, 14},
                          QStringLiteral("1"), true);
  auto* viewLog = AddButton(*this, u, QStringLiteral("View log"), {MARGIN + 60, buttonsY, 50, 14},
                            QStringLiteral("1004"));
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(viewLog, &QPushButton::clicked, this, [this] { OpenInViewer(logPath_); });
  close->setFocus();
}

void ResultDialog::closeEvent(QCloseEvent* event) {
  // The title bar's close button is another way to say "Close".
  accept();
  event->accept();
}

}  // namespace tagwise
