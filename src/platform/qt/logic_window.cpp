/*
 * Draws a LogicModel's pins as waveforms and turns clicks, the wheel, buttons, keys and typed pin
 * numbers into changes of that model. Refresh fetches a record from the session and hands it to
 * the model, and painting only reads the model. Code that changes the model ends in ShowInfo,
 * which rewrites the text line and schedules the repaint, so a new input path must call it too.
 * QtLogicView keeps one window and reads the record again when it is reopened.
 */
#include "platform/qt/logic_window.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <vector>

#include "session/session.h"
#include "session/viewers/logic.h"

namespace virk::qt {

namespace {
constexpr int NameWidth = 130;  // the pins' labels, left of the waves
constexpr int RowHeight = 26;
constexpr int WaveHeight = 16;
}  // namespace

// The waves themselves: one row a pin, the cursor and the marks over them.
class LogicWindow::WaveView final : public QWidget {
 public:
  WaveView(LogicWindow& window) : QWidget(&window), window_(window) {
    // Room for at least 200 pixels of wave beside the labels and for two rows.
    setMinimumSize(NameWidth + 200, RowHeight * 2);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
  }
  // Never below 1, even when the widget is no wider than its labels, so the model is not asked to
  // spread clocks over zero or negative columns.
  int WaveWidth() const { return std::max(1, width() - NameWidth); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(16, 16, 16));
    const LogicModel& model = window_.model_;
    const int width = WaveWidth();
    int top = 4;
    for (const int pin : model.Pins()) {
      painter.setPen(QColor(200, 200, 200));
      painter.drawText(QRect(4, top, NameWidth - 8, RowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                       QString::fromStdString(model.Label(pin)));
      // The wave is centred in its row: (26 - 16) / 2 leaves 5 pixels above and below, so the
      // first row, at top 4, has its high level at 9 and its low level at 25.
      const int high = top + (RowHeight - WaveHeight) / 2;
      const int low = high + WaveHeight;
      painter.setPen(QColor(80, 220, 80));
      const auto steps = model.Wave(pin, width);
      for (std::size_t i = 0; i < steps.size(); ++i) {
        const int x = NameWidth + steps[i].x;
        // A step lasts until the next one begins, and the last runs to the right edge. With steps
        // at 0 and 50 and a width of 200, the lines go from 130 to 180 and from 180 to 330.
        const int end = NameWidth + (i + 1 < steps.size() ? steps[i + 1].x : width);
        const int y = steps[i].high ? high : low;
        // The upright stroke is drawn only where the level differs from the step before; the first
        // step has none to compare with.
        if (i > 0 && steps[i - 1].high != steps[i].high) painter.drawLine(x, high, x, low);
        if (steps[i].dense) painter.fillRect(QRect(x, high, 1, WaveHeight), QColor(80, 220, 80));
        painter.drawLine(x, y, end, y);
      }
      top += RowHeight;
    }
    // An unset clock, or one outside the visible range, draws nothing. The lines come after the
    // rows so that they lie over the waves, and the cursor comes last so that it covers a mark in
    // the same column.
    const auto line = [&](std::optional<std::uint64_t> clock, const QColor& colour) {
      if (!clock || *clock < model.From() || *clock > model.To()) return;
      painter.setPen(colour);
      const int x = NameWidth + model.XOf(*clock, width);
      painter.drawLine(x, 0, x, height());
    };
    line(model.Mark(0), QColor(80, 160, 255));
    line(model.Mark(1), QColor(255, 120, 80));
    line(model.Cursor(), QColor(255, 255, 255));
  }

  // Presses on the labels are ignored. Otherwise the widget's x becomes a wave column, then a
  // clock, then an edge if one is near: x 330 is column 200.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->position().x() < NameWidth) return;
    const int x = static_cast<int>(event->position().x()) - NameWidth;
    const LogicModel& model = window_.model_;
    window_.model_.SetCursor(model.NearestEdge(model.ClockAt(x, WaveWidth()), WaveWidth(), 4));
    window_.ShowInfo();
  }

  // Over the labels the column is held at 0, so the zoom is then centred on the clock at the left
  // edge of the waves.
  void wheelEvent(QWheelEvent* event) override {
    const int x = std::max(0, static_cast<int>(event->position().x()) - NameWidth);
    const std::uint64_t around = window_.model_.ClockAt(x, WaveWidth());
    window_.model_.Zoom(event->angleDelta().y() > 0 ? 0.5 : 2.0, around);
    window_.ShowInfo();
  }

 private:
  LogicWindow& window_;
};

