// The status bar's three indicator states, read from its pixels, and the
// host's repaints that always end in the last state.
#include <QImage>
#include <QTest>

#include "shell/gui_host.h"
#include "shell/status_bar.h"

namespace tagwise {

class StatusBarTest : public QObject {
  Q_OBJECT

 private slots:
  void indicatorStates_data() {
    QTest::addColumn<bool>("halted");
    QTest::addColumn<bool>("inputIdle");
    QTest::addColumn<QColor>("centre");
    QTest::addColumn<QColor>("leftBar");
    const QColor green(0, 255, 0), red(255, 0, 0);
    QTest::newRow("idle: green lamp") << false << true << green << green;
    QTest::newRow("reading: red lamp") << false << false << red << red;
    QTest::newRow("halted: pause sign") << true << true << QColor() << red;
    QTest::newRow("halted while reading") << true << false << QColor() << red;
  }
  void indicatorStates() {
    QFETCH(bool, halted);
    QFETCH(bool, inputIdle);
    QFETCH(QColor, centre);
    QFETCH(QColor, leftBar);
    StatusBar bar;
    bar.resize(300, 20);
    bar.SetStatus(QStringLiteral(" Bytes: 50% - Refs: 3 - Suspect: 0"), inputIdle);
    bar.SetHalted(halted);
    const QImage image = bar.grab().toImage();
    const QRect square = bar.IndicatorRect();
    QCOMPARE(square, QRect(280, 0, 20, 20));
    const QColor face = bar.palette().color(QPalette::Button);
    // Between the bars of the pause sign the face shows; inside the lamp its colour.
    QCOMPARE(image.pixelColor(square.center()), halted ? face : centre);
    // Where the left bar stands the lamp's disc covers too (its row is
    // the centre row, a few pixels in).
    QCOMPARE(image.pixelColor(square.left() + 4, square.center().y()), leftBar);
    // The frame is black and the text stands at the left.
    QCOMPARE(image.pixelColor(0, 10), QColor(Qt::black));
    bool textShown = false;
    for (int x = 2; x < 100 && !textShown; ++x) {
      for (int y = 2; y < 18 && !textShown; ++y) textShown = image.pixelColor(x, y) != face;
    }
    QVERIFY(textShown);
  }

  void hostPaintsTheLastState() {
    StatusBar bar;
    bar.resize(300, 20);
    bar.show();
    GuiHost host(&bar, &bar, 20, 1000);  // paints at once at most once a second
    StatusDisplay status;
    status.taskRunning = true;
    status.task = {10, 1, 0};
    host.RepaintStatus(status);
    status.inputIdle = false;
    host.RepaintIndicator(status);
    status.taskRunning = false;
    status.inputIdle = true;
    host.RepaintIndicator(status);
    host.RepaintStatus(status);
    QTest::qWait(20);
    QCOMPARE(bar.Text(), QString());
    const QImage image = bar.grab().toImage();
    QCOMPARE(image.pixelColor(bar.IndicatorRect().center()), QColor(0, 255, 0));
  }
};

}  // namespace tagwise

QTEST_MAIN(tagwise::StatusBarTest)
#include "status_bar_test.moc"
