#include "shell/single_instance.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace tagwise {
namespace {

// The first field of every hand-over, so that a stray client is told apart.
constexpr quint32 HANDOVER_MAGIC = 0x54475731;  // "TGW1"
constexpr char HANDOVER_ACK = 'Q';
constexpr int CONNECT_TIMEOUT_MS = 1000;
constexpr int ACK_TIMEOUT_MS = 5000;
constexpr int LOCK_TIMEOUT_MS = 5000;
// Paths of a hand-over together: far more than any command line holds.
constexpr qint64 HANDOVER_MAX_BYTES = 64 * 1024 * 1024;

QString LockPathFor(const QString& serverName) {
  if (QFileInfo(serverName).isAbsolute()) return serverName + QStringLiteral(".lock");
  return QDir(QDir::tempPath()).filePath(serverName + QStringLiteral(".lock"));
}

}  // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName)) {}

SingleInstance::~SingleInstance() { StopListening(); }

void SingleInstance::StopListening() {
  if (server_) server_->close();
}

QString SingleInstance::DefaultServerName() {
  // The display names the desktop; ":0" and ":0.0" are the same one.
  QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
  if (display.isEmpty()) {
    display = qEnvironmentVariable("DISPLAY");
    display.remove(QRegularExpression(QStringLiteral("\\.[0-9]+$")));
  }
  QString key = QGuiApplication::platformName() + QLatin1Char('-') + display;
  key.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
  // The runtime folder belongs to the user alone (Qt makes one with mode
  // 0700 when the session has none), so no other user can take the name.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return QDir(folder).filePath(QStringLiteral("tagwise-") + key + QStringLiteral(".socket"));
}

InstanceRole SingleInstance::Start(const QStringList& files) {
  if (HandOver(files)) return INSTANCE_HANDED_OVER;
  // Connecting and listening happen under one lock, so that of two launches
  // at the same moment one listens and the other hands over to it.
  QLockFile lock(LockPathFor(serverName_));
  if (!lock.tryLock(LOCK_TIMEOUT_MS)) return INSTANCE_ALONE;
  if (HandOver(files)) return INSTANCE_HANDED_OVER;
  // Nobody answers: a socket still there was left by a window that is gone.
  QLocalServer::removeServer(serverName_);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(serverName_)) {
    delete server_;
    server_ = nullptr;
    return INSTANCE_ALONE;
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Receive(socket); });
      Receive(socket);
    }
  });
  return INSTANCE_FIRST;
}

bool SingleInstance::HandOver(const QStringList& files) {
  QLocalSocket socket;
  socket.connectToServer(serverName_);
  if (!socket.waitForConnected(CONNECT_TIMEOUT_MS)) return false;
  QByteArray message;
  QDataStream out(&message, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_6_0);
  // The paths travel as a list, so names with line breaks arrive whole.
  out << HANDOVER_MAGIC << files;
  socket.write(message);
  if (!socket.waitForBytesWritten(ACK_TIMEOUT_MS)) return false;
  while (socket.bytesAvailable() == 0) {
    if (!socket.waitForReadyRead(ACK_TIMEOUT_MS)) return false;
  }
  char ack = 0;
  return socket.getChar(&ack) && ack == HANDOVER_ACK;
}

void SingleInstance::Receive(QLocalSocket* socket) {
  if (socket->bytesAvailable() > HANDOVER_MAX_BYTES) {
    socket->abort();
    return;
  }
  QDataStream in(socket);
  in.setVersion(QDataStream::Qt_6_0);
  in.startTransaction();
  quint32 magic = 0;
  QStringList files;
  in >> magic >> files;
  // Not all there yet: the rest comes with a later readyRead.
  if (!in.commitTransaction()) {
    if (in.status() == QDataStream::ReadPastEnd) return;
    socket->abort();
    return;
  }
  if (magic != HANDOVER_MAGIC) {
    socket->abort();
    return;
  }
  socket->putChar(HANDOVER_ACK);
  socket->flush();
  socket->disconnectFromServer();
  emit FilesReceived(files);
}

}  // namespace tagwise
