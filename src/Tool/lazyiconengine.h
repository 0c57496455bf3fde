#ifndef LAZYICONENGINE_H
#define LAZYICONENGINE_H

#include <QHash>
#include <QIcon>
#include <QIconEngine>

// An icon made of picture files that are decoded when first drawn, not when
// the icon is made: QIcon's own file engine decodes every file it is given
// at once, which a panel built in one turn pays for pictures it may never
// show (hovered, checked). Decoded files are shared through QPixmapCache.
// Files only: pixmaps need no deferring and belong in a plain QIcon.
class LazyIconEngine : public QIconEngine
{
public:
    LazyIconEngine() = default;

    // The icon of the normal picture; others are added with QIcon::addFile.
    static QIcon icon(const QString &normal);

    void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;
    void virtual_hook(int id, void *data) override;

private:
    static int slot(QIcon::Mode mode, QIcon::State state) { return int(mode) * 2 + int(state); }
    // The file drawn for the mode and state, and whether it was made for
    // that mode rather than borrowed from the normal one.
    QString fileFor(QIcon::Mode mode, QIcon::State state, bool *exact) const;
    // The file's picture, shrunk to fit within bound when it is larger (an
    // invalid bound keeps it whole).
    static QPixmap decoded(const QString &fileName, const QSize &bound);

    QHash<int, QString> m_files;
};

#endif // LAZYICONENGINE_H
