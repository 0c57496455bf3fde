#ifndef TEXTRECORDER_H
#define TEXTRECORDER_H

#include <QFont>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRectF>
#include <QStringList>
#include <QTextItem>
#include <QTransform>
#include <QVector>

// A paint device that keeps the texts drawn on it, in order, so a test can
// read what a delegate wrote without comparing pixels. It also keeps where
// each text and each picture landed, in the device's coordinates.
class TextRecorder : public QPaintDevice
{
public:
    QPaintEngine *paintEngine() const override { return &m_engine; }
    const QStringList &texts() const { return m_engine.texts; }
    // The area of each text, in the order of texts(): its advance by its
    // ascent and descent.
    const QVector<QRectF> &textAreas() const { return m_engine.textAreas; }
    const QVector<QRectF> &pictureAreas() const { return m_engine.pictureAreas; }
    // The font of each text, in the order of texts().
    const QVector<QFont> &textFonts() const { return m_engine.textFonts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 1000;
        case PdmWidthMM:
        case PdmHeightMM:
            return 264;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &state) override
        {
            if (state.state() & QPaintEngine::DirtyTransform)
                transform = state.transform();
        }
        void drawPixmap(const QRectF &r, const QPixmap &, const QRectF &) override
        {
            pictureAreas << transform.mapRect(r);
        }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath &) override {}
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            texts << item.text();
            textFonts << item.font();
            textAreas << transform.mapRect(
                QRectF(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent()));
        }
        Type type() const override { return QPaintEngine::User; }

        QStringList texts;
        QVector<QRectF> textAreas;
        QVector<QFont> textFonts;
        QVector<QRectF> pictureAreas;
        QTransform transform;
    };

    mutable Engine m_engine;
};

#endif // TEXTRECORDER_H
