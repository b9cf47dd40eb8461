// tagwise: the desktop window. Files named on the command line are queued
// at start as if they had been dropped on the window; with
// --quit-when-done the program ends when they are converted, without the
// result dialog.
#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include "engine/process_guard.h"
#include "settings/settings_store.h"
#include "shell/kestrum_icon.h"
#include "shell/main_window.h"

int main(int argc, char** argv) {
  tagwise::GuardProcessForWriting();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tagwise"));
  QApplication::setDesktopFileName(QStringLiteral("tagwise"));
  QApplication::setWindowIcon(tagwise::KestrumIcon());
  // The window goes at Exit, but a running task ends its reference first;
  // the window tells when the program is to end.
  QApplication::setQuitOnLastWindowClosed(false);

  tagwise::MainWindowOptions options;
  options.settingsPath = tagwise::DefaultSettingsPath();
  QStringList files;
  const QStringList arguments = QApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments.at(i) == QLatin1String("--quit-when-done")) {
      options.quitWhenDone = true;
    } else {
      files.append(QFileInfo(arguments.at(i)).absoluteFilePath());
    }
  }
  // Without files there is nothing to wait for.
  if (files.isEmpty()) options.quitWhenDone = false;

  tagwise::MainWindow window(std::move(options));
  QObject::connect(&window, &tagwise::MainWindow::ProgramEnded, &app, &QApplication::quit);
  window.show();

  if (!files.isEmpty()) {
    QTimer::singleShot(0, &window, [&window, files] { window.QueueFiles(files); });
  }
  return QApplication::exec();
}
