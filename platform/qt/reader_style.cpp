/*
 * Puts a proxy over one of Qt's built-in styles and delays the making of a single standard icon.
 * ReaderStyle answers that request with an icon whose engine remembers only what to ask for. The
 * engine's drawing and size queries go through Icon(), which asks the base style once and keeps
 * the answer.
 */
#include "platform/qt/reader_style.h"

#include <QIconEngine>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>

namespace qm::qt {

namespace {

constexpr const char* kBaseStyle = "Windows";

// A style's standard icon, asked of the style the first time the icon is drawn or measured.
class DeferredStandardIcon final : public QIconEngine {
 public:
  DeferredStandardIcon(QStyle* style, QStyle::StandardPixmap pixmap, const QWidget* widget)
      : style_(style), widget_(widget), pixmap_(pixmap) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    return Icon().pixmap(size, scale, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }
  QString iconName() override { return Icon().name(); }
  // Even this test makes the icon, so a null check ends the delay.
  bool isNull() override { return Icon().isNull(); }
  QIconEngine* clone() const override { return new DeferredStandardIcon(*this); }

 private:
  // made_ is set even if the style is already gone; the icon then stays empty.
  const QIcon& Icon() {
    if (!made_ && style_) icon_ = style_->standardIcon(pixmap_, nullptr, widget_);
    made_ = true;
    return icon_;
  }

  // Guarded pointers, since an icon may outlive the style and the widget.
  QPointer<QStyle> style_;
  QPointer<const QWidget> widget_;
  QStyle::StandardPixmap pixmap_;
  QIcon icon_;
  bool made_ = false;
};

class ReaderStyle final : public QProxyStyle {
 public:
  ReaderStyle() : QProxyStyle(QStyleFactory::create(QString::fromLatin1(kBaseStyle))) {}

  QIcon standardIcon(StandardPixmap pixmap, const QStyleOption* option,
                     const QWidget* widget) const override {
    // A request with an option is answered at once: the engine doesn't keep the option.
    if (pixmap == SP_ToolBarHorizontalExtensionButton && !option) {
      // Asking this style instead would return another deferred icon, without end.
      return QIcon(new DeferredStandardIcon(baseStyle(), pixmap, widget));
    }
    return QProxyStyle::standardIcon(pixmap, option, widget);
  }
};

}  // namespace

QStyle* CreateReaderStyle() { return new ReaderStyle; }

}  // namespace qm::qt
