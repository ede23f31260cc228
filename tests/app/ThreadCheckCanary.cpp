// A race the thread checker must report under the suppressions the tests run with: a plain
// thread writes a number that a timer's slot on the event loop reads, with nothing between
// them. The slot runs below Qt's frames; only a race whose top frame is Qt's own may be
// suppressed, so this one is reported and the program ends with the checker's status.
#include <QCoreApplication>
#include <QTimer>
#include <thread>

namespace {

int shared = 0;

void __attribute__((noinline)) WriteFromThread() { shared = 1; }

int __attribute__((noinline)) ReadInSlot() { return shared; }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::thread writer(WriteFromThread);
  int seen = 0;
  QTimer::singleShot(50, &app, [&] {
    seen = ReadInSlot();
    app.quit();
  });
  app.exec();
  writer.join();
  return seen == 1 ? 0 : 1;
}
