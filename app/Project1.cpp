// The workbench window program.
//
// Besides the window's own use it takes two options for scripts and checks:
//   --autorun-seed N   types N into the seed field and starts "START GENALG" at once
//   --screenshot FILE  when the run has ended (or at once without --autorun-seed), saves the
//                      window as a PNG to FILE and quits
//   --show-test-commands  opens with the test commands shown
#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "app/Unit1.h"
#include "app/Unit2.h"

namespace {

void SaveAndQuit(TForm1& window, const QString& file) {
  const bool saved = window.grab().save(file, "PNG");
  if (!saved) std::fprintf(stderr, "netrel-workbench: cannot write %s\n", qPrintable(file));
  QCoreApplication::exit(saved ? 0 : 1);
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
  parser.addOptions({autorun, screenshot, testCommands});
  parser.process(app);

  TForm1 form1;
  TForm2 form2;
  form1.SetForm2(&form2);
  if (parser.isSet(testCommands)) form1.ShowTestCommands(true);
  form1.show();

  if (parser.isSet(screenshot)) {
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
