/*
 * Paints an SVG logo chosen by the widget's width and the current theme. Resizing and theme
 * changes both end in refresh(), which loads another resource only when the path differs, and
 * painting uses whatever was loaded last.
 */
#include "ui/controls/app_logo.h"

#include <QPainter>
#include <QSvgRenderer>

#include "services/frame/theme_notifier.h"

namespace tagbench::ui {

namespace {

constexpr int kHeight = 48;
constexpr int kPreferredWidth = 220;

}  // namespace

AppLogo::AppLogo(services::ThemeNotifier& theme, QWidget* parent)
    : QWidget(parent), m_theme(&theme), m_renderer(new QSvgRenderer(this)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&theme, &services::ThemeNotifier::changed, this, &AppLogo::refresh);
    refresh();
}

AppLogo::~AppLogo() = default;

QString AppLogo::imagePath() const {
    // A theme object that has already been destroyed reads as null here and gives the light
    // variant.
    const bool dark = m_theme && m_theme->isDark();
    const QString name =
        showsFullLogo()
            ? (dark ? QStringLiteral("logo_dark.svg") : QStringLiteral("logo_light.svg"))
            : (dark ? QStringLiteral("rings_dark_m.svg") : QStringLiteral("rings_light_m.svg"));
    return QStringLiteral(":/assets/images/logo/") + name;
}

QSize AppLogo::sizeHint() const {
    return {kPreferredWidth, kHeight};
}

// The smallest size is a 48 pixel square, narrow enough for the compact mark, while the preferred
// width of 220 has room for the full logo.
QSize AppLogo::minimumSizeHint() const {
    return {kHeight, kHeight};
}

void AppLogo::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}

void AppLogo::refresh() {
    const QString path = imagePath();
    setAccessibleName(showsFullLogo() ? QStringLiteral("Orvanto Logo")
                                      : QStringLiteral("Orvanto Rings"));
    // Growing from 200 to 300 pixels keeps the same path, so the file is not parsed again.
    if (path == m_loaded) {
        return;
    }
    m_loaded = path;
    m_renderer->load(path);
    update();
}

void AppLogo::paintEvent(QPaintEvent*) {
    if (!m_renderer->isValid()) {
        return;
    }
    QPainter painter(this);
    QSizeF size = m_renderer->defaultSize();
    // Fits the image inside the widget without distortion: a 100 x 50 image in 220 x 48 becomes 96
    // x 48 and starts at x = 124.
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    // Right-aligned: the logo sits at the end of the top row.
    const QRectF target(width() - size.width(), (height() - size.height()) / 2, size.width(),
                        size.height());
    m_renderer->render(&painter, target);
}

}  // namespace tagbench::ui
