#include "app/Unit2.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

TForm2::TForm2(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Form2"));
  resize(635, 300);
  // Closing the main window ends the program even while this one is open.
  setAttribute(Qt::WA_QuitOnClose, false);

  auto* group = new QGroupBox(QStringLiteral("Представление"), this);
  group->setObjectName(QStringLiteral("Представление"));
  group->setGeometry(16, 16, 220, 110);
  auto* column = new QVBoxLayout(group);
  for (const QString& caption :
       {QStringLiteral("Матрица смежности"), QStringLiteral("Список ребер"),
        QStringLiteral("Скобочное представление")}) {
    auto* item = new QRadioButton(caption, group);
    column->addWidget(item);
  }
  group->findChildren<QRadioButton*>().first()->setChecked(true);
}
