/*
 * Draws an icon from picture files that are read only when a size or a picture is asked for.
 * Adding a file just records its name under mode and state; drawing picks the best recorded name,
 * then takes the picture from QPixmapCache or decodes it.
 */
#include "lazyiconengine.h"

#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>

QIcon LazyIconEngine::icon(const QString &normal)
{
    auto *engine = new LazyIconEngine;
    // The QIcon made below takes ownership of the engine.
    engine->addFile(normal, QSize(), QIcon::Normal, QIcon::Off);
    return QIcon(engine);
}

void LazyIconEngine::addFile(const QString &fileName, const QSize &, QIcon::Mode mode, QIcon::State state)
{
    // The size hint is ignored, and a second file for the same mode and state replaces the first.
    if (!fileName.isEmpty())
        m_files.insert(slot(mode, state), fileName);
}

QString LazyIconEngine::fileFor(QIcon::Mode mode, QIcon::State state, bool *exact) const
{
    QString file = m_files.value(slot(mode, state));
    *exact = !file.isEmpty();
    // Borrows the normal picture of the same state, then that of the other state.
    if (file.isEmpty())
        file = m_files.value(slot(QIcon::Normal, state));
    if (file.isEmpty())
        file = m_files.value(slot(QIcon::Normal, state == QIcon::On ? QIcon::Off : QIcon::On));
    return file;
}

QPixmap LazyIconEngine::decoded(const QString &fileName, const QSize &bound)
{
    const QString key = QStringLiteral("lazyicon:%1x%2:").arg(bound.width()).arg(bound.height()) + fileName;
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    if (bound.isValid()) {
        // Goes through the cache for the whole picture too, so several sizes share one decode. A
        // 100 x 50 picture bound to 32 x 32 becomes 32 x 16; smaller ones are not enlarged.
        picture = decoded(fileName, QSize());
        if (picture.width() > bound.width() || picture.height() > bound.height())
            picture = picture.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } else {
        picture = QPixmap::fromImage(QImageReader(fileName).read());
    }
    QPixmapCache::insert(key, picture);
    return picture;
}

QPixmap LazyIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    bool exact = false;
    const QPixmap picture = decoded(fileFor(mode, state, &exact), size);
    // Disabled and selected looks without a file of their own are the
    // style's rendering of the normal picture, as for any other icon.
    if (!exact && !picture.isNull() && (mode == QIcon::Disabled || mode == QIcon::Selected))
        return QIcon(picture).pixmap(size, mode, state);
    return picture;
}

void LazyIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Asked for in device pixels: a 16 x 16 rect at ratio 2 wants 32 x 32, drawn centred over 16 x
    // 16 units.
    QPixmap picture = pixmap(rect.size() * ratio, mode, state);
    if (picture.isNull())
        return;
    picture.setDevicePixelRatio(ratio);
    const QSize shown = picture.size() / ratio;
    painter->drawPixmap(QRect(QPoint(), shown).translated(rect.center() - QRect(QPoint(), shown).center()), picture);
}

QSize LazyIconEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    bool exact = false;
    return decoded(fileFor(mode, state, &exact), size).size();
}

QIconEngine *LazyIconEngine::clone() const
{
    auto *copy = new LazyIconEngine;
    copy->m_files = m_files;
    return copy;
}

QString LazyIconEngine::key() const
{
    return QStringLiteral("LazyIconEngine");
}

void LazyIconEngine::virtual_hook(int id, void *data)
{
    // Null means no file was added, not that a file is unreadable.
    if (id == QIconEngine::IsNullHook) {
        *static_cast<bool *>(data) = m_files.isEmpty();
        return;
    }
    QIconEngine::virtual_hook(id, data);
}
