#include "platform/qt/cogs_window.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QVBoxLayout>

#include "platform/qt/eight_bit_text.h"

namespace virk::qt {

QtCogsView::~QtCogsView() {
  delete window_.data();
  for (auto& viewer : ramViewers_) delete viewer.data();
}

void QtCogsView::Open() {
  if (!window_) {
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("cogsWindow"));
    window->setWindowTitle(QStringLiteral("Cogs"));
    auto* layout = new QVBoxLayout(window);
    auto* table = new QTableWidget(0, 4, window);
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Cog"), QStringLiteral("Mode"), QStringLiteral("PC"), QStringLiteral("State")});
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QObject::connect(table, &QTableWidget::cellDoubleClicked, table, [this](int row, int) {
      if (row < 0 || row >= static_cast<int>(rows_.size())) return;
      const CogsViewRow& r = rows_[static_cast<std::size_t>(row)];
      if (r.opensCogRam && openCogRam_) openCogRam_(r.cog);
    });
    auto* message = new QLabel(window);
    message->hide();
    layout->addWidget(table);
    layout->addWidget(message);
    window->resize(460, 300);
    window_ = window;
    table_ = table;
    message_ = message;
  }
  window_->show();
  window_->raise();
}

void QtCogsView::ShowCogs(const std::vector<CogsViewRow>& rows, const std::string& message) {
  rows_ = rows;
  if (!table_) return;
  table_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const CogsViewRow& row = rows[static_cast<std::size_t>(r)];
    for (int c = 0; c < 4; ++c) {
      auto* item = new QTableWidgetItem(FromEightBit(row.cells[static_cast<std::size_t>(c)]));
      if (row.opensCogRam) item->setToolTip(QStringLiteral("Double-click: this cog's RAM"));
      table_->setItem(r, c, item);
    }
  }
  table_->resizeColumnsToContents();
  message_->setText(FromEightBit(message));
  message_->setVisible(!message.empty());
}

void QtCogsView::ShowCogRam(int cog, const std::string& title, const std::vector<std::string>& lines) {
  QPointer<QPlainTextEdit>& viewer = ramViewers_[static_cast<std::size_t>(cog & 7)];
  if (!viewer) {
    viewer = new QPlainTextEdit();
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setReadOnly(true);
    viewer->setLineWrapMode(QPlainTextEdit::NoWrap);
    viewer->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    viewer->setObjectName(QStringLiteral("cogRam%1").arg(cog));
    viewer->resize(420, 480);
  }
  viewer->setWindowTitle(FromEightBit(title));
  QString text;
  for (const std::string& line : lines) {
    text += FromEightBit(line);
    text += QLatin1Char('\n');
  }
  viewer->setPlainText(text);
  viewer->show();
  viewer->raise();
}

}  // namespace virk::qt