LogicWindow::LogicWindow(Session& s, QWidget* parent) : QWidget(parent, Qt::Window), s_(s) {
  setWindowTitle(QStringLiteral("Logic"));
  setObjectName(QStringLiteral("logicWindow"));
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("Pins:"), this));
  pins_ = new QLineEdit(this);
  pins_->setToolTip(QStringLiteral("the pins to show, by number: 16 17 30 31"));
  bar->addWidget(pins_, 1);
  // The caption doubles as the object name by which a button can be found.
  const auto button = [&](const QString& text, auto action) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(text);
    connect(b, &QPushButton::clicked, this, action);
    bar->addWidget(b);
  };
  // Captured by value below, because this local is gone by the time a button is clicked; it holds
  // only the window's pointer and reads the range afresh.
  const auto middle = [this] { return (model_.From() + model_.To()) / 2; };
  button(QStringLiteral("Zoom In"), [this, middle] {
    model_.Zoom(0.5, model_.Cursor().value_or(middle()));
    ShowInfo();
  });
  button(QStringLiteral("Zoom Out"), [this, middle] {
    model_.Zoom(2.0, model_.Cursor().value_or(middle()));
    ShowInfo();
  });
  button(QStringLiteral("All"), [this] {
    model_.ShowAll();
    ShowInfo();
  });
  button(QStringLiteral("Refresh"), [this] { Refresh(); });
  layout->addLayout(bar);
  waves_ = new WaveView(*this);
  layout->addWidget(waves_, 1);
  info_ = new QLabel(this);
  info_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(info_);
  // Sent on Enter or when the field loses focus, so half-typed numbers do not change the waves.
  connect(pins_, &QLineEdit::editingFinished, this, [this] { TakePins(); });
  resize(760, 320);
  // Must come last: it fills the pins field and the text line and repaints the waves, so all three
  // have to exist.
  Refresh();
}

// On failure the model is left alone: the earlier waves stay on show and the reason is put above
// their details.
void LogicWindow::Refresh() {
  auto record = FetchPinRecord(s_);
  if (!record) {
    failure_ = QString::fromStdString(record.error());
    ShowInfo();
    return;
  }
  failure_.clear();
  // Read before the pins are set below. Active pins are filled in only while the model has none,
  // so a later refresh keeps the user's choice.
  const bool first = model_.Pins().empty();
  model_.SetNames(SourcePinNames(s_));
  model_.SetRecord(std::move(*record));
  if (first) {
    model_.SetPins(model_.ActivePins());
    QStringList numbers;
    for (const int pin : model_.Pins()) numbers << QString::number(pin);
    pins_->setText(numbers.join(QLatin1Char(' ')));
  }
  ShowInfo();
}

// Splits at spaces and commas and drops words that are not whole numbers: "16, 17 x 30" gives 16,
// 17 and 30, in the order typed.
void LogicWindow::TakePins() {
  std::vector<int> pins;
  for (const QString& word :
       pins_->text().split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts)) {
    bool ok = false;
    const int pin = word.toInt(&ok);
    if (ok) pins.push_back(pin);
  }
  model_.SetPins(pins);
  // One row more than the pins: three pins ask for 26 * 4 = 104 pixels.
  waves_->setMinimumHeight(RowHeight * static_cast<int>(pins.size() + 1));
  ShowInfo();
}

QWidget* LogicWindow::Waves() const { return waves_; }

// Uses the same label offset and wave width as the painting, so the result matches the column
// where the clock is drawn.
int LogicWindow::XOfClock(std::uint64_t clock) const {
  return NameWidth + model_.XOf(clock, waves_->WaveWidth());
}

// Keys pressed in the wave view arrive here because it does not handle them and Qt passes them to
// the parent. Digits typed in the pins field stay there.
void LogicWindow::keyPressEvent(QKeyEvent* event) {
  // Capped at 2^30 so that the range fits an int and can be negated for scrolling left. The arrows
  // move a quarter of it: 1000 clocks when 4000 are visible.
  const int span = static_cast<int>(std::min<std::uint64_t>(model_.To() - model_.From(), 1u << 30));
  switch (event->key()) {
    case Qt::Key_1:
    case Qt::Key_2:
      model_.SetMark(event->key() == Qt::Key_1 ? 0 : 1, model_.Cursor());
      break;
    case Qt::Key_Plus:
      model_.Zoom(0.5, model_.Cursor().value_or((model_.From() + model_.To()) / 2));
      break;
    case Qt::Key_Minus:
      model_.Zoom(2.0, model_.Cursor().value_or((model_.From() + model_.To()) / 2));
      break;
    case Qt::Key_Left:
      model_.Scroll(-span / 4);
      break;
    case Qt::Key_Right:
      model_.Scroll(span / 4);
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  ShowInfo();
}

void LogicWindow::ShowInfo() {
  QStringList parts;
  if (!failure_.isEmpty()) parts << failure_;
  const PinRecord& record = model_.Record();
  if (record.frequency != 0) {
    parts << QStringLiteral("clocks %1 to %2 of %3 to %4")
                 .arg(model_.From())
                 .arg(model_.To())
                 .arg(record.start)
                 .arg(record.end);
  }
  if (record.dropped != 0) parts << QStringLiteral("%1 older changes dropped").arg(record.dropped);
  if (const std::string between = model_.BetweenText(); !between.empty())
    parts << QStringLiteral("marks: ") + QString::fromStdString(between);
  if (const std::string cursor = model_.CursorText(); !cursor.empty())
    parts << QString::fromStdString(cursor);
  info_->setText(parts.join(QStringLiteral("\n")));
  waves_->update();
}

QtLogicView::~QtLogicView() { delete window_; }

void QtLogicView::Open() {
  // The pointer becomes null by itself if the window is destroyed. Closing only hides the window,
  // so its pins and marks are still there next time; a new window needs no Refresh here because
  // its constructor does one.
  if (window_) {
    window_->Refresh();
  } else {
    window_ = new LogicWindow(s_, nullptr);
  }
  window_->show();
  window_->raise();
}

}  // namespace virk::qt
