#pragma once

#include <QImage>
#include <QObject>

#include "viewers/viewer_state.h"

class QLabel;
class QWidget;

namespace virk {
struct Session;
}

namespace virk::qt {

// The picture's drawing steps painted on a new black image of its size.
QImage PaintPinPicture(const PinPicture& picture);

// Window 3's image control (also under the About screen). It shows no picture
// until one is drawn after it was made.
class PinViewerWindow final : public QObject, private PinViewerModel::Observer {
  Q_OBJECT

 public:
  PinViewerWindow(Session& s, QWidget* frame);
  ~PinViewerWindow() override;

  Session& Owner() const { return s_; }
  QLabel* Image() const { return image_; }

 private:
  void PictureChanged() override;

  Session& s_;
  QLabel* image_ = nullptr;
};

}  // namespace virk::qt
