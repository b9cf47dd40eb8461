// One window per user and display: the first launch listens on a local
// socket, and a later launch hands its files to that window and ends.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace tagwise {

enum InstanceRole : int {
  INSTANCE_FIRST,        // listening: files of later launches arrive by FilesReceived
  INSTANCE_HANDED_OVER,  // a running window confirmed the files: this launch ends
  INSTANCE_ALONE,        // neither worked: this launch runs a window of its own
};

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // serverName: a full socket path, or a plain name of Qt's own folder.
  explicit SingleInstance(QString serverName, QObject* parent = nullptr);
  ~SingleInstance() override;

  // The socket of this user's window on this display, in the user's
  // private runtime folder.
  static QString DefaultServerName();

  // Hands files (absolute paths) to a running window, or becomes the window
  // that later launches hand theirs to. A socket left by a window that is
  // gone is removed first; a lock beside the socket keeps two launches at
  // the same moment from both listening.
  [[nodiscard]] InstanceRole Start(const QStringList& files);

  // No more hand-overs: the window is going, and a later launch is to
  // open a window of its own.
  void StopListening();

 signals:
  // A later launch handed over these files; empty when it named none.
  void FilesReceived(const QStringList& files);

 private:
  [[nodiscard]] bool HandOver(const QStringList& files);
  void Receive(QLocalSocket* socket);

  QString serverName_;
  QLocalServer* server_ = nullptr;
};

}  // namespace tagwise
