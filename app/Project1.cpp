// The workbench window program.
//
// Besides the window's own use it takes two options for scripts and checks:
//   --autorun-seed N   types N into the seed field and starts "START GENALG" at once
//   --screenshot FILE  when the run has ended (or at once without --autorun-seed), saves the
//                      window as a PNG to FILE and quits
//   --show-test-commands  opens with the test commands shown
//   --select N         after the run, selects individual N of the final population, so the
//                      picture shows its network and reliability curve
//   --trees FILE       with --select: also saves the representation window to FILE
//   --load FILE        reads the network in FILE as "Load" does; with --screenshot the
//                      picture waits for its reliability curve
#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "app/NetworkView.h"
#include "app/StringGrid.h"
#include "app/Unit1.h"
#include "app/Unit2.h"

namespace {

bool Save(QWidget& window, const QString& file) {
  const bool saved = window.grab().save(file, "PNG");
  if (!saved) std::fprintf(stderr, "netrel-workbench: cannot write %s\n", qPrintable(file));
  return saved;
}

void SaveAndQuit(TForm1& window, const QString& file) {
  QCoreApplication::exit(Save(window, file) ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("netrel workbench"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Reliable network design workbench"));
  parser.addHelpOption();
  const QCommandLineOption autorun(QStringLiteral("autorun-seed"),
                                   QStringLiteral("Start a run with this seed at once."),
                                   QStringLiteral("seed"));
  const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                      QStringLiteral("Save the window to a PNG file and quit."),
                                      QStringLiteral("file"));
  const QCommandLineOption testCommands(QStringLiteral("show-test-commands"),
                                        QStringLiteral("Open with the test commands shown."));
  const QCommandLineOption select(
      QStringLiteral("select"),
      QStringLiteral("After the run, select this individual of the final population."),
      QStringLiteral("individual"));
  const QCommandLineOption trees(QStringLiteral("trees"),
                                 QStringLiteral("With --select, also save the Trees window."),
                                 QStringLiteral("file"));
  const QCommandLineOption load(QStringLiteral("load"),
                                QStringLiteral("Read a network file as Load does."),
                                QStringLiteral("file"));
  parser.addOptions({autorun, screenshot, testCommands, select, trees, load});
  parser.process(app);

  TForm1 form1;
  TForm2 form2;
  form1.SetForm2(&form2);
  if (parser.isSet(testCommands)) form1.ShowTestCommands(true);
  form1.show();

  if (parser.isSet(load)) {
    const QString file = parser.value(screenshot);
    if (parser.isSet(screenshot)) {
      QObject::connect(&form1, &TForm1::CurveFinished, &form1,
                       [&form1, file] { SaveAndQuit(form1, file); });
    }
    const QString network = parser.value(load);
    QTimer::singleShot(0, &form1, [&form1, network] { form1.LoadFile(network); });
  } else if (parser.isSet(screenshot) && parser.isSet(select)) {
    // The picture waits for the curve of the selected individual.
    const QString file = parser.value(screenshot);
    const QString treesFile = parser.value(trees);
    QObject::connect(&form1, &TForm1::CurveFinished, &form1, [&form1, &form2, file, treesFile] {
      if (!treesFile.isEmpty() && !Save(form2, treesFile)) QCoreApplication::exit(1);
      SaveAndQuit(form1, file);
    });
    const int column = parser.value(select).toInt() - 1;
    QObject::connect(&form1, &TForm1::CommandFinished, &form1, [&form1, column, treesFile] {
      if (!treesFile.isEmpty()) form1.rees1Click();
      form1.findChild<StringGrid*>(QStringLiteral("SG2"))->setCurrentCell(2, column);
      if (form1.findChild<NetworkView*>(QStringLiteral("NetworkView"))->Empty()) {
        std::fprintf(stderr, "netrel-workbench: the final population has no individual %d\n",
                     column + 1);
        QCoreApplication::exit(1);
      }
    });
  } else if (parser.isSet(screenshot)) {
    const QString file = parser.value(screenshot);
    QObject::connect(&form1, &TForm1::CommandFinished, &form1,
                     [&form1, file] { SaveAndQuit(form1, file); });
    if (!parser.isSet(autorun))
      QTimer::singleShot(0, &form1, [&form1, file] { SaveAndQuit(form1, file); });
  }
  if (parser.isSet(autorun)) {
    form1.findChild<QLineEdit*>(QStringLiteral("SeedEdit"))->setText(parser.value(autorun));
    QTimer::singleShot(
        0, &form1, [&form1] { form1.findChild<QPushButton*>(QStringLiteral("Button6"))->click(); });
  }
  return app.exec();
}
