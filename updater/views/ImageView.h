#pragma once

#include <QString>
#include <QWidget>

namespace orv {

// Shows one bundled image by name, centred, scaled down proportionally when larger than the
// frame. The high-density variant is chosen at paint time.
class ImageView : public QWidget {
    Q_OBJECT

  public:
    explicit ImageView(QWidget* parent = nullptr);

    void setImageName(const QString& name);
    const QString& imageName() const { return imageName_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString imageName_;
};

}  // namespace orv
