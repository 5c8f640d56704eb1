// The reference of the start-up benchmark: the smallest Qt Widgets window, a QLabel, which says
// "[show]" on standard error at its first show, as the launcher's window does with DOSK_SHOW_DEBUG.
// Its text is Chinese, so that it maps the CJK fonts as the launcher must.

#include <QApplication>
#include <QLabel>

#include <cstdio>

namespace {

class ShownLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void showEvent(QShowEvent* event) override
    {
        QLabel::showEvent(event);
        std::fprintf(stderr, "[show]\n");
        std::fflush(stderr);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ShownLabel label(QStringLiteral("启动器"));
    label.resize(1200, 780);
    label.show();
    return app.exec();
}
