/*
 * Scales lengths laid out for 96 dpi to the logical dpi of the primary screen.
 */
#include "guitoolkit/WidgetSizeFactory.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtMath>

namespace OrvaneGUIToolkit {

namespace {

constexpr qreal kDesignDpi = 96.0;

}  // namespace

CWidgetSizeFactory::CWidgetSizeFactory() = default;

CWidgetSizeFactory::~CWidgetSizeFactory() = default;

int CWidgetSizeFactory::ScaleLength(int iLength) {
    const QScreen* pScreen = QGuiApplication::primaryScreen();
    // Without a screen there is no dpi to read, so the length stays unscaled.
    if (pScreen == nullptr) {
        return iLength;
    }
    // At 120 dpi, 10 becomes 10 * 120 / 96 = 12.5, which qRound takes to 13.
    return qRound(iLength * pScreen->logicalDotsPerInch() / kDesignDpi);
}

QSize CWidgetSizeFactory::ScaleSize(const QSize& size) {
    return QSize(ScaleLength(size.width()), ScaleLength(size.height()));
}

}  // namespace OrvaneGUIToolkit
