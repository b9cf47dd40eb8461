// The dialogs on their own: what they change on OK, what Cancel leaves,
// and how the result dialog refuses to close.
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include "engine/convert_task.h"
#include "engine/task_setup.h"
#include "modal_answerer.h"
#include "url_catcher.h"
#include "shell/about_dialog.h"
#include "shell/clear_outfile_dialog.h"
#include "shell/result_dialog.h"
#include "shell/type_dialog.h"
#include "shell/version_dialog.h"

namespace tagwise {

class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void typeBox_data() {
    QTest::addColumn<int>("autoDetect");
    QTest::addColumn<int>("defFilter");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("autoDetectAfter");
    QTest::addColumn<int>("defFilterAfter");
    // Choosing a source while auto-detect is on switches to manual choice.
    QTest::newRow("choose, OK") << 1 << 0 << "1" << 0 << int(SRC_PUBMED);
    QTest::newRow("choose, Cancel") << 1 << 0 << "2" << 1 << 0;
    // A source typed into the settings out of range selects nothing.
    QTest::newRow("out of range, Cancel") << 0 << 9 << "2" << 0 << 9;
  }
  void typeBox() {
    QFETCH(int, autoDetect);
    QFETCH(int, defFilter);
    QFETCH(QString, button);
    QFETCH(int, autoDetectAfter);
    QFETCH(int, defFilterAfter);
    Settings settings;
    settings.AutoDetect = autoDetect;
    settings.DefFilter = defFilter;
    TypeDialog dialog(nullptr, settings);
    auto* automatic = dialog.findChild<QRadioButton*>("1000");
    auto* manual = dialog.findChild<QRadioButton*>("1001");
    auto* sources = dialog.findChild<QComboBox*>("1003");
    QVERIFY(automatic && manual && sources);
    QCOMPARE(automatic->isChecked(), autoDetect != 0);
    QCOMPARE(sources->currentIndex(), defFilter >= 0 && defFilter <= 6 ? defFilter : -1);
    QCOMPARE(sources->itemText(SRC_HEALTHGATE), QStringLiteral("HealthGate"));
    QCOMPARE(sources->itemText(SRC_MEDLINE), QStringLiteral("MEDLINE (PubMed today)"));
    QCOMPARE(sources->count(), 7);

    ModalAnswerer answers;
    answers.Then([&](QWidget* modal) {
      if (defFilter <= 5) {
        sources->setFocus();
        QTest::keyClick(sources, Qt::Key_End);  // the user picks "PubMed", last but one
        QTest::keyClick(sources, Qt::Key_Up);
        QVERIFY(manual->isChecked());
      }
      ModalAnswerer::Click(modal, button);
    });
    dialog.exec();
    QCOMPARE(settings.AutoDetect, autoDetectAfter);
    QCOMPARE(settings.DefFilter, defFilterAfter);
  }

  void versionBox_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("selectedAtOpening");
    QTest::addColumn<QString>("choose");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("headerDigit");
    QTest::newRow("8 to 7") << 2 << "1013" << "1014" << "1" << 1 << "7";
    QTest::newRow("6 to 8") << 0 << "1012" << "1013" << "1" << 2 << "8";
    QTest::newRow("cancel") << 1 << "1014" << "1012" << "2" << 1 << "7";
    // A value typed into the settings selects none; OK then stores 8.
    QTest::newRow("none selected") << 5 << "" << "" << "1" << 2 << "8";
  }
  void versionBox() {
    QFETCH(int, stored);
    QFETCH(QString, selectedAtOpening);
    QFETCH(QString, choose);
    QFETCH(QString, button);
    QFETCH(int, after);
    QFETCH(QString, headerDigit);
    Settings settings;
    settings.RMVersion = stored;
    VersionDialog dialog(nullptr, settings);
    for (const char* id : {"1012", "1014", "1013"}) {
      QCOMPARE(dialog.findChild<QRadioButton*>(id)->isChecked(), selectedAtOpening == id);
    }
    ModalAnswerer answers;
    answers.Then([&](QWidget* modal) {
      if (!choose.isEmpty()) modal->findChild<QRadioButton*>(choose)->click();
      ModalAnswerer::Click(modal, button);
    });
    dialog.exec();
    QCOMPARE(settings.RMVersion, after);
    // The next task's log header shows the version kept.
    QVERIFY(LogHeader(settings.RMVersion).find("/RefMan" + headerDigit.toStdString() + ") log") !=
            std::string::npos);
  }

  void resultBoxClosesOnlyByClose() {
    ConversionStats stats;
    stats.FilesProcessed = 3;
    stats.ReferencesDetected = 40000;  // beyond a 16-bit count
    stats.Errors = 2;
    ResultDialog dialog(nullptr, stats, "rm000.LOG");
    QCOMPARE(dialog.findChild<QLabel*>("1009")->text(), QStringLiteral("3"));
    QCOMPARE(dialog.findChild<QLabel*>("1008")->text(), QStringLiteral("40000"));
    QCOMPARE(dialog.findChild<QLabel*>("1007")->text(), QStringLiteral("2"));

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    bool openAfterEscape = false;
    bool openAfterClose = false;
    bool openAfterViewLog = false;
    ModalAnswerer answers;
    answers.Then([&](QWidget* modal) {
      QTest::keyClick(modal, Qt::Key_Escape);
      openAfterEscape = modal->isVisible();
      modal->close();
      openAfterClose = modal->isVisible();
      ModalAnswerer::Click(modal, "1004");
      openAfterViewLog = modal->isVisible();
      QTest::keyClick(modal, Qt::Key_Return);
    });
    dialog.exec();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY(openAfterEscape);
    QVERIFY(openAfterClose);
    QVERIFY(openAfterViewLog);
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(QDir::current().absoluteFilePath("rm000.LOG"))});
    QVERIFY(!dialog.isVisible());
  }

  void clearOutfileBoxAnswers_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("choice");
    QTest::newRow("Overwrite") << 0 << "1" << int(OUTPUT_OVERWRITE);
    QTest::newRow("Append") << 0 << "1010" << int(OUTPUT_APPEND);
    QTest::newRow("Cancel") << 0 << "2" << int(OUTPUT_CANCEL);
    QTest::newRow("Enter") << int(Qt::Key_Return) << "" << int(OUTPUT_OVERWRITE);
    QTest::newRow("Escape") << int(Qt::Key_Escape) << "" << int(OUTPUT_CANCEL);
  }
  void clearOutfileBoxAnswers() {
    QFETCH(int, key);
    QFETCH(QString, button);
    QFETCH(int, choice);
    ClearOutfileDialog dialog(nullptr);
    ModalAnswerer answers;
    answers.Then([&](QWidget* modal) {
      if (key != 0) {
        QTest::keyClick(modal, Qt::Key(key));
      } else {
        ModalAnswerer::Click(modal, button);
      }
    });
    QCOMPARE(int(dialog.Ask()), choice);
  }

  void aboutBox() {
    AboutDialog dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("About Tagwise"));
    QStringList texts;
    for (auto* label : dialog.findChildren<QLabel*>()) texts.append(label->text());
    QVERIFY(texts.contains("Drag medline files on Tagwise and"));
    QVERIFY(texts.contains("drop them to convert to RIS format"));
    ModalAnswerer answers;
    answers.Then([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    dialog.exec();
    QVERIFY(!dialog.isVisible());
  }
};

}  // namespace tagwise

QTEST_MAIN(tagwise::DialogsTest)
#include "dialogs_test.moc"
