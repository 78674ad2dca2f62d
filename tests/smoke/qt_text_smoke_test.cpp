// Qt under the offscreen platform: antialiased text with the script letter ℒ drawn on a QImage.
#include <gtest/gtest.h>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

TEST(QtSmoke, DrawsAntialiasedScriptLetterText)
{
    int argc = 1;
    char arg0[] = "smoke";
    char* argv[] = {arg0, nullptr};
    QGuiApplication app(argc, argv);

    QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QFont font("DejaVu Sans", 24);
    QFontMetrics metrics(font);
    const QString text = QString::fromUtf8("ℒ(f)");
    ASSERT_TRUE(metrics.inFont(text.at(0))) << "no installed font has the script letter";
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, 200, 60), Qt::AlignCenter, text);
    }
    int dark = 0, grey = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int g = qGray(image.pixel(x, y));
            if (g < 64)
                ++dark;
            else if (g < 224)
                ++grey;
        }
    EXPECT_GT(dark, 50);
    EXPECT_GT(grey, 20) << "edges are not antialiased";
}

TEST(QtSmoke, ArialResolvesToLiberationSans)
{
    int argc = 1;
    char arg0[] = "smoke";
    char* argv[] = {arg0, nullptr};
    QGuiApplication app(argc, argv);
    QFont font("Arial", 12);
    EXPECT_EQ(QFontInfo(font).family(), QString("Liberation Sans"));
}
