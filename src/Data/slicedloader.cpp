#include "slicedloader.h"

SlicedLoader::SlicedLoader(QObject *parent)
    : QObject(parent)
{
    m_stepTimer.setSingleShot(true);
    m_stepTimer.setInterval(1);
    connect(&m_stepTimer, &QTimer::timeout, this, &SlicedLoader::step);
    m_reader.setMaxThreadCount(1);
}

SlicedLoader::~SlicedLoader()
{
    // A worker only reads its own copy of the body; it is let finish before
    // this object goes.
    m_reader.waitForDone();
}

void SlicedLoader::scheduleStep()
{
    if (!m_stepTimer.isActive())
        m_stepTimer.start();
}

void SlicedLoader::step()
{
    m_stepTimer.stop();
    if (m_stepping)
        return;
    m_stepping = true;
    QElapsedTimer clock;
    clock.start();
    runSlice(clock);
    m_stepping = false;
}
