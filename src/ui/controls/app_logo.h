#pragma once

#include <QPointer>
#include <QWidget>

class QSvgRenderer;

namespace tagbench::services {
class ThemeNotifier;
}  // namespace tagbench::services

namespace tagbench::ui {

// The maker's logo in the theme's variant: the full wordmark when there is room for it (more
// than 170 pixels wide), the compact ring mark otherwise.
class AppLogo : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFullLogoMinWidth = 170;

    explicit AppLogo(services::ThemeNotifier& theme, QWidget* parent = nullptr);
    ~AppLogo() override;

    bool showsFullLogo() const { return width() > kFullLogoMinWidth; }
    // The resource shown at the current width and theme.
    QString imagePath() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    QPointer<services::ThemeNotifier> m_theme;
    QSvgRenderer* m_renderer;
    QString m_loaded;
};

}  // namespace tagbench::ui
