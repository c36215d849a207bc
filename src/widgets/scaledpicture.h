#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>

namespace ScaledCopies {
// How many scaled copies every holder of the process made; only tests ask.
int made();
void countOne();
} // namespace ScaledCopies

// The one way the pages and their views draw a picture at another size: the scaled copy
// is made once and kept until the picture or the size changes, so a repaint costs a
// copy, not a scale. A picture from a page file or a stored path may be far larger than
// the place it is shown in.
template<typename Picture>
class ScaledCopy
{
public:
    // source at size (a null picture when either is empty); the copy is kept for the
    // next call with the same source, size and mode.
    const Picture &at(const Picture &source, const QSize &size, Qt::TransformationMode mode = Qt::FastTransformation)
    {
        if (source.isNull() || size.isEmpty()) {
            m_scaled = Picture();
            m_sourceKey = 0;
            return m_scaled;
        }
        if (m_scaled.isNull() || source.cacheKey() != m_sourceKey || size != m_size || mode != m_mode) {
            m_scaled = source.size() == size ? source : source.scaled(size, Qt::IgnoreAspectRatio, mode);
            m_sourceKey = source.cacheKey();
            m_size = size;
            m_mode = mode;
            ScaledCopies::countOne();
        }
        return m_scaled;
    }

    // The size of the copy kept now (empty when none is).
    QSize keptSize() const { return m_scaled.size(); }

private:
    qint64 m_sourceKey = 0;
    QSize m_size;
    Qt::TransformationMode m_mode = Qt::FastTransformation;
    Picture m_scaled;
};

using ScaledPicture = ScaledCopy<QPixmap>;
using ScaledImage = ScaledCopy<QImage>;
