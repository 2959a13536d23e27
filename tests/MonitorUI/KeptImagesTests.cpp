// The kept images: a key draws once, the oldest goes past the count, and a widget's picture is
// drawn again only after forget() or at another size.
#include "Monitor/UI/KeptImages.hpp"

#include <QPainter>

#include <gtest/gtest.h>

using monitor::KeptImages;
using monitor::KeptPicture;

namespace {

// The single colour lets a test tell from one pixel which draw an image came from.
QImage filled(QColor colour) {
    QImage image(2, 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

} // namespace

TEST(KeptImages, DrawsAKeyOnceAndDropsTheOldestPastTheCount) {
    KeptImages<int> kept(2);
    int draws = 0;
    const auto get = [&](int key) {
        // The count rises only when the cache calls back, and the key becomes the red channel, so
        // key 2 gives (2, 0, 0).
        return kept.get(key, [&] {
            ++draws;
            return filled(QColor(key, 0, 0));
        });
    };
    EXPECT_EQ(get(1).pixelColor(0, 0), QColor(1, 0, 0));
    get(1);
    get(2);
    EXPECT_EQ(draws, 2);
    get(3); // 1 goes
    get(2);
    // Key 1 is the oldest here both by first draw and by last use; key 2 is still kept, so only
    // key 3 adds a draw.
    EXPECT_EQ(draws, 3);
    EXPECT_EQ(get(1).pixelColor(0, 0), QColor(1, 0, 0));
    EXPECT_EQ(draws, 4);
}

TEST(KeptPicture, DrawsAgainOnlyWhenForgottenOrResized) {
    KeptPicture kept;
    int draws = 0;
    QColor ink = Qt::red;
    const auto paint = [&](QSizeF size) {
        QImage target(40, 40, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::black);
        QPainter painter(&target);
        // The callback reads `ink` by reference, so a changed colour shows only if the callback
        // really runs again.
        kept.paint(painter, size, QFont(), [&](QPainter& on) {
            ++draws;
            on.fillRect(QRectF(QPointF(0, 0), size), ink);
        });
        // The painter must let go of the image before it is returned.
        painter.end();
        return target;
    };
    EXPECT_EQ(paint({10, 10}).pixelColor(5, 5), QColor(Qt::red));
    ink = Qt::green;
    EXPECT_EQ(paint({10, 10}).pixelColor(5, 5), QColor(Qt::red)); // kept
    EXPECT_EQ(draws, 1);
    kept.forget();
    EXPECT_EQ(paint({10, 10}).pixelColor(5, 5), QColor(Qt::green));
    const QImage wider = paint({20, 10});
    EXPECT_EQ(draws, 3);
    // x = 15 lies beyond the old width of 10 and inside the new 20; x = 25 lies outside both and
    // keeps the black.
    EXPECT_EQ(wider.pixelColor(15, 5), QColor(Qt::green));
    EXPECT_EQ(wider.pixelColor(25, 5), QColor(Qt::black));
    paint({0, 10}); // nothing to draw
    EXPECT_EQ(draws, 3);
}
