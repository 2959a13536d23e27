// Drawings kept as images, so a repaint that changes nothing copies pixels instead of drawing
// again: KeptImages holds a few by key for what many widgets or frames repeat (a card's background,
// a course's ground); KeptPicture holds one widget's last drawing until what it shows changes.
// Images are transparent ARGB32 premultiplied at the painter's device pixel ratio, drawn in points.
// GUI thread only.
#pragma once

#include <QFont>
#include <QImage>
#include <QSizeF>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

class QPainter;

namespace monitor {

template <class Key> class KeptImages {
public:
    explicit KeptImages(std::size_t most) : most_(most) {}

    // The image of `key`; `draw()` makes it when none is kept.
    template <class Draw> const QImage& get(const Key& key, Draw&& draw) {
        for (const auto& [kept, image] : kept_)
            if (kept == key) return image;
        if (kept_.size() >= most_) kept_.erase(kept_.begin());
        QImage image = draw();
        kept_.emplace_back(key, std::move(image));
        return kept_.back().second;
    }

private:
    std::size_t most_;
    std::vector<std::pair<Key, QImage>> kept_;
};

// Device pixels a point on the painter's device (1 with none).
double pixelRatio(const QPainter& painter);
// A transparent image of `size` points at `ratio` device pixels a point, for drawing in points;
// null when `size` holds no pixel.
QImage transparentImage(QSizeF size, double ratio);

class KeptPicture {
public:
    // What the widget shows changed: the next paint draws afresh.
    void forget() { image_ = QImage(); }

    // Paints at the painter's origin the drawing of `size` points that `draw` makes (in points, on a
    // transparent image), drawing it only when none is kept for this size, pixel ratio and font.
    void paint(QPainter& painter, QSizeF size, const QFont& font, const std::function<void(QPainter&)>& draw);

private:
    QImage image_;
    QSizeF size_;
    QFont font_;
};

// The first use of a key draws its image, later uses copy it; the oldest goes when one more would
// pass the count. Keys compare with ==.

} // namespace monitor
