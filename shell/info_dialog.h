// "Current Task Info": the input file of the running or next task and the
// output and log file of the running or last task.
#pragma once

#include <QDialog>
#include <QString>

namespace tagwise {

class InfoDialog : public QDialog {
  Q_OBJECT

 public:
  InfoDialog(QWidget* parent, const QString& inputPath, const QString& outputPath,
             const QString& logPath);
};

}  // namespace tagwise
